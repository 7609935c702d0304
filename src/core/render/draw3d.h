// The view state object: every number that describes the current picture, and the canvas the
// picture is computed in, with the operations that draw on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "expr/expression.h"

class TDraw3D {
 public:
  TDraw3D();
  TDraw3D(const TDraw3D&) = delete;
  TDraw3D& operator=(const TDraw3D&) = delete;

  // --- The view state, zero at creation, in declaration order. ---
  uint8_t CurR = 0, CurG = 0, CurB = 0;  // working colour of the paint loop and the floor pass
  uint8_t ProjMode = 0;                  // 2: central projection onto the picture plane
  double AlfaView = 0.0;                 // horizontal view angle, degrees
  double BetaView = 0.0;                 // vertical view angle, degrees
  double AlfaLight = 0.0;                // horizontal light angle: degrees as read, then radians
  double BetaLight = 0.0;                // vertical light angle: degrees as read, then radians
  TVector3 Light;                        // unit vector from the origin towards the light
  double CenterDist = 0.0;               // distance of the eye from the origin
  TVector3 Eye;                          // eye position, the centre of projection
  TVector3 ViewDir;                      // unit vector from the origin towards the eye
  double ScaleX = 0.0, ScaleY = 0.0;     // pixels per world unit
  double OffsetX = 0.0, OffsetY = 0.0;   // pixel column of x = 0, pixel row of y = 0
  // Picture coordinates of the images of the world unit vectors along x, y and z.
  double E1x = 0.0, E1y = 0.0, E2x = 0.0, E2y = 0.0, E3x = 0.0, E3y = 0.0;
  double XMin = 0.0, XMax = 0.0;              // left and right edge of the picture window
  double YMin = 0.0, YMax = 0.0;              // bottom and top edge of the picture window
  double VarX = 0.0, VarY = 0.0, VarZ = 0.0;  // formula variables X, Y, Z (never set)
  double VarK = 0.0;                          // formula variable K (never set)
  double VarT = 0.0;  // formula variable T; also the working variable of the shadow projection
  double R = 0.0;     // current value of the parameter r
  double RMin = 0.0, RMax = 0.0, RStep = 0.0;
  double S = 0.0;  // current value of the parameter s
  double SMin = 0.0, SMax = 0.0, SStep = 0.0;
  double VarN = 0.0;  // formula variable N (never set)

  // --- Canvas: 24-bit rows of blue, green, red bytes, rows padded to 4 bytes. ---
  // Sizes the canvas (all white); called once.
  void SetCanvasSize(int32_t width, int32_t height);
  int32_t CanvasWidth() const { return width_; }
  int32_t CanvasHeight() const { return height_; }
  // Bytes from the start of one row to the start of the next.
  int32_t CanvasStride() const { return stride_; }
  // The address of a row's first byte.
  uint8_t* ScanLine(int32_t row) { return pixels_.data() + static_cast<size_t>(row) * stride_; }
  const uint8_t* ScanLine(int32_t row) const {
    return pixels_.data() + static_cast<size_t>(row) * stride_;
  }
  // The whole canvas memory, row 0 first (for showing or saving it without a copy).
  const uint8_t* CanvasBits() const { return pixels_.data(); }

  void FillCanvas(uint8_t red, uint8_t green, uint8_t blue);
  // Maps the picture window onto the canvas; equal limits raise the division-by-zero fault.
  void SetWindow(double xMin, double xMax, double yMin, double yMax);
  // Picture coordinates to pixels (nearest, ties to even); the invalid-operation fault when the
  // result is not finite or does not fit 32 bits.
  int32_t WorldToCol(double x) const;
  int32_t WorldToRow(double y) const;
  // Pixels back to picture coordinates, without rounding.
  double ColToWorld(int32_t column) const;
  double RowToWorld(int32_t row) const;
  // Single pixels; the caller keeps the point inside the canvas.
  void PutPixel(TScreenPoint point, uint8_t red, uint8_t green, uint8_t blue);
  void GetPixel(TScreenPoint point, uint8_t& red, uint8_t& green, uint8_t& blue) const;

