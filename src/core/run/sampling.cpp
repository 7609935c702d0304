#include "run/sampling.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "base/fp_fault.h"
#include "expr/extended_arithmetic.h"
#include "expr/hoisting.h"
#include "render/draw3d.h"

namespace {

// The parameters move by additions in extended precision, each stored back into the double at
// once: the formulas see exactly these values. Where the double sum certainly is that stored one
// (expr/extended_arithmetic.h) it is taken, saving the trip through the x87 unit on the loop's
// chain of additions; a sum beyond the range of a double is left to the x87 unit, whose store
// makes it infinite.
[[gnu::noinline]] double StoredSum(double value, double step) {
  return static_cast<double>(static_cast<long double>(value) + step);
}
double Plus(double value, double step) {
  const double sum = value + step;
  if (extended_arithmetic::SumRoundsOnce(value, step, sum)) [[likely]]
    return sum;
  return StoredSum(value, step);
}
double Minus(double value, double step) {
  return Plus(value, -step);
}

// R after one row of `columns` quads: each quad adds the step and takes it off again, which may
// move R by the rounding. Once R no longer moves, the rest of the row leaves it as it is.
double RowStartAfterQuads(double r, double rStep, int64_t columns) {
  for (int64_t column = 0; column < columns; ++column) {
    const double before = r;
    r = Minus(Plus(r, rStep), rStep);
    if (r == before) break;
  }
  return r;
}

// Where the corners of a quad lie: (r0, s0), (r0, s1), (r2, s1), (r2, s3), in the loop's order of
// additions from the quad's start (r0, s0).
struct TCornerParameters {
  double r0, s0, s1, r2, s3;
};

// The S values of a column's corners are the same in every row; a corner names its own by its
// column and which of s0, s1 and s3 it is.
constexpr int32_t kSValuesPerColumn = 3;
int32_t SIndex(int32_t column, int32_t which) {
  return column * kSValuesPerColumn + which;
}

// The S values of every column's corners, and S after the last column.
struct TColumnS {
  const double* s;  // kSValuesPerColumn per column, by SIndex
  int32_t columns;
  double finalS;
};

bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The parameters of one row's quads, in the loop's order of additions from the row's first r.
// R moves by adding the step and taking it off again, which is done again only while it moves
// (the same value gives the same sums). S runs through the same additions in every row, so the
// columns' S values are read where they are given.
class TRowParameters {
 public:
  TRowParameters(const TDraw3D& grid, double r, int32_t columns, const TColumnS* columnS)
      : grid_(grid), columns_(columns), columnS_(columnS) {
    at_.r0 = r;
    at_.s0 = grid.SMin;
    Place(0);
  }

  const TCornerParameters& At() const { return at_; }

  // To the next quad of the row; false after the row's last quad, with R and S as the loop
  // leaves them there.
  bool Next(int32_t column) {
    at_.r0 = nextR_;
    if (!columnS_)
      at_.s0 = Plus(at_.s3, grid_.SStep);
    else if (column + 1 < columnS_->columns)
      at_.s0 = columnS_->s[SIndex(column + 1, 0)];
    else
      at_.s0 = columnS_->finalS;
    if (column + 1 == columns_) return false;
    Place(column + 1);
    return true;
  }
  double R() const { return at_.r0; }
  double S() const { return at_.s0; }

 private:
  void Place(int32_t column) {
    if (!placed_ || !SameBits(at_.r0, lastR0_)) {
      placed_ = true;
      lastR0_ = at_.r0;
      lastR2_ = Plus(at_.r0, grid_.RStep);
      nextR_ = Minus(lastR2_, grid_.RStep);
    }
    at_.r2 = lastR2_;
    if (columnS_) {
      at_.s1 = columnS_->s[SIndex(column, 1)];
      at_.s3 = columnS_->s[SIndex(column, 2)];
    } else {
      at_.s1 = Plus(at_.s0, grid_.SStep);
      at_.s3 = Minus(at_.s1, grid_.SStep);
    }
  }

