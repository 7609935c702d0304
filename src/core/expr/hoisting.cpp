#include "expr/hoisting.h"

#include <algorithm>
#include <bit>

#include "base/fp_fault.h"
#include "expr/functions.h"
#include "expr/lexicon.h"

namespace {

constexpr TPostfixItem kEndItem{kCodeEnd, 0.0};
// The item that stands for a value taken out, until the value is put in.
constexpr TPostfixItem kValueItem{kCodeNumber, 0.0};

TParameterUse UseOfVariable(uint8_t code) {
  if (code == 'R') return TParameterUse::R;
  if (code == 'S') return TParameterUse::S;
  return TParameterUse::None;
}

TParameterUse Combined(TParameterUse a, TParameterUse b) {
  return static_cast<TParameterUse>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}

THoistingPlan::TKind KindOf(TParameterUse use) {
  switch (use) {
    case TParameterUse::R:
      return THoistingPlan::kReadsR;
    case TParameterUse::S:
      return THoistingPlan::kReadsS;
    default:
      return THoistingPlan::kConstant;
  }
}

uint64_t Bits(double value) {
  return std::bit_cast<uint64_t>(value);
}

// The items a program runs until its end marker (all of them in one without).
int32_t LengthOf(const TPostfixItem* items, int32_t room) {
  int32_t length = 0;
  while (length < room && items[length].Code != kCodeEnd) ++length;
  return length;
}

}  // namespace

// --- The analysis. ---

THoistingPlan::THoistingPlan() : hash_(kHashSize, -1) {}

void THoistingPlan::Analyse(
    const std::array<const TPostfixProgram*, kSurfaceFormulaCount>& programs, int32_t maxSValues) {
  Reset();
  programs_ = programs;
  for (int k = 0; k < kSurfaceFormulaCount; ++k) root_[k] = Parse(*programs[k]);
  CountUses();
  for (int32_t id = 0; id < nodeCount_; ++id) {
    TNode& node = nodes_[id];
    if (!node.shared) continue;
    if (count_[kShared] == kMaxHoistedPerKind) {
      node.shared = false;
      continue;
    }
    node.slot = static_cast<int16_t>(count_[kShared]);
    sharedNode_[count_[kShared]++] = id;
  }
  for (int k = 0; k < kSurfaceFormulaCount; ++k)
    if (root_[k] >= 0) TakeOutOfContext(root_[k], maxSValues);
  if (!BuildRemainingPrograms()) {
    // Only a plan beyond every store's room gets here: the formulas are then evaluated as written.
    Reset();
    programs_ = programs;
  }
  for (int kind = 0; kind < kKindCount; ++kind) hoistsAnything_ |= count_[kind] > 0;
  CountItemsPerPoint();
  // What is taken out of a formula or remains of it is no longer than the formula.
  longestRun_ = 0;
  for (int k = 0; k < kSurfaceFormulaCount; ++k)
    longestRun_ = std::max(longestRun_, LengthOf(programs_[k]->data(), kPostfixProgramSize));
}

void THoistingPlan::CountItemsPerPoint() {
  itemsPerPoint_ = 0;
  for (int k = 0; k < kSurfaceFormulaCount; ++k) {
    if (IsPlain(k))
      itemsPerPoint_ += LengthOf(programs_[k]->data(), kPostfixProgramSize);
    else if (wholeValue_[k] < 0)
      itemsPerPoint_ += LengthOf(&items_[residualStart_[k]], itemCount_ - residualStart_[k]);
  }
  for (int32_t slot = 0; slot < count_[kShared]; ++slot) {
    const int32_t start = programStart_[kShared][slot];
    itemsPerPoint_ += LengthOf(&items_[start], itemCount_ - start);
  }
}

void THoistingPlan::Reset() {
  root_.fill(-1);
  residualStart_.fill(-1);
  wholeValue_.fill(-1);
  hoistsAnything_ = false;
  // Only the entries of the nodes made are cleared: the rest of the table is empty.
  for (int32_t id = 0; id < nodeCount_; ++id) hash_[nodes_[id].hashEntry] = -1;
  nodeCount_ = 0;
  itemCount_ = 0;
  hoistedItemCount_ = 0;
  count_.fill(0);
  patchCount_.fill(0);
  for (auto& consumers : consumers_) consumers.fill(0);
}