  // --- Rasteriser (no clipping: what leaves the canvas is not drawn at all). ---
  // The pixels of the segment by Bresenham's algorithm, the same in both directions.
  void DrawLine(TScreenPoint p1, TScreenPoint p2, uint8_t red, uint8_t green, uint8_t blue);
  // The outline in the marker colour (254, 254, 254), then each row of the bounding box from its
  // first to its last marker pixel in the colour.
  void FillTriangle(TScreenPoint p1, TScreenPoint p2, TScreenPoint p3, uint8_t red, uint8_t green,
                    uint8_t blue);

  // --- Camera and projection. ---
  // Eye position, viewing direction and picture matrix from the view angles (degrees).
  void SetCamera(TVector3& eye, double alfa, double beta, double dist);
  // Picture coordinates (u, v) of a point of the picture plane.
  void ProjectPoint(TVector3 point, double& u, double& v) const;
  // The point where the line from the eye through the point meets the picture plane.
  TVector3 CentralProject(TVector3 point) const;
  // The point on the sphere about the eye of radius |Eye| - 1, on the ray towards the point.
  TVector3 SphereProject(TVector3 point) const;
  // Projects a triangle of space and fills it; one that cannot be projected onto the canvas is
  // skipped like any triangle off the canvas.
  void DrawTriangle3D(TVector3 p1, TVector3 p2, TVector3 p3, uint8_t red, uint8_t green,
                      uint8_t blue);
  // The pixels of points of space as DrawTriangle3D puts them on the canvas. A point that
  // cannot be projected onto the canvas gets kOffCanvas, so that the filler drops every
  // triangle through it as it drops any triangle that does not fit.
  void ProjectToPixels(const TVector3* points, int32_t count, TScreenPoint* pixels) const;
  static constexpr TScreenPoint kOffCanvas{-1, -1};

  // --- Formulas (they read the variables R, S, T, K, N, X, Y, Z from the fields above). ---
  void CompileExpression(std::string_view formula, std::string& errorText,
                         TPostfixProgram& program) const;
  double EvaluateProgram(const TPostfixProgram& program, std::string& errorText) const;
  const TFormulaVariables& FormulaVariables() const { return variables_; }

 private:
  // The unrounded pixel column and row of picture coordinates, in extended precision.
  long double ColumnPosition(double x) const {
    return static_cast<long double>(ScaleX) * x + OffsetX;
  }
  long double RowPosition(double y) const { return OffsetY - static_cast<long double>(ScaleY) * y; }
  // The pixel of a point of space through ProjMode, the picture matrix and the pixel mapping;
  // false when one of the steps gives no finite value or the pixel does not fit 32 bits.
  // centralDividend is the eye's side of the plane equation of the central projection.
  bool ProjectToPixel(TVector3 point, long double centralDividend, TScreenPoint& pixel) const;

  // Bytes kept after the last row, so the triangle filler may read and rewrite rows in whole
  // 64- and 32-byte blocks that reach past a row's last pixel.
  static constexpr size_t kCanvasSlackBytes = 64;

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  std::vector<uint8_t> pixels_;
  TFormulaVariables variables_;
  // The encoded text of the formula being compiled, reserved once so that compiling the
  // panel's formulas allocates nothing.
  static constexpr size_t kFormulaCapacity = 1024;
  mutable std::string encodedFormula_;
};

// Vector helpers, in extended precision, results stored as doubles.
TVector3 VecSub(TVector3 p, TVector3 q);  // q - p, the vector from p to q
double VecDot(TVector3 u, TVector3 w);
TVector3 VecCross(TVector3 u, TVector3 w);
double VecLength(TVector3 u);
double VecCos(TVector3 u, TVector3 w);  // 0 when either length is below 1e-25