  const TDraw3D& grid_;
  int32_t columns_;
  const TColumnS* columnS_;
  TCornerParameters at_{};
  bool placed_ = false;
  double lastR0_ = 0.0, lastR2_ = 0.0, nextR_ = 0.0;
};

// The quads already stored next to the one being sampled.
struct TNeighbours {
  const TSurfaceQuad* left = nullptr;  // the quad before in the same row
  TCornerParameters leftAt{};          // where its corners lie
  // Whether the quad of the row before has its upper corners at r0; they lie at aboveR2 (its
  // r2), and `above` is that quad when this band stored it.
  bool hasAbove = false;
  double aboveR2 = 0.0;
  const TSurfaceQuad* above = nullptr;
};

// One row of quads, stored from quads[quadCount] on.
struct TRowJob {
  TSurfaceQuad* quads;
  int32_t& quadCount;  // the index of the next quad, counted on
  int32_t capacity;
  double* upperEdgeR;  // per column: the r2 of the row before, then this row's
  bool rowAbove;       // whether a row was sampled before this one
  // The row before's first quad, or null where another band samples that row: its corners are
  // then evaluated again at their parameters, which gives the same values.
  const TSurfaceQuad* aboveQuads;
  RunHost* host;            // answers the user every kAnswerUserEvery quads, when given
  const TColumnS* columnS;  // the S values of the columns, or null to add them up
  int32_t columns;          // the quads of the row
  double r;                 // in: the row's first r; out: r after its last quad
  double s = 0.0;           // out: S after the last quad
};

// The formulas evaluated as written at every corner, reading the view state's R and S: the plain
// twin of the hoisted evaluator.
class TPlainCorners {
 public:
  TPlainCorners(TDraw3D& draw3d, const TSurfaceFormulas& formulas)
      : draw3d_(draw3d), formulas_(formulas) {}

  [[gnu::noinline]] bool Evaluate(double r, double s, int32_t /*sIndex*/, TVector3& corner,
                                  std::string& errorText) {
    draw3d_.R = r;
    draw3d_.S = s;
    corner.x = EvaluateProgram(formulas_.x, errorText, formulas_.variables);
    if (!errorText.empty()) return false;
    corner.y = EvaluateProgram(formulas_.y, errorText, formulas_.variables);
    if (!errorText.empty()) return false;
    corner.z = EvaluateProgram(formulas_.z, errorText, formulas_.variables);
    return errorText.empty();
  }

 private:
  TDraw3D& draw3d_;
  const TSurfaceFormulas& formulas_;
};

// A formula's value depends only on R and S here (T and the other variables stay as they are
// until the shadow pass), so a corner at exactly the parameters of a corner already evaluated
// takes its value. Whether corners meet depends on the roundings, so the parameters are
// compared, not assumed. The other corners are evaluated in the loop's order, so the first
// failing evaluation is the one the corner-by-corner loop meets. R and S, the fields the
// formulas read, are left as that loop leaves them: a fault in a quad's sort key finds them there.
template <typename TCorners>
class TGridSampler {
 public:
  TGridSampler(const TDraw3D& grid, TCorners& corners, double& fieldR, double& fieldS,
               std::string& errorText)
      : grid_(grid), corners_(corners), fieldR_(fieldR), fieldS_(fieldS), errorText_(errorText) {}

  // The first r of the next row, and R and S as the loop leaves them between rows.
  double EndRow(const TRowJob& job) {
    fieldS_ = job.s;
    fieldR_ = Plus(job.r, grid_.RStep);
    return fieldR_;
  }

  // The quads of one row, left to right; false at the first failure.
  bool SampleRow(TRowJob& job) {
    TRowParameters parameters(grid_, job.r, job.columns, job.columnS);
    TNeighbours near;
    for (int32_t column = 0;; ++column) {
      // CheckGrid keeps the grid inside the store; this only makes a write past it impossible.
      if (job.quadCount == job.capacity) {
        errorText_ = kBadSegmentCount;
        return false;
      }
      const TCornerParameters& at = parameters.At();
      near.hasAbove = job.rowAbove && job.upperEdgeR[column] == at.r0;
      if (near.hasAbove) {
        near.aboveR2 = job.upperEdgeR[column];
        near.above = job.aboveQuads ? &job.aboveQuads[column] : nullptr;
      }
      TSurfaceQuad& quad = job.quads[job.quadCount];
      if (!SampleQuad(at, near, column, quad)) return false;
      near.left = &quad;
      near.leftAt = at;
      job.upperEdgeR[column] = at.r2;
      ++job.quadCount;
      if (job.host && job.quadCount % kAnswerUserEvery == 0) job.host->answerUser();
      if (!parameters.Next(column)) {
        job.r = parameters.R();
        job.s = parameters.S();
        return true;
      }
    }
  }

