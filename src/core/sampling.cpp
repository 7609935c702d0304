#include "sampling.h"

#include <cmath>
#include <limits>

#include "draw3d.h"
#include "fp_fault.h"

namespace {

// The parameters move by additions in extended precision, each stored back into the double at
// once: the formulas see exactly these values, and the loops end on them.
void AddStep(double& value, double step) {
  value = static_cast<double>(static_cast<long double>(value) + step);
}
void SubtractStep(double& value, double step) {
  value = static_cast<double>(static_cast<long double>(value) - step);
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
    AddStep(s, sStep);
    SubtractStep(s, sStep);
    ++columns;
    AddStep(s, sStep);
  } while (!(s > sMax) && columns <= capacity);
  return columns;
}

// R after one row of `columns` quads: each quad adds the step and takes it off again, which may
// move R by the rounding. Once R no longer moves, the rest of the row leaves it as it is.
double RowStartAfterQuads(double r, double rStep, int64_t columns) {
  for (int64_t column = 0; column < columns; ++column) {
    const double before = r;
    AddStep(r, rStep);
    SubtractStep(r, rStep);
    if (r == before) break;
  }
  return r;
}

int64_t CountRowsOf(double rMin, double rMax, double rStep, int64_t columns, int64_t capacity) {
  double r = rMin;
  int64_t rows = 0;
  do {
    r = RowStartAfterQuads(r, rStep, columns);
    ++rows;
    AddStep(r, rStep);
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

bool EvaluateCorner(const TDraw3D& draw3d, const TPostfixProgram& programX,
                    const TPostfixProgram& programY, const TPostfixProgram& programZ,
                    TVector3& corner, std::string& errorText) {
  corner.x = draw3d.EvaluateProgram(programX, errorText);
  if (!errorText.empty()) return false;
  corner.y = draw3d.EvaluateProgram(programY, errorText);
  if (!errorText.empty()) return false;
  corner.z = draw3d.EvaluateProgram(programZ, errorText);
  return errorText.empty();
}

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

bool SampleQuads(TDraw3D& draw3d, const TPostfixProgram& programX, const TPostfixProgram& programY,
                 const TPostfixProgram& programZ, TSurfaceQuad* quads, double* upperEdgeR,
                 int32_t capacity, int32_t& quadCount, std::string& errorText) {
  const double rStep = draw3d.RStep;
  const double sStep = draw3d.SStep;
  // Evaluates x, y and z at (r, s), seen by the formulas through the view state's R and S.
  auto evaluate = [&](double r, double s, TVector3& corner) {
    draw3d.R = r;
    draw3d.S = s;
    return EvaluateCorner(draw3d, programX, programY, programZ, corner, errorText);
  };
  // A formula's value depends only on R and S here (T and the other variables stay as they are
  // until the shadow pass), so a corner at exactly the parameters of a corner already evaluated
  // takes its value: the corner on the left, or the one of the row before. Whether they meet
  // depends on the roundings, so the parameters are compared, not assumed. The corners are
  // evaluated in the loop's order, so the first failing evaluation is the one it would meet.
  double r = draw3d.RMin;
  int32_t columns = 0;
  quadCount = 0;
  for (int32_t row = 0;; ++row) {
    double s = draw3d.SMin;
    double leftR0 = 0.0, leftR2 = 0.0, leftS1 = 0.0;
    for (int32_t column = 0;; ++column) {
      // CheckGrid keeps the grid inside the store; this only makes a write past it impossible.
      if (quadCount == capacity) {
        errorText = kBadSegmentCount;
        return false;
      }
      TSurfaceQuad& quad = quads[quadCount];
      const TSurfaceQuad* left = column > 0 ? &quads[quadCount - 1] : nullptr;
      const TSurfaceQuad* above = row > 0 ? &quads[quadCount - columns] : nullptr;
      const bool aboveMeets = above && upperEdgeR[column] == r;
      const double r0 = r, s0 = s;
      double s1 = s0, r2 = r0, s3;
      AddStep(s1, sStep);
      AddStep(r2, rStep);
      s3 = s1;
      SubtractStep(s3, sStep);

      if (left && leftR0 == r0 && leftS1 == s0) {
        quad.V[0] = left->V[1];
      } else if (aboveMeets && s3 == s0) {
        quad.V[0] = above->V[3];
      } else if (!evaluate(r0, s0, quad.V[0])) {
        return false;
      }
      quad.Dist2 = SquaredDistance(draw3d.Eye, quad.V[0]);
      if (aboveMeets) {
        quad.V[1] = above->V[2];
      } else if (!evaluate(r0, s1, quad.V[1])) {
        return false;
      }
      if (!evaluate(r2, s1, quad.V[2])) return false;
      if (left && leftR2 == r2 && leftS1 == s3) {
        quad.V[3] = left->V[2];
      } else if (!evaluate(r2, s3, quad.V[3])) {
        return false;
      }
      ++quadCount;
      upperEdgeR[column] = r2;
      leftR0 = r0;
      leftR2 = r2;
      leftS1 = s1;
      r = r2;
      SubtractStep(r, rStep);
      s = s3;
      AddStep(s, sStep);
      if (s > draw3d.SMax) {
        if (row == 0) columns = column + 1;
        break;
      }
    }
    AddStep(r, rStep);
    draw3d.S = s;
    draw3d.R = r;
    if (r > draw3d.RMax) return true;
  }
}