// The node of the program's whole tree, or -1 when the program is no clean tree. The walk ends
// at the first end marker, at the latest at the one behind the program's items.
int32_t THoistingPlan::Parse(const TPostfixProgram& program) {
  int32_t* stack = parseStack_.data();
  int depth = 0;
  for (const TPostfixItem* next = program.data();; ++next) {
    const TPostfixItem& item = *next;
    if (item.Code == kCodeEnd) return depth == 1 ? stack[0] : -1;
    TNode node;
    node.code = item.Code;
    node.items = 1;
    if (item.Code == kCodeNumber) {
      node.value = item.Value;
    } else if (IsVariableLetter(static_cast<char>(item.Code))) {
      node.use = UseOfVariable(item.Code);
    } else {
      node.arity = static_cast<uint8_t>(OperandCount(item.Code));
      if (node.arity == 0 || depth < node.arity) return -1;
      depth -= node.arity;
      for (int i = 0; i < node.arity; ++i) {
        const TNode& operand = nodes_[stack[depth + i]];
        node.operand[i] = static_cast<int16_t>(stack[depth + i]);
        node.use = Combined(node.use, operand.use);
        node.items = static_cast<uint16_t>(node.items + operand.items);
      }
    }
    const int32_t id = NodeOf(node);
    if (id < 0) return -1;
    stack[depth++] = id;
  }
}

// The one node of each distinct sub-expression: equal codes, number bits and operands.
int32_t THoistingPlan::NodeOf(const TNode& node) {
  const auto same = [&node](const TNode& other) {
    return other.code == node.code && other.operand[0] == node.operand[0] &&
           other.operand[1] == node.operand[1] && Bits(other.value) == Bits(node.value);
  };
  uint64_t hash = Bits(node.value) * 0x9E3779B97F4A7C15u;
  hash ^= (uint64_t{node.code} << 32) ^ (static_cast<uint64_t>(node.operand[0] + 1) << 16) ^
          static_cast<uint64_t>(node.operand[1] + 1);
  hash *= 0xBF58476D1CE4E5B9u;
  for (uint64_t probe = hash >> 40;; ++probe) {
    int16_t& entry = hash_[probe % kHashSize];
    if (entry < 0) {
      if (nodeCount_ == kMaxNodes) return -1;
      nodes_[nodeCount_] = node;
      nodes_[nodeCount_].hashEntry = static_cast<uint16_t>(probe % kHashSize);
      entry = static_cast<int16_t>(nodeCount_);
      return nodeCount_++;
    }
    if (same(nodes_[entry])) return entry;
  }
}

// How often each sub-expression is evaluated per point where it stands, a shared one counted
// once: operands come before the operations that take them, so a walk down the node numbers
// has every use of a node counted before it is reached.
void THoistingPlan::CountUses() {
  for (int k = 0; k < kSurfaceFormulaCount; ++k)
    if (root_[k] >= 0) ++nodes_[root_[k]].uses;
  for (int32_t id = nodeCount_ - 1; id >= 0; --id) {
    TNode& node = nodes_[id];
    node.shared = node.use == TParameterUse::Both && node.uses >= 2;
    const int32_t evaluations = node.shared ? 1 : node.uses;
    for (int i = 0; i < node.arity; ++i) nodes_[node.operand[i]].uses += evaluations;
  }
}

// Takes out the largest sub-expressions that read at most one parameter, below a node that
// reads both (or a formula's root).
void THoistingPlan::TakeOutOfContext(int32_t id, int32_t maxSValues) {
  TNode& node = nodes_[id];
  if (node.use == TParameterUse::Both) {
    for (int i = 0; i < node.arity; ++i) TakeOutOfContext(node.operand[i], maxSValues);
    return;
  }
  if (node.items == 1 || node.slot >= 0) return;  // a lone number or variable stays
  const TKind kind = KindOf(node.use);
  const int32_t limit =
      kind == kReadsS ? std::min(maxSValues, kMaxHoistedPerKind) : kMaxHoistedPerKind;
  if (count_[kind] >= limit || hoistedItemCount_ + node.items + 1 > kMaxHoistedItems) return;
  programStart_[kind][count_[kind]] = hoistedItemCount_;
  EmitWhole(id);
  hoistedItems_[hoistedItemCount_++] = kEndItem;
  node.slot = static_cast<int16_t>(count_[kind]++);
}

void THoistingPlan::EmitWhole(int32_t id) {
  const TNode& node = nodes_[id];
  for (int i = 0; i < node.arity; ++i) EmitWhole(node.operand[i]);
  hoistedItems_[hoistedItemCount_++] = {node.code, node.value};
}

bool THoistingPlan::Emit(const TPostfixItem& item) {
  if (itemCount_ == kMaxItems) return false;
  items_[itemCount_++] = item;
  return true;
}

bool THoistingPlan::AddPatch(TKind kind, int32_t slot, uint64_t consumer) {
  if (patchCount_[kind] == kMaxPatches) return false;
  patches_[kind][patchCount_[kind]++] = {static_cast<uint16_t>(itemCount_),
                                         static_cast<uint8_t>(slot)};
  consumers_[kind][slot] |= consumer;
  return Emit(kValueItem);
}

