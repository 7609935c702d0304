// The surface formulas x, y and z evaluated over a grid of (R, S) without repeating work: a
// sub-expression that reads only R is evaluated once per value of R, one that reads only S once
// per value of S (a table the caller fills for the S values of its grid), one that reads
// neither once per sampling, and one that reads both but occurs more than once among the three
// formulas once per point. What remains of each formula is evaluated at each point by the
// evaluator, with every value taken out standing in its place as a number item.
//
// The claim: every coordinate, error text and arithmetic fault is the one that evaluating the
// formula as written gives at that point. Every operation's result is stored as a double, so a
// sub-expression's value is one double whatever its neighbours are, and the postfix order
// evaluates a sub-expression's items one after the other: with the value in its place, the
// items before and after it run as they would. A sub-expression evaluated ahead can also fail
// (a domain message or a fault); then the formula that holds it fails at this point too, at that
// sub-expression or before it, and that formula is evaluated as written instead, which meets
// the first failure where the plain evaluation meets it. No failure of a value evaluated ahead
// is ever reported by itself.
//
// A program that is not one clean tree of operations (an operation short of operands, operands
// left side by side, a code no compiler emits) is evaluated as written at every point. T, K, N,
// X, Y and Z must keep their values while a sampling lasts (they are read when it starts); R and
// S must not be read through the same fields as any of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/reserved_store.h"
#include "base/types.h"
#include "expr/expression.h"

inline constexpr int kSurfaceFormulaCount = 3;

// Which of the two parameters a sub-expression reads.
enum class TParameterUse : uint8_t { None = 0, R = 1, S = 2, Both = 3 };

// Up to this many sub-expressions of each kind (reading only R, only S, neither, or shared
// between formulas) are taken out; any further ones stay in their formulas.
inline constexpr int kMaxHoistedPerKind = 32;

// Where the values evaluated ahead go: an item of the remaining programs that stands for one
// value of a kind.
struct THoistedPatch {
  uint16_t position;  // in THoistingPlan::Items()
  uint8_t slot;       // the value's number within its kind
};

// The analysis of three compiled formulas: what is taken out, the programs of what is taken out,
// and the remaining programs. Its stores are taken once, when it is made; an analysis, made once
// per sampling, allocates nothing.
class THoistingPlan {
 public:
  static constexpr int kMaxItems = 4 * kPostfixProgramSize;
  static constexpr int kMaxPatches = kMaxItems;
  // The kinds of value taken out: reading only R, only S, neither, and the shared ones.
  enum TKind : uint8_t { kReadsR, kReadsS, kConstant, kShared, kKindCount };

  THoistingPlan();

  // Analyses x, y and z. maxSValues bounds how many S-only sub-expressions are taken out (the
  // caller's table must hold that many values for each S value of its grid).
  void Analyse(const std::array<const TPostfixProgram*, kSurfaceFormulaCount>& programs,
               int32_t maxSValues);

  // Whether anything is taken out at all; otherwise the formulas are best evaluated as written.
  bool HoistsAnything() const { return hoistsAnything_; }

  const TPostfixProgram& Program(int formula) const { return *programs_[formula]; }
  // Whether the formula is evaluated as written at every point.
  bool IsPlain(int formula) const { return residualStart_[formula] < 0; }
  // Where the formula's remaining program starts in Items().
  int32_t ResidualStart(int formula) const { return residualStart_[formula]; }
  // The position of the one item that is the whole remaining program, or -1.
  int32_t WholeValuePosition(int formula) const { return wholeValue_[formula]; }

  // How many items are evaluated at each point: a measure of its cost.
  int32_t ItemsPerPoint() const { return itemsPerPoint_; }
  // No program of the plan, remaining or taken out, runs more items than this before its end
  // marker.
  int32_t LongestRun() const { return longestRun_; }

  // The remaining programs of the formulas and of the shared sub-expressions, each ended by an
  // end marker; the items that stand for values taken out hold 0 until patched.
  const TPostfixItem* Items() const { return items_.data(); }
  int32_t ItemCount() const { return itemCount_; }