 private:
  bool SampleQuad(const TCornerParameters& at, const TNeighbours& near, int32_t column,
                  TSurfaceQuad& quad) {
    const TSurfaceQuad* left = near.left;
    if (left && near.leftAt.r0 == at.r0 && near.leftAt.s1 == at.s0) {
      quad.V[0] = left->V[1];
    } else if (near.hasAbove && at.s3 == at.s0) {
      if (near.above) {
        quad.V[0] = near.above->V[3];
      } else if (!EvaluateAsTakenOver(near.aboveR2, at.s3, SIndex(column, 2), quad.V[0])) {
        return false;
      }
    } else if (!Evaluate(at.r0, at.s0, SIndex(column, 0), quad.V[0])) {
      return false;
    }
    quad.Dist2 = SortKeyOf(grid_.Camera.Eye, quad.V[0]);
    if (near.hasAbove && near.above) {
      quad.V[1] = near.above->V[2];
    } else if (!Evaluate(near.hasAbove ? near.aboveR2 : at.r0, at.s1, SIndex(column, 1),
                         quad.V[1])) {
      return false;
    }
    if (!Evaluate(at.r2, at.s1, SIndex(column, 1), quad.V[2])) return false;
    if (left && near.leftAt.r2 == at.r2 && near.leftAt.s1 == at.s3) {
      quad.V[3] = left->V[2];
      return true;
    }
    return Evaluate(at.r2, at.s3, SIndex(column, 2), quad.V[3]);
  }

  bool Evaluate(double r, double s, int32_t sIndex, TVector3& corner) {
    return corners_.Evaluate(r, s, sIndex, corner, errorText_);
  }

  // A corner that the loop takes over from the row before without evaluating it, evaluated
  // again: R and S stay where they were.
  bool EvaluateAsTakenOver(double r, double s, int32_t sIndex, TVector3& corner) {
    const double fieldR = fieldR_, fieldS = fieldS_;
    if (!Evaluate(r, s, sIndex, corner)) return false;
    fieldR_ = fieldR;
    fieldS_ = fieldS;
    return true;
  }

  const TDraw3D& grid_;
  TCorners& corners_;
  double& fieldR_;
  double& fieldS_;
  std::string& errorText_;
};

// Row after row on the calling thread, leaving R and S as each row ends.
template <typename TCorners>
bool SampleRowByRow(TDraw3D& draw3d, int32_t segmentCount, TCorners& corners,
                    const TColumnS* columnS, TSurfaceQuad* quads, double* upperEdgeR,
                    int32_t capacity, int32_t& quadCount, std::string& errorText, RunHost* host) {
  TGridSampler<TCorners> sampler(draw3d, corners, draw3d.R, draw3d.S, errorText);
  double r = draw3d.RMin;
  quadCount = 0;
  for (int32_t row = 0; row < segmentCount; ++row) {
    TRowJob job{quads,      quadCount, capacity,
                upperEdgeR, row > 0,   row > 0 ? &quads[quadCount - segmentCount] : nullptr,
                host,       columnS,   segmentCount,
                r};
    if (!sampler.SampleRow(job)) return false;
    r = sampler.EndRow(job);
  }
  return true;
}

// --- The hoisted sampling, in bands of rows. ---

// The table of S values holds the corners of this many columns, and values for them.
constexpr int32_t kTableColumns = 1024;
constexpr int32_t kTableValues = kTableColumns * kSValuesPerColumn * 16;
// The main thread answers the user between chunks of rows; a chunk is sized to take about this
// long, and grows at most this many times over from one chunk to the next.
constexpr double kChunkMilliseconds = 4.0;
constexpr double kChunkGrowth = 8.0;
// The first chunk is sized by an estimate of a quad's cost on the slow side: the walk and the
// sharing of corners, and one corner's items, the dearer ones (the processor's sine) counted.
constexpr double kNanosecondsPerQuad = 60.0;
constexpr double kNanosecondsPerItem = 30.0;

int32_t FirstRowsPerBand(const THoistingPlan& plan, int32_t columns) {
  const double rowNanoseconds =
      columns * (kNanosecondsPerQuad + kNanosecondsPerItem * plan.ItemsPerPoint());
  return static_cast<int32_t>(std::max(1.0, kChunkMilliseconds * 1e6 / rowNanoseconds));
}

// As many rows as take about kChunkMilliseconds at the pace of the chunk before, at most
// kChunkGrowth times as many.
int32_t NextRowsPerBand(int32_t rowsPerBand, double milliseconds) {
  const double growth = milliseconds > 0 ? kChunkMilliseconds / milliseconds : kChunkGrowth;
  return static_cast<int32_t>(rowsPerBand * std::clamp(growth, 0.0, kChunkGrowth)) + 1;
}
// Room for the longest message of the formula engine.
constexpr size_t kBandErrorCapacity = 128;

enum class TBandState : uint8_t { Sampling, Done, Failed, Faulted, Stopped };

// One band of rows: the parameters its formulas read, its evaluator, where it stands and how it
// ended. Written at every corner, so it begins a cache line of its own: bands on different
// threads next to each other would otherwise slow each other down (two threads were measured
// no faster than one).
struct alignas(64) TBand {
  TBand() { errorText.reserve(kBandErrorCapacity); }

