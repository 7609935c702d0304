// The control panel's model: the texts of its edit boxes with their defaults, and the rule that
// keeps the top limit of the picture window in the view window's aspect ratio.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TDraw3D;

struct TPanelModel {
  std::string EditRovX = "sin(r)*(4+2*cos(s))";
  std::string EditRovY = "cos(r)*(4+2*cos(s))";
  std::string EditRovZ = "2*sin(s)";
  std::string EditAlfaView = "10";
  std::string EditBetaView = "30";
  std::string EditD = "25";
  std::string EditAlfaLight = "40";
  std::string EditBetaLight = "20";
  std::string EditSegm = "100";
  std::string EditX1 = "-12";
  std::string EditX2 = "7";
  std::string EditY1 = "-7";
  std::string EditY2 = "6.30";
  std::string EditBoundR1 = "2";
  std::string EditBoundR2 = "6.75";
  std::string EditBoundS1 = "0";
  std::string EditBoundS2 = "6.28";

  // Recomputes the top limit from EditX1, EditX2, EditY1 and the view window's client size,
  // stores XMin, XMax, YMin, YMax in the view state and writes the top limit into EditY2.
  // A client width of 0 raises the division-by-zero fault (EditY2 then keeps its text).
  void SetY2(TDraw3D& draw3d, int32_t clientWidth, int32_t clientHeight);
};

// The edit boxes by name, for hosts that build widgets or options from them.
struct TEditBoxInfo {
  const char* name;                 // "EditRovX", ...
  std::string TPanelModel::*field;  // its text in the model
};
const std::array<TEditBoxInfo, 17>& EditBoxes();
