#include "run/sampling.h"

#include <cmath>

#include "base/fp_fault.h"
#include "render/draw3d.h"

namespace {

// The parameters move by additions in extended precision, each stored back into the double at
// once: the formulas see exactly these values, and the loops end on them.
double Plus(double value, double step) {
  return static_cast<double>(static_cast<long double>(value) + step);
}
double Minus(double value, double step) {
  return static_cast<double>(static_cast<long double>(value) - step);
}

// A value stored in single precision; one too large for it is an overflow, as for a double.
float StoreSingle(long double value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && std::isfinite(value)) RaiseOverflow();
  return stored;
}

// Squared distance from the eye to a point, summed in extended precision in the order x, y, z.
float SquaredDistance(const TVector3& eye, const TVector3& point) {
  const long double dx = static_cast<long double>(eye.x) - point.x;
  const long double dy = static_cast<long double>(eye.y) - point.y;
  const long double dz = static_cast<long double>(eye.z) - point.z;
  return StoreSingle(dx * dx + dy * dy + dz * dz);
}

// Columns of one row: S runs through the same additions in every row, whatever R is.
int64_t CountColumns(double sMin, double sMax, double sStep, int64_t capacity) {
  double s = sMin;
  int64_t columns = 0;
  do {
    s = Plus(Minus(Plus(s, sStep), sStep), sStep);
    ++columns;
  } while (!(s > sMax) && columns <= capacity);
  return columns;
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

int64_t CountRowsOf(double rMin, double rMax, double rStep, int64_t columns, int64_t capacity) {
  double r = rMin;
  int64_t rows = 0;
  do {
    r = Plus(RowStartAfterQuads(r, rStep, columns), rStep);
    ++rows;
  } while (!(r > rMax) && rows * columns <= capacity);
  return rows;
}

// Why the accumulation along one parameter does not end in time.
std::string_view AxisProblem(double lower, double upper, int32_t segmentCount,
                             std::string_view equalLimits, std::string_view reversedLimits,
                             std::string_view tinyStep) {
  if (lower == upper) return equalLimits;
  if (segmentCount == 1 && upper < lower) return reversedLimits;
  if (segmentCount > kMaxSegmentCount) return kBadSegmentCount;
  return tinyStep;
}

// Where the corners of a quad lie: (r0, s0), (r0, s1), (r2, s1), (r2, s3), in the loop's order of
// additions from the quad's start (r0, s0).
struct TCornerParameters {
  double r0, s0, s1, r2, s3;
};

TCornerParameters CornersFrom(double r, double s, double rStep, double sStep) {
  TCornerParameters at{r, s, Plus(s, sStep), Plus(r, rStep), 0.0};
  at.s3 = Minus(at.s1, sStep);
  return at;
}

// The quads already stored next to the one being sampled.
struct TNeighbours {
  const TSurfaceQuad* left = nullptr;  // the quad before in the same row
  TCornerParameters leftAt{};          // where its corners lie
  const TSurfaceQuad* above =
      nullptr;  // the quad of the row before, if its upper corners lie at r0
};

// A formula's value depends only on R and S here (T and the other variables stay as they are
// until the shadow pass), so a corner at exactly the parameters of a corner already evaluated
// takes its value. Whether corners meet depends on the roundings, so the parameters are
// compared, not assumed. The other corners are evaluated in the loop's order, so the first
// failing evaluation is the one the corner-by-corner loop meets.
class TGridSampler {
 public:
  TGridSampler(TDraw3D& draw3d, const TSurfaceFormulas& formulas, std::string& errorText)
      : draw3d_(draw3d), formulas_(formulas), errorText_(errorText) {}

  bool SampleQuad(const TCornerParameters& at, const TNeighbours& near, TSurfaceQuad& quad) {
    const TSurfaceQuad* left = near.left;
    if (left && near.leftAt.r0 == at.r0 && near.leftAt.s1 == at.s0) {
      quad.V[0] = left->V[1];
    } else if (near.above && at.s3 == at.s0) {
      quad.V[0] = near.above->V[3];
    } else if (!Evaluate(at.r0, at.s0, quad.V[0])) {
      return false;
    }
    quad.Dist2 = SquaredDistance(draw3d_.Camera.Eye, quad.V[0]);
    if (near.above) {
      quad.V[1] = near.above->V[2];
    } else if (!Evaluate(at.r0, at.s1, quad.V[1])) {
      return false;
    }
    if (!Evaluate(at.r2, at.s1, quad.V[2])) return false;
    if (left && near.leftAt.r2 == at.r2 && near.leftAt.s1 == at.s3) {
      quad.V[3] = left->V[2];
      return true;
    }
    return Evaluate(at.r2, at.s3, quad.V[3]);
  }

 private:
  // x, y and z at (r, s), which the formulas read from the view state's R and S.
  bool Evaluate(double r, double s, TVector3& corner) {
    draw3d_.R = r;
    draw3d_.S = s;
    corner.x = EvaluateProgram(formulas_.x, errorText_, formulas_.variables);
    if (!errorText_.empty()) return false;
    corner.y = EvaluateProgram(formulas_.y, errorText_, formulas_.variables);
    if (!errorText_.empty()) return false;
    corner.z = EvaluateProgram(formulas_.z, errorText_, formulas_.variables);
    return errorText_.empty();
  }

  TDraw3D& draw3d_;
  const TSurfaceFormulas& formulas_;
  std::string& errorText_;
};

}  // namespace