  // How many values of a kind there are, and where the program of each starts: a shared one's
  // in Items() (a shared value comes after those it uses), the others' in HoistedItems().
  int32_t Count(TKind kind) const { return count_[kind]; }
  int32_t ProgramStart(TKind kind, int32_t slot) const { return programStart_[kind][slot]; }
  const TPostfixItem* HoistedItems() const { return hoistedItems_.data(); }
  // The items that stand for the values of a kind.
  const THoistedPatch* Patches(TKind kind) const { return patches_[kind].data(); }
  int32_t PatchCount(TKind kind) const { return patchCount_[kind]; }
  // The patches of one shared value: [SharedPatchBegin(slot), SharedPatchBegin(slot + 1)).
  int32_t SharedPatchBegin(int32_t slot) const { return sharedPatchBegin_[slot]; }

  // The consumers of values are the shared sub-expressions (bits 0..31) and the formulas (bits
  // 32..34): the ones that read a value, and so fail where it fails.
  static constexpr uint64_t FormulaBit(int formula) { return uint64_t{1} << (32 + formula); }
  static constexpr uint64_t SharedBit(int32_t slot) { return uint64_t{1} << slot; }
  uint64_t Consumers(TKind kind, int32_t slot) const { return consumers_[kind][slot]; }

 private:
  struct TNode {
    uint8_t code = 0;
    uint8_t arity = 0;
    TParameterUse use = TParameterUse::None;
    bool shared = false;
    uint16_t items = 0;  // the number of items of the sub-expression
    int16_t operand[2] = {-1, -1};
    int16_t slot = -1;       // the value's number within its kind, when taken out
    uint16_t hashEntry = 0;  // where the node is found in hash_
    int32_t uses = 0;        // how often it is evaluated per point where it stands
    double value = 0.0;
  };
  static constexpr int kMaxNodes = kSurfaceFormulaCount * kPostfixProgramSize;
  // More entries than nodes, so that a probe always ends at an empty one.
  static constexpr int kHashSize = 32768;
  static constexpr int kMaxHoistedItems = 2 * kMaxItems;
  // A sub-expression's items, a node's number, a hash entry and a patch's position fit their
  // fields.
  static_assert(kPostfixProgramSize <= UINT16_MAX && kMaxNodes <= INT16_MAX &&
                kHashSize > kMaxNodes && kHashSize - 1 <= UINT16_MAX && kMaxItems <= UINT16_MAX);

  void Reset();
  int32_t Parse(const TPostfixProgram& program);
  int32_t NodeOf(const TNode& node);
  void CountUses();
  void TakeOutOfContext(int32_t node, int32_t maxSValues);
  void EmitWhole(int32_t node);
  bool EmitRemaining(int32_t node, int32_t root, uint64_t consumer);
  bool Emit(const TPostfixItem& item);
  bool AddPatch(TKind kind, int32_t slot, uint64_t consumer);
  bool BuildRemainingPrograms();
  void GroupSharedPatches();
  void CountItemsPerPoint();

  std::array<const TPostfixProgram*, kSurfaceFormulaCount> programs_{};
  std::array<int32_t, kSurfaceFormulaCount> root_{};
  std::array<int32_t, kSurfaceFormulaCount> residualStart_{};
  std::array<int32_t, kSurfaceFormulaCount> wholeValue_{};
  bool hoistsAnything_ = false;
  int32_t itemsPerPoint_ = 0;
  int32_t longestRun_ = 0;

  // The stores are taken once and written before they are read, so that making a plan touches
  // only the memory a sampling uses.
  TReservedStore<TNode> nodes_{kMaxNodes};
  int32_t nodeCount_ = 0;
  std::vector<int16_t> hash_;  // -1 where empty
  // The nodes of the operands a parse has yet to take.
  TReservedStore<int32_t> parseStack_{kPostfixProgramSize};

  TReservedStore<TPostfixItem> items_{kMaxItems};
  int32_t itemCount_ = 0;
  TReservedStore<TPostfixItem> hoistedItems_{kMaxHoistedItems};
  int32_t hoistedItemCount_ = 0;