  double R = 0.0;
  double S = 0.0;
  std::string errorText;
  THoistedEvaluator corners;
  int32_t firstRow = 0, nextRow = 0, endRow = 0;
  double r = 0.0;           // the first r of nextRow
  double rowBeforeR = 0.0;  // the first r of the row before firstRow
  int32_t quadCount = 0;    // the index of the next quad
  TBandState state = TBandState::Sampling;
  TFaultKind fault = TFaultKind::Overflow;
};

}  // namespace

struct TSamplingWorkspace::TState {
  explicit TState(int32_t bandCount)
      : table(kTableColumns * kSValuesPerColumn, kTableValues),
        bands(static_cast<size_t>(std::max(1, bandCount))) {}

  THoistingPlan plan;
  THoistedSTable table;
  std::vector<TBand> bands;
};

TSamplingWorkspace::TSamplingWorkspace(int32_t bandCount)
    : state_(std::make_unique<TState>(bandCount)) {}

TSamplingWorkspace::~TSamplingWorkspace() = default;

namespace {

// The shape of a grid as the loop's additions make it.
struct TGridShape {
  TColumnS columns{nullptr, 0, 0.0};  // no S values when the table cannot hold them
  int32_t rows = 0;
};

// The grid's columns, with the S values of their corners in the table, and its rows; no columns
// when the store or the table cannot hold them.
TGridShape ShapeOf(const TDraw3D& d, int32_t segmentCount, int32_t capacity,
                   THoistedSTable& table) {
  TGridShape shape;
  const int64_t columns = segmentCount;
  if (columns > capacity || columns * kSValuesPerColumn > table.MaxPoints()) return shape;
  TRowParameters parameters(d, 0.0, segmentCount, nullptr);
  for (int32_t column = 0;; ++column) {
    const TCornerParameters& at = parameters.At();
    table.S(SIndex(column, 0)) = at.s0;
    table.S(SIndex(column, 1)) = at.s1;
    table.S(SIndex(column, 2)) = at.s3;
    if (!parameters.Next(column)) break;
  }
  shape.columns = {table.SValues(), segmentCount, parameters.S()};
  shape.rows = segmentCount;
  return shape;
}

// Whether a formula variable other than R and S reads one of their fields: the values taken out
// would then not stay as they are.
bool VariablesOverlap(const TFormulaVariables& v) {
  for (const double* field : {v.T, v.K, v.N, v.X, v.Y, v.Z})
    if (field == v.R || field == v.S) return true;
  return false;
}

// The plan for the formulas and the table of S values, made afresh for every sampling.
void PlanSampling(TSamplingWorkspace::TState& state, const TSurfaceFormulas& formulas,
                  int32_t columns) {
  const int32_t sValues = columns > 0 ? state.table.Capacity() / (columns * kSValuesPerColumn) : 0;
  state.plan.Analyse({&formulas.x, &formulas.y, &formulas.z}, sValues);
  state.table.Resize(columns * kSValuesPerColumn, state.plan.Count(THoistingPlan::kReadsS));
}

// The rows of the grid shared out to bands, each band sampling its rows a chunk at a time.
class TBandedSampling {
 public:
  TBandedSampling(TDraw3D& draw3d, const TSurfaceFormulas& formulas,
                  TSamplingWorkspace::TState& state, TSurfaceQuad* quads, double* upperEdgeR,
                  int32_t capacity, const TGridShape& shape, int32_t bandCount)
      : draw3d_(draw3d),
        formulas_(formulas),
        state_(state),
        quads_(quads),
        upperEdgeR_(upperEdgeR),
        columnS_(shape.columns),
        capacity_(capacity),
        columns_(shape.columns.columns),
        rows_(shape.rows),
        bandCount_(bandCount),
        finalS_(shape.columns.finalS) {}

