// The camera (eye, viewing direction, picture matrix), the projections of space onto the picture
// plane, and the vector helpers. Everything is computed in extended precision and rounded to
// double where it is stored.
#include <cmath>

#include "base/decimal.h"
#include "base/x87.h"
#include "render/draw3d.h"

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

long double ExtendedLength(long double x, long double y, long double z) {
  return std::sqrt(x * x + y * y + z * z);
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
void PictureCoordinates(const TDraw3D& draw3d, TVector3 p, long double& u, long double& v) {
  u = static_cast<long double>(draw3d.E1x) * p.x + static_cast<long double>(draw3d.E2x) * p.y +
      static_cast<long double>(draw3d.E3x) * p.z;
  v = static_cast<long double>(draw3d.E1y) * p.x + static_cast<long double>(draw3d.E2y) * p.y +
      static_cast<long double>(draw3d.E3y) * p.z;
}

// The nearest pixel, when RoundToInt32 would accept the position: exact halves go to the even
// neighbour, so -2^31 - 0.5 still fits while 2^31 - 0.5 does not.
bool TryRoundToPixel(long double position, int32_t& pixel) {
  if (!(position >= -2147483648.5L && position < 2147483647.5L)) return false;
  pixel = RoundToInt32(position);
  return true;
}

}  // namespace

void TDraw3D::SetCamera(TVector3& eye, double alfa, double beta, double dist) {
  ProjMode = 2;
  const long double a = DegreesToRadians(alfa);
  const long double b = DegreesToRadians(beta);
  const long double cosB = ProcessorCos(b);
  eye.x = StoreDouble(dist * ProcessorCos(a) * cosB);
  eye.y = StoreDouble(dist * ProcessorSin(a) * cosB);
  eye.z = StoreDouble(dist * ProcessorSin(b));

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

void TDraw3D::ProjectPoint(TVector3 point, double& u, double& v) const {
  long double extendedU, extendedV;
  PictureCoordinates(*this, point, extendedU, extendedV);
  u = StoreDouble(extendedU);
  v = StoreDouble(extendedV);
}

TVector3 TDraw3D::CentralProject(TVector3 point) const {
  const TRayParameter t = CentralParameter(Eye, ViewDir, point);
  return StorePoint(PointOnRay(Eye, point, StoreDouble(CheckedDivide(t.dividend, t.divisor))));
}

TVector3 TDraw3D::SphereProject(TVector3 point) const {
  const TRayParameter t = SphereParameter(Eye, point);
  return StorePoint(PointOnRay(Eye, point, StoreDouble(CheckedDivide(t.dividend, t.divisor))));
}

bool TDraw3D::ProjectToPixel(TVector3 point, long double centralDividend,
                             TScreenPoint& pixel) const {
  TVector3 q = point;
  if (ProjMode == 2) {
    const TRayParameter t{centralDividend, CentralDivisor(Eye, ViewDir, point)};
    if (!TryPointOnRay(Eye, point, t, q)) return false;
  }
  if (ProjMode == 3 && !TryPointOnRay(Eye, point, SphereParameter(Eye, point), q)) return false;
  long double extendedU, extendedV;
  PictureCoordinates(*this, q, extendedU, extendedV);
  double u, v;
  return TryStore(extendedU, u) && TryStore(extendedV, v) &&
         TryRoundToPixel(ColumnPosition(u), pixel.X) && TryRoundToPixel(RowPosition(v), pixel.Y);
}

void TDraw3D::ProjectToPixels(const TVector3* points, int32_t count, TScreenPoint* pixels) const {
  // The eye's side of the plane equation is the same for every point: computed once.
  const long double centralDividend = CentralDividend(Eye, ViewDir);
  for (int32_t k = 0; k < count; ++k) {
    if (!ProjectToPixel(points[k], centralDividend, pixels[k])) pixels[k] = kOffCanvas;
  }
}

void TDraw3D::DrawTriangle3D(TVector3 p1, TVector3 p2, TVector3 p3, uint8_t red, uint8_t green,
                             uint8_t blue) {
  // A corner that cannot be put on the canvas lies off it, and the filler drops the triangle
  // like any other that does not fit: it is skipped, and the picture goes on.
  const TVector3 corners[3] = {p1, p2, p3};
  TScreenPoint s[3];
  ProjectToPixels(corners, 3, s);
  FillTriangle(s[0], s[1], s[2], red, green, blue);
}

TVector3 VecSub(TVector3 p, TVector3 q) {
  return {StoreDouble(static_cast<long double>(q.x) - p.x),
          StoreDouble(static_cast<long double>(q.y) - p.y),
          StoreDouble(static_cast<long double>(q.z) - p.z)};
}

double VecDot(TVector3 u, TVector3 w) {
  return StoreDouble(static_cast<long double>(u.x) * w.x + static_cast<long double>(u.y) * w.y +
                     static_cast<long double>(u.z) * w.z);
}

TVector3 VecCross(TVector3 u, TVector3 w) {
  return {StoreDouble(static_cast<long double>(u.y) * w.z - static_cast<long double>(u.z) * w.y),
          StoreDouble(static_cast<long double>(u.z) * w.x - static_cast<long double>(u.x) * w.z),
          StoreDouble(static_cast<long double>(u.x) * w.y - static_cast<long double>(u.y) * w.x)};
}

double VecLength(TVector3 u) {
  return StoreDouble(ExtendedLength(u.x, u.y, u.z));
}

double VecCos(TVector3 u, TVector3 w) {
  const double lengthU = VecLength(u);
  const double lengthW = VecLength(w);
  if (lengthU < 1e-25L || lengthW < 1e-25L) return 0.0;
  return StoreDouble(static_cast<long double>(VecDot(u, w)) / lengthU / lengthW);
}