// The items of a sub-expression with every value taken out below it standing as one item.
bool THoistingPlan::EmitRemaining(int32_t id, int32_t root, uint64_t consumer) {
  const TNode& node = nodes_[id];
  if (node.shared && id != root) return AddPatch(kShared, node.slot, consumer);
  if (node.use != TParameterUse::Both && node.slot >= 0)
    return AddPatch(KindOf(node.use), node.slot, consumer);
  for (int i = 0; i < node.arity; ++i)
    if (!EmitRemaining(node.operand[i], root, consumer)) return false;
  return Emit({node.code, node.value});
}

bool THoistingPlan::BuildRemainingPrograms() {
  for (int32_t slot = 0; slot < count_[kShared]; ++slot) {
    programStart_[kShared][slot] = itemCount_;
    const int32_t id = sharedNode_[slot];
    if (!EmitRemaining(id, id, SharedBit(slot)) || !Emit(kEndItem)) return false;
  }
  for (int k = 0; k < kSurfaceFormulaCount; ++k) {
    if (root_[k] < 0) continue;
    const int32_t start = itemCount_;
    const int32_t patchesBefore =
        patchCount_[kReadsR] + patchCount_[kReadsS] + patchCount_[kConstant] + patchCount_[kShared];
    if (!EmitRemaining(root_[k], -1, FormulaBit(k)) || !Emit(kEndItem)) return false;
    residualStart_[k] = start;
    const int32_t patchesAfter =
        patchCount_[kReadsR] + patchCount_[kReadsS] + patchCount_[kConstant] + patchCount_[kShared];
    if (itemCount_ - start == 2 && patchesAfter == patchesBefore + 1) wholeValue_[k] = start;
  }
  GroupSharedPatches();
  return true;
}

// The shared values' patches grouped by value, in the order of the values: a counting sort, which
// needs no memory beyond the plan's (the library's stable sort may allocate).
void THoistingPlan::GroupSharedPatches() {
  TReservedStore<THoistedPatch>& patches = patches_[kShared];
  const int32_t count = patchCount_[kShared];
  sharedPatchBegin_.fill(0);
  for (int32_t i = 0; i < count; ++i) ++sharedPatchBegin_[patches[i].slot + 1];
  for (int32_t slot = 0; slot < count_[kShared]; ++slot)
    sharedPatchBegin_[slot + 1] += sharedPatchBegin_[slot];
  std::array<int32_t, kMaxHoistedPerKind> next{};
  std::copy_n(sharedPatchBegin_.begin(), kMaxHoistedPerKind, next.begin());
  for (int32_t i = 0; i < count; ++i) groupedPatches_[next[patches[i].slot]++] = patches[i];
  std::copy_n(groupedPatches_.begin(), count, patches.begin());
}

// --- The table of S values. ---

THoistedSTable::THoistedSTable(int32_t points, int32_t capacity)
    : s_(points), failed_(points), values_(capacity) {}

bool THoistedSTable::Resize(int32_t points, int32_t valuesPerPoint) {
  const bool fits = points <= MaxPoints() && int64_t{points} * valuesPerPoint <= Capacity();
  points_ = fits ? points : 0;
  valuesPerPoint_ = fits ? valuesPerPoint : 0;
  return fits;
}

// --- The evaluation. ---

THoistedEvaluator::THoistedEvaluator() {
  scratchError_.reserve(128);
}

void THoistedEvaluator::Start(const THoistingPlan& plan, const TFormulaVariables& variables,
                              double& r, double& s, const THoistedSTable* table) {
  plan_ = &plan;
  variables_ = variables;
  r_ = &r;
  s_ = &s;
  table_ = table;
  longestRun_ = plan.LongestRun();
  std::copy_n(plan.Items(), plan.ItemCount(), items_.begin());
  std::array<double, kMaxHoistedPerKind> constants{};
  constantFailed_ = EvaluateKind(THoistingPlan::kConstant, constants.data());
  Patch(THoistingPlan::kConstant, constants.data());
  for (TRValues& values : rValues_) values.known = false;
  nextRValues_ = 0;
  patchedR_ = nullptr;
}

// A value taken out, evaluated where R and S stand; false when it fails there.
bool THoistedEvaluator::RunHoisted(const TPostfixItem* program, double& value) {
  try {
    value = EvaluateItems(program, longestRun_, scratchError_, variables_);
  } catch (const FloatingPointFault&) {
    return false;
  }
  return scratchError_.empty();
}

// Every value of a kind that is not shared; returns the consumers that fail with them.
uint64_t THoistedEvaluator::EvaluateKind(THoistingPlan::TKind kind, double* values) {
  uint64_t failed = 0;
  for (int32_t slot = 0; slot < plan_->Count(kind); ++slot) {
    const TPostfixItem* program = plan_->HoistedItems() + plan_->ProgramStart(kind, slot);
    if (!RunHoisted(program, values[slot])) failed |= plan_->Consumers(kind, slot);
  }
  return failed;
}