  bool Run(const TBandRunner& runner, int32_t& quadCount, std::string& errorText, RunHost* host);

 private:
  void PlaceBands();
  void StartBand(int32_t band);
  void SampleRows(TBand& band, int32_t rows);
  int32_t FirstUnfinished();
  bool Report(const TBand& band, int32_t& quadCount, std::string& errorText);

  TDraw3D& draw3d_;
  const TSurfaceFormulas& formulas_;
  TSamplingWorkspace::TState& state_;
  TSurfaceQuad* quads_;
  double* upperEdgeR_;
  TColumnS columnS_;
  int32_t capacity_, columns_, rows_, bandCount_;
  double finalS_;
  double finalR_ = 0.0;
};

// Each band's first row and the first r of it and of the row before, by the loop's additions.
void TBandedSampling::PlaceBands() {
  for (int32_t band = 0; band < bandCount_; ++band) {
    TBand& b = state_.bands[band];
    b.firstRow = static_cast<int32_t>(int64_t{rows_} * band / bandCount_);
    b.endRow = static_cast<int32_t>(int64_t{rows_} * (band + 1) / bandCount_);
    b.nextRow = b.firstRow;
    b.quadCount = b.firstRow * columns_;
    b.state = TBandState::Sampling;
  }
  double r = draw3d_.RMin;
  double rowBefore = r;
  int32_t band = 0;
  for (int32_t row = 0; row < rows_; ++row) {
    for (; band < bandCount_ && state_.bands[band].firstRow == row; ++band) {
      state_.bands[band].r = r;
      state_.bands[band].rowBeforeR = rowBefore;
    }
    rowBefore = r;
    r = Plus(RowStartAfterQuads(r, draw3d_.RStep, columns_), draw3d_.RStep);
  }
  finalR_ = r;
}

// The band's evaluator, its columns of the table of S values and the upper edge of the row
// before it, which another band samples.
void TBandedSampling::StartBand(int32_t band) {
  TBand& b = state_.bands[band];
  TFormulaVariables variables = formulas_.variables;
  variables.R = &b.R;
  variables.S = &b.S;
  b.corners.Start(state_.plan, variables, b.R, b.S, &state_.table);
  const int32_t points = state_.table.Points();
  b.corners.FillSTable(state_.table, static_cast<int32_t>(int64_t{points} * band / bandCount_),
                       static_cast<int32_t>(int64_t{points} * (band + 1) / bandCount_));
  double* upperEdge = upperEdgeR_ + static_cast<size_t>(band) * columns_;
  TRowParameters rowBefore(draw3d_, b.rowBeforeR, columns_, &columnS_);
  for (int32_t column = 0; column < columns_; rowBefore.Next(column++))
    upperEdge[column] = rowBefore.At().r2;
  // R and S as the loop leaves them when the row before ends.
  b.R = b.r;
  b.S = finalS_;
}

void TBandedSampling::SampleRows(TBand& band, int32_t rows) {
  if (band.state != TBandState::Sampling) return;
  TGridSampler<THoistedEvaluator> sampler(draw3d_, band.corners, band.R, band.S, band.errorText);
  double* upperEdge = upperEdgeR_ + static_cast<size_t>(&band - state_.bands.data()) * columns_;
  try {
    for (; rows > 0 && band.nextRow < band.endRow; --rows) {
      const bool firstOfBand = band.nextRow == band.firstRow;
      TRowJob job{quads_,           band.quadCount,
                  capacity_,        upperEdge,
                  band.nextRow > 0, firstOfBand ? nullptr : &quads_[band.quadCount - columns_],
                  nullptr,          &columnS_,
                  columns_,         band.r};
      if (!sampler.SampleRow(job)) {
        band.state = TBandState::Failed;
        return;
      }
      band.r = sampler.EndRow(job);
      ++band.nextRow;
    }
  } catch (const FloatingPointFault& fault) {
    band.state = TBandState::Faulted;
    band.fault = fault.kind();
    return;
  }
  if (band.nextRow == band.endRow) band.state = TBandState::Done;
}

// The first band not done, once the bands after a failed one are stopped: a failure of a band
// counts only when every band before it is done.
int32_t TBandedSampling::FirstUnfinished() {
  int32_t band = 0;
  while (band < bandCount_ && state_.bands[band].state == TBandState::Done) ++band;
  bool failedBefore = false;
  for (int32_t later = band; later < bandCount_; ++later) {
    TBand& b = state_.bands[later];
    if (failedBefore && b.state == TBandState::Sampling) b.state = TBandState::Stopped;
    failedBefore |= b.state == TBandState::Failed || b.state == TBandState::Faulted;
  }
  return band;
}

// The failure as the plain loop leaves it.
bool TBandedSampling::Report(const TBand& band, int32_t& quadCount, std::string& errorText) {
  quadCount = band.quadCount;
  draw3d_.R = band.R;
  draw3d_.S = band.S;
  if (band.state == TBandState::Faulted) throw FloatingPointFault(band.fault);
  errorText = band.errorText;
  return false;
}

bool TBandedSampling::Run(const TBandRunner& runner, int32_t& quadCount, std::string& errorText,
                          RunHost* host) {
  PlaceBands();
  runner.ForEachBand(bandCount_, [this](int32_t band) { StartBand(band); });
  int32_t rowsPerBand = FirstRowsPerBand(state_.plan, columns_);
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    runner.ForEachBand(bandCount_, [this, rowsPerBand](int32_t band) {
      SampleRows(state_.bands[band], rowsPerBand);
    });
    const int32_t unfinished = FirstUnfinished();
    if (unfinished == bandCount_) break;
    const TBand& band = state_.bands[unfinished];
    if (band.state != TBandState::Sampling) return Report(band, quadCount, errorText);
    if (host) host->answerUser();
    rowsPerBand = NextRowsPerBand(rowsPerBand, std::chrono::duration<double, std::milli>(
                                                   std::chrono::steady_clock::now() - start)
                                                   .count());
  }
  quadCount = rows_ * columns_;
  draw3d_.R = finalR_;
  draw3d_.S = finalS_;
  return true;
}

}  // namespace