int64_t CountGridQuads(const TDraw3D& draw3d, int32_t capacity) {
  const int64_t columns = CountColumns(draw3d.SMin, draw3d.SMax, draw3d.SStep, capacity);
  if (columns > capacity) return columns;
  return columns * CountRowsOf(draw3d.RMin, draw3d.RMax, draw3d.RStep, columns, capacity);
}

std::string_view CheckGrid(const TDraw3D& draw3d, int32_t segmentCount, int32_t capacity) {
  const int64_t columns = CountColumns(draw3d.SMin, draw3d.SMax, draw3d.SStep, capacity);
  if (columns > capacity) {
    return AxisProblem(draw3d.SMin, draw3d.SMax, segmentCount, kEqualLimitsS, kReversedLimitsS,
                       kTinyStepS);
  }
  const int64_t rows = CountRowsOf(draw3d.RMin, draw3d.RMax, draw3d.RStep, columns, capacity);
  if (rows * columns > capacity) {
    return AxisProblem(draw3d.RMin, draw3d.RMax, segmentCount, kEqualLimitsR, kReversedLimitsR,
                       kTinyStepR);
  }
  return {};
}

bool SampleQuads(TDraw3D& draw3d, const TSurfaceFormulas& formulas, TSurfaceQuad* quads,
                 double* upperEdgeR, int32_t capacity, int32_t& quadCount, std::string& errorText) {
  TGridSampler sampler(draw3d, formulas, errorText);
  const double rStep = draw3d.RStep;
  const double sStep = draw3d.SStep;
  double r = draw3d.RMin;
  int32_t columns = 0;  // every row has as many as the first: S moves alike in each
  quadCount = 0;
  for (int32_t row = 0;; ++row) {
    double s = draw3d.SMin;
    TNeighbours near;
    for (int32_t column = 0;; ++column) {
      // CheckGrid keeps the grid inside the store; this only makes a write past it impossible.
      if (quadCount == capacity) {
        errorText = kBadSegmentCount;
        return false;
      }
      const TCornerParameters at = CornersFrom(r, s, rStep, sStep);
      near.above = row > 0 && upperEdgeR[column] == r ? &quads[quadCount - columns] : nullptr;
      if (!sampler.SampleQuad(at, near, quads[quadCount])) return false;
      near.left = &quads[quadCount];
      near.leftAt = at;
      upperEdgeR[column] = at.r2;
      ++quadCount;
      r = Minus(at.r2, rStep);
      s = Plus(at.s3, sStep);
      if (s > draw3d.SMax) {
        if (row == 0) columns = column + 1;
        break;
      }
    }
    r = Plus(r, rStep);
    draw3d.S = s;
    draw3d.R = r;
    if (r > draw3d.RMax) return true;
  }
}