const THoistedEvaluator::TRValues& THoistedEvaluator::RValuesAt(double r) {
  const uint64_t bits = Bits(r);
  for (const TRValues& values : rValues_)
    if (values.known && values.rBits == bits) return values;
  TRValues& values = rValues_[nextRValues_];
  nextRValues_ = (nextRValues_ + 1) % kRememberedR;
  if (patchedR_ == &values) patchedR_ = nullptr;
  values.known = true;
  values.rBits = bits;
  values.failed = EvaluateKind(THoistingPlan::kReadsR, values.values.data());
  return values;
}

void THoistedEvaluator::Patch(THoistingPlan::TKind kind, const double* values) {
  const THoistedPatch* patches = plan_->Patches(kind);
  for (int32_t i = 0; i < plan_->PatchCount(kind); ++i)
    items_[patches[i].position].Value = values[patches[i].slot];
}

uint64_t THoistedEvaluator::EvaluateShared(uint64_t failed) {
  const THoistedPatch* patches = plan_->Patches(THoistingPlan::kShared);
  for (int32_t slot = 0; slot < plan_->Count(THoistingPlan::kShared); ++slot) {
    double value = 0.0;
    if ((failed & THoistingPlan::SharedBit(slot)) ||
        !RunHoisted(items_.data() + plan_->ProgramStart(THoistingPlan::kShared, slot), value)) {
      failed |= plan_->Consumers(THoistingPlan::kShared, slot);
      continue;
    }
    for (int32_t i = plan_->SharedPatchBegin(slot); i < plan_->SharedPatchBegin(slot + 1); ++i)
      items_[patches[i].position].Value = value;
  }
  return failed;
}

// A formula with a failed value in it is evaluated as written, to fail as it fails.
double THoistedEvaluator::Coordinate(int formula, bool failed, std::string& errorText) {
  if (failed || plan_->IsPlain(formula))
    return EvaluateProgram(plan_->Program(formula), errorText, variables_);
  const int32_t whole = plan_->WholeValuePosition(formula);
  if (whole >= 0) {
    errorText.clear();
    return items_[whole].Value;
  }
  return EvaluateItems(items_.data() + plan_->ResidualStart(formula), longestRun_, errorText,
                       variables_);
}

bool THoistedEvaluator::Evaluate(double r, double s, int32_t sIndex, TVector3& point,
                                 std::string& errorText) {
  *r_ = r;
  *s_ = s;
  uint64_t failed = constantFailed_;
  if (plan_->Count(THoistingPlan::kReadsR) > 0) {
    const TRValues& values = RValuesAt(r);
    failed |= values.failed;
    if (patchedR_ != &values) {
      Patch(THoistingPlan::kReadsR, values.values.data());
      patchedR_ = &values;
    }
  }
  if (plan_->Count(THoistingPlan::kReadsS) > 0) {
    const THoistedSTable* table = table_;
    if (table && sIndex >= 0 && sIndex < table->points_ && Bits(table->s_[sIndex]) == Bits(s)) {
      failed |= table->failed_[sIndex];
      Patch(THoistingPlan::kReadsS, &table->values_[size_t(sIndex) * table->valuesPerPoint_]);
    } else {
      failed |= EvaluateKind(THoistingPlan::kReadsS, sScratch_.data());
      Patch(THoistingPlan::kReadsS, sScratch_.data());
    }
  }
  if (plan_->Count(THoistingPlan::kShared) > 0) failed = EvaluateShared(failed);
  point.x = Coordinate(0, failed & THoistingPlan::FormulaBit(0), errorText);
  if (!errorText.empty()) return false;
  point.y = Coordinate(1, failed & THoistingPlan::FormulaBit(1), errorText);
  if (!errorText.empty()) return false;
  point.z = Coordinate(2, failed & THoistingPlan::FormulaBit(2), errorText);
  return errorText.empty();
}

void THoistedEvaluator::FillSTable(THoistedSTable& table, int32_t begin, int32_t end) {
  const double s = *s_;
  const size_t perPoint = static_cast<size_t>(table.valuesPerPoint_);
  for (int32_t point = begin; point < end; ++point) {
    double* values = &table.values_[point * perPoint];
    // The grid meets most S values twice: take them from the point before where they repeat.
    int32_t same = -1;
    for (int32_t back = point - 1; back >= begin && back >= point - 2 && same < 0; --back)
      if (Bits(table.s_[back]) == Bits(table.s_[point])) same = back;
    if (same >= 0) {
      std::copy_n(&table.values_[same * perPoint], perPoint, values);
      table.failed_[point] = table.failed_[same];
      continue;
    }
    *s_ = table.s_[point];
    table.failed_[point] = EvaluateKind(THoistingPlan::kReadsS, values);
  }
  *s_ = s;
}