std::string_view CheckGrid(const TDraw3D& draw3d, int32_t segmentCount, int32_t capacity) {
  if (draw3d.SMin == draw3d.SMax) return kEqualLimitsS;
  if (draw3d.RMin == draw3d.RMax) return kEqualLimitsR;
  if (segmentCount < 1 || int64_t{segmentCount} * segmentCount > capacity) return kBadSegmentCount;
  return {};
}

bool SampleQuads(TDraw3D& draw3d, int32_t segmentCount, const TSurfaceFormulas& formulas,
                 TSurfaceQuad* quads, double* upperEdgeR, int32_t capacity, int32_t& quadCount,
                 std::string& errorText, RunHost* host) {
  TPlainCorners corners(draw3d, formulas);
  return SampleRowByRow(draw3d, segmentCount, corners, nullptr, quads, upperEdgeR, capacity,
                        quadCount, errorText, host);
}

bool SampleQuads(TDraw3D& draw3d, int32_t segmentCount, const TSurfaceFormulas& formulas,
                 TSurfaceQuad* quads, double* upperEdgeR, int32_t capacity, int32_t& quadCount,
                 std::string& errorText, TSamplingWorkspace& workspace, const TBandRunner& runner,
                 RunHost* host) {
  const auto samplePlainly = [&] {
    return SampleQuads(draw3d, segmentCount, formulas, quads, upperEdgeR, capacity, quadCount,
                       errorText, host);
  };
  // An error text passed in is kept by the evaluator as the plain loop meets it.
  if (!errorText.empty() || VariablesOverlap(formulas.variables)) return samplePlainly();
  TSamplingWorkspace::TState& state = workspace.State();
  const TGridShape shape = ShapeOf(draw3d, segmentCount, capacity, state.table);
  PlanSampling(state, formulas, shape.columns.columns);
  const int32_t bandCount =
      std::min({runner.ThreadCount(), shape.rows, static_cast<int32_t>(state.bands.size())});
  // A grid beyond the store fails in the plain loop at the quad that does not fit.
  if (bandCount > 1 && int64_t{shape.rows} * shape.columns.columns <= capacity) {
    TBandedSampling bands(draw3d, formulas, state, quads, upperEdgeR, capacity, shape, bandCount);
    return bands.Run(runner, quadCount, errorText, host);
  }
  if (!state.plan.HoistsAnything()) return samplePlainly();
  THoistedEvaluator& corners = state.bands[0].corners;
  corners.Start(state.plan, formulas.variables, draw3d.R, draw3d.S, &state.table);
  corners.FillSTable(state.table, 0, state.table.Points());
  return SampleRowByRow(draw3d, segmentCount, corners, shape.columns.s ? &shape.columns : nullptr,
                        quads, upperEdgeR, capacity, quadCount, errorText, host);
}
