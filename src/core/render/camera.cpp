#include "render/camera.h"

#include <cmath>

#include "base/x87.h"
#include "render/vector.h"

namespace {

struct TExtendedPoint {
  long double x, y, z;
};

// The parameter t of a point Eye + t (P - Eye) on the ray from the eye through P, as a quotient
// still to be divided, so that a failed division can either raise its fault or skip a triangle.
struct TRayParameter {
  long double dividend;
  long double divisor;
};

// Where the ray meets the picture plane (through the origin, normal n = ViewDir): the dividend
// depends on the eye alone, the divisor on the point.
long double CentralDividend(TVector3 eye, TVector3 n) {
  return -static_cast<long double>(n.x) * eye.x - static_cast<long double>(n.y) * eye.y -
         static_cast<long double>(n.z) * eye.z;
}

long double CentralDivisor(TVector3 eye, TVector3 n, TVector3 p) {
  return (static_cast<long double>(p.x) - eye.x) * n.x +
         (static_cast<long double>(p.y) - eye.y) * n.y +
         (static_cast<long double>(p.z) - eye.z) * n.z;
}

TRayParameter CentralParameter(TVector3 eye, TVector3 n, TVector3 p) {
  return {CentralDividend(eye, n), CentralDivisor(eye, n, p)};
}

// Where the ray meets the sphere about the eye of radius |Eye| - 1.
TRayParameter SphereParameter(TVector3 eye, TVector3 p) {
  const long double eyeDistance = ExtendedLength(eye.x, eye.y, eye.z);
  const long double pointDistance =
      ExtendedLength(static_cast<long double>(eye.x) - p.x, static_cast<long double>(eye.y) - p.y,
                     static_cast<long double>(eye.z) - p.z);
  return {eyeDistance - 1.0L, pointDistance};
}

TExtendedPoint PointOnRay(TVector3 eye, TVector3 p, double t) {
  return {(static_cast<long double>(p.x) - eye.x) * t + eye.x,
          (static_cast<long double>(p.y) - eye.y) * t + eye.y,
          (static_cast<long double>(p.z) - eye.z) * t + eye.z};
}

TVector3 StorePoint(const TExtendedPoint& q) {
  return {StoreDouble(q.x), StoreDouble(q.y), StoreDouble(q.z)};
}

// The quiet counterparts of the stores, for the drawing path: false instead of a fault.
bool TryStore(long double value, double& stored) {
  stored = static_cast<double>(value);
  return std::isfinite(stored);
}

bool TryStorePoint(const TExtendedPoint& q, TVector3& stored) {
  return TryStore(q.x, stored.x) && TryStore(q.y, stored.y) && TryStore(q.z, stored.z);
}

bool TryPointOnRay(TVector3 eye, TVector3 p, TRayParameter t, TVector3& q) {
  double storedT;
  if (t.divisor == 0.0L || !TryStore(t.dividend / t.divisor, storedT)) return false;
  return TryStorePoint(PointOnRay(eye, p, storedT), q);
}

// Picture coordinates (u, v) before they are stored, each sum taken left to right.
void PictureCoordinates(const TCamera& camera, TVector3 p, long double& u, long double& v) {
  u = static_cast<long double>(camera.E1x) * p.x + static_cast<long double>(camera.E2x) * p.y +
      static_cast<long double>(camera.E3x) * p.z;
  v = static_cast<long double>(camera.E1y) * p.x + static_cast<long double>(camera.E2y) * p.y +
      static_cast<long double>(camera.E3y) * p.z;
}

// The nearest pixel, when RoundToInt32 would accept the position: exact halves go to the even
// neighbour, so -2^31 - 0.5 still fits while 2^31 - 0.5 does not.
bool TryRoundToPixel(long double position, int32_t& pixel) {
  if (!(position >= -2147483648.5L && position < 2147483647.5L)) return false;
  pixel = RoundToInt32(position);
  return true;
}

// The pixel scale of one axis: canvas pixels per world unit of the window. Equal limits are a
// division by zero; the quotient is computed in extended precision and stored as a double.
double PixelScale(int32_t pixels, double low, double high) {
  return StoreDouble(CheckedDivide(pixels, static_cast<long double>(high) - low));
}

}  // namespace

void TCamera::SetView(double alfa, double beta, double dist) {
  ProjMode = TProjection::Central;
  const long double a = DegreesToRadians(alfa);
  const long double b = DegreesToRadians(beta);
  const long double cosB = ProcessorCos(b);
  Eye.x = StoreDouble(dist * ProcessorCos(a) * cosB);
  Eye.y = StoreDouble(dist * ProcessorSin(a) * cosB);
  Eye.z = StoreDouble(dist * ProcessorSin(b));

  // The frame: ViewDir towards the eye, the horizontal picture axis (-sin a, cos a, 0) and the
  // vertical one (-cos a sin b, -sin a sin b, cos b), a right-handed orthonormal set for every
  // pair of angles. The matrix rows are the picture coordinates of the world axes' images. Up
  // to 90 degrees the frame is taken from the angles stored as doubles and beyond from the
  // unrounded ones, as the viewing direction always was; cos b is always that of the stored b.
  const double storedB = static_cast<double>(b);
  const long double frameA = alfa <= 90.0 ? static_cast<double>(a) : a;
  const long double frameB = alfa <= 90.0 ? storedB : b;
  const long double sinA = ProcessorSin(frameA), cosA = ProcessorCos(frameA);
  const long double sinB = ProcessorSin(frameB), cosFrameB = ProcessorCos(frameB);
  ViewDir = {StoreDouble(cosA * cosFrameB), StoreDouble(sinA * cosFrameB), StoreDouble(sinB)};
  E1x = StoreDouble(-sinA);
  E1y = StoreDouble(-cosA * sinB);
  E2x = StoreDouble(cosA);
  E2y = StoreDouble(-sinA * sinB);
  E3x = 0.0;
  E3y = StoreDouble(ProcessorCos(storedB));
}