  std::array<int32_t, kKindCount> count_{};
  std::array<std::array<int32_t, kMaxHoistedPerKind>, kKindCount> programStart_{};
  std::array<int32_t, kMaxHoistedPerKind> sharedNode_{};  // the node of each shared value
  std::array<std::array<uint64_t, kMaxHoistedPerKind>, kKindCount> consumers_{};
  static_assert(kKindCount == 4, "a store of patches for each kind");
  std::array<TReservedStore<THoistedPatch>, kKindCount> patches_{
      TReservedStore<THoistedPatch>(kMaxPatches), TReservedStore<THoistedPatch>(kMaxPatches),
      TReservedStore<THoistedPatch>(kMaxPatches), TReservedStore<THoistedPatch>(kMaxPatches)};
  // Where the shared patches are grouped.
  TReservedStore<THoistedPatch> groupedPatches_{kMaxPatches};
  std::array<int32_t, kKindCount> patchCount_{};
  std::array<int32_t, kMaxHoistedPerKind + 1> sharedPatchBegin_{};
};

// The values of the S-only sub-expressions at each S value of a grid, filled by the evaluators.
class THoistedSTable {
 public:
  // Room for `capacity` values in all, `points` S values at most.
  THoistedSTable(int32_t points, int32_t capacity);

  int32_t Capacity() const { return static_cast<int32_t>(values_.size()); }
  int32_t MaxPoints() const { return static_cast<int32_t>(s_.size()); }

  // Makes room for `points` S values of the plan's S-only values; false when they do not fit
  // (then none is used).
  bool Resize(int32_t points, int32_t valuesPerPoint);
  int32_t Points() const { return points_; }
  // The S value of each point, which the caller sets before the table is filled.
  double& S(int32_t point) { return s_[point]; }
  const double* SValues() const { return s_.data(); }

 private:
  friend class THoistedEvaluator;
  std::vector<double> s_;
  std::vector<uint64_t> failed_;  // the consumers that fail at each point
  std::vector<double> values_;    // valuesPerPoint_ per point
  int32_t points_ = 0;
  int32_t valuesPerPoint_ = 0;
};

// Evaluates x, y and z by a plan at one point after another. One per thread: it keeps its own
// copy of the remaining programs, in which it puts the values, and the values of the last few R
// values it met.
class THoistedEvaluator {
 public:
  THoistedEvaluator();

  // Binds to a plan and the fields the formulas read (R and S at r and s), evaluates what reads
  // neither parameter and forgets every R value.
  void Start(const THoistingPlan& plan, const TFormulaVariables& variables, double& r, double& s,
             const THoistedSTable* table);

  // x, y and z at (r, s) into the point, each as soon as it is known; sIndex is the point of s in
  // the table. Leaves R and S at r and s. Returns false with the error text at the first failed
  // check; an arithmetic fault is raised as the formula raises it.
  bool Evaluate(double r, double s, int32_t sIndex, TVector3& point, std::string& errorText);

  // Fills the table's points [begin, end) with the S-only values at their S values; S is left
  // as it was.
  void FillSTable(THoistedSTable& table, int32_t begin, int32_t end);

 private:
  struct TRValues {
    uint64_t rBits = 0;
    bool known = false;
    uint64_t failed = 0;
    std::array<double, kMaxHoistedPerKind> values{};
  };
  static constexpr int kRememberedR = 4;

  bool RunHoisted(const TPostfixItem* program, double& value);
  uint64_t EvaluateKind(THoistingPlan::TKind kind, double* values);
  const TRValues& RValuesAt(double r);
  void Patch(THoistingPlan::TKind kind, const double* values);
  uint64_t EvaluateShared(uint64_t failed);
  double Coordinate(int formula, bool failed, std::string& errorText);

  const THoistingPlan* plan_ = nullptr;
  TFormulaVariables variables_;
  double* r_ = nullptr;
  double* s_ = nullptr;
  const THoistedSTable* table_ = nullptr;
  std::string scratchError_;
  TReservedStore<TPostfixItem> items_{THoistingPlan::kMaxItems};  // taken once, written first
  uint64_t constantFailed_ = 0;
  std::array<TRValues, kRememberedR> rValues_{};
  int32_t nextRValues_ = 0;
  const void* patchedR_ = nullptr;  // the R values last put into the programs
  std::array<double, kMaxHoistedPerKind> sScratch_{};
  int32_t longestRun_ = 0;  // the plan's
};