void TCamera::SetWindow(double xMin, double xMax, double yMin, double yMax, int32_t width,
                        int32_t height) {
  ScaleX = PixelScale(width, xMin, xMax);
  ScaleY = PixelScale(height, yMin, yMax);
  OffsetX = StoreDouble(-static_cast<long double>(xMin) * ScaleX);
  OffsetY = StoreDouble(static_cast<long double>(yMax) * ScaleY);
}

void TCamera::CentreOnBlocks(int32_t factor) {
  const long double shift = (factor - 1) / 2.0L;
  OffsetX = StoreDouble(OffsetX + shift);
  OffsetY = StoreDouble(OffsetY + shift);
}

int32_t TCamera::WorldToCol(double x) const {
  return RoundToInt32(ColumnPosition(x));
}

int32_t TCamera::WorldToRow(double y) const {
  return RoundToInt32(RowPosition(y));
}

double TCamera::ColToWorld(int32_t column) const {
  return StoreDouble(CheckedDivide(column - static_cast<long double>(OffsetX), ScaleX));
}

double TCamera::RowToWorld(int32_t row) const {
  return StoreDouble(CheckedDivide(static_cast<long double>(OffsetY) - row, ScaleY));
}

void TCamera::ProjectPoint(TVector3 point, double& u, double& v) const {
  long double extendedU, extendedV;
  PictureCoordinates(*this, point, extendedU, extendedV);
  u = StoreDouble(extendedU);
  v = StoreDouble(extendedV);
}

TVector3 TCamera::CentralProject(TVector3 point) const {
  const TRayParameter t = CentralParameter(Eye, ViewDir, point);
  return StorePoint(PointOnRay(Eye, point, StoreDouble(CheckedDivide(t.dividend, t.divisor))));
}

TVector3 TCamera::SphereProject(TVector3 point) const {
  const TRayParameter t = SphereParameter(Eye, point);
  return StorePoint(PointOnRay(Eye, point, StoreDouble(CheckedDivide(t.dividend, t.divisor))));
}

bool TCamera::TryProjectToPicture(TVector3 point, double& u, double& v) const {
  return ProjectToPicture(point, CentralDividend(), u, v);
}

bool TCamera::TryProjectToCanvas(const TVector3& point, long double centralDividend, double& column,
                                 double& row, double& depth) const {
  double u = 0.0, v = 0.0;
  if (!ProjectToPicture(point, centralDividend, u, v)) return false;
  const long double alongView = (static_cast<long double>(Eye.x) - point.x) * ViewDir.x +
                                (static_cast<long double>(Eye.y) - point.y) * ViewDir.y +
                                (static_cast<long double>(Eye.z) - point.z) * ViewDir.z;
  column = static_cast<double>(ColumnPosition(u));
  row = static_cast<double>(RowPosition(v));
  depth = static_cast<double>(alongView);
  return std::isfinite(column) && std::isfinite(row) && std::isfinite(depth);
}

bool TCamera::ProjectToPicture(TVector3 point, long double centralDividend, double& u,
                               double& v) const {
  TVector3 q = point;
  if (ProjMode == TProjection::Central) {
    const TRayParameter t{centralDividend, CentralDivisor(Eye, ViewDir, point)};
    if (!TryPointOnRay(Eye, point, t, q)) return false;
  }
  if (ProjMode == TProjection::Sphere && !TryPointOnRay(Eye, point, SphereParameter(Eye, point), q))
    return false;
  long double extendedU, extendedV;
  PictureCoordinates(*this, q, extendedU, extendedV);
  return TryStore(extendedU, u) && TryStore(extendedV, v);
}

bool TCamera::ProjectToPixel(TVector3 point, long double centralDividend,
                             TScreenPoint& pixel) const {
  double u, v;
  return ProjectToPicture(point, centralDividend, u, v) &&
         TryRoundToPixel(ColumnPosition(u), pixel.X) && TryRoundToPixel(RowPosition(v), pixel.Y);
}

void TCamera::ProjectToPixels(const TVector3* points, int32_t count, TScreenPoint* pixels) const {
  const long double centralDividend = CentralDividend();
  for (int32_t k = 0; k < count; ++k) pixels[k] = PixelOf(points[k], centralDividend);
}

long double TCamera::CentralDividend() const {
  return ::CentralDividend(Eye, ViewDir);
}

TScreenPoint TCamera::PixelOf(const TVector3& point, long double centralDividend) const {
  TScreenPoint pixel;
  if (!ProjectToPixel(point, centralDividend, pixel)) return kOffCanvas;
  return pixel;
}
