// The control panel's model: the texts of its 17 edit boxes, and the one table that says of each
// box its widget's name, its default text, what it means and its command-line option. The
// control panel builds its boxes from the table; the command line its options and its help.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"
#include "run/colour_by.h"
#include "run/picture_defaults.h"

// A surface of the scene after the first: the texts of its formulas, limits and segments, which
// the first surface keeps in the panel's own boxes (kSurfaceBoxes), its two colours, its name
// whether it is drawn, whether its sides are swapped (the right colour on the side its normals
// point away from) and what value colours it, if any. Every text starts as its box's default.
struct TSurfaceTexts {
  TSurfaceTexts();
  std::string Name;
  bool Visible = true;
  bool SwapSides = false;
  TColourBy ColourBy;
  std::string EditRovX, EditRovY, EditRovZ;
  std::string EditSegm;
  std::string EditBoundR1, EditBoundR2, EditBoundS1, EditBoundS2;
  TRGB RightColor = kDefaultRightColor;
  TRGB WrongColor = kDefaultWrongColor;
};

// The most surfaces a scene holds, the first one included.
inline constexpr size_t kMaxSurfaces = 16;

struct TPanelModel {
  // Every box holds its default text.
  TPanelModel();

  std::string EditRovX, EditRovY, EditRovZ;  // the formulas x(r,s), y(r,s), z(r,s)
  // The definitions the formulas and the boxes read, one a line ("a = 1.5"); none by default.
  std::string Definitions;
  // The first surface's name, whether it is drawn, whether its sides are swapped and what value
  // colours it, and the surfaces after it.
  std::string SurfaceName;
  bool SurfaceVisible = true;
  bool SurfaceSwapSides = false;
  TColourBy SurfaceColourBy;
  std::vector<TSurfaceTexts> MoreSurfaces;
  std::string EditAlfaView, EditBetaView, EditD;
  std::string EditAlfaLight, EditBetaLight;
  std::string EditSegm;
  std::string EditX1, EditX2, EditY1, EditY2;  // the picture window
  std::string EditBoundR1, EditBoundR2, EditBoundS1, EditBoundS2;
};

// The first surface of a panel, whose texts, name, visibility, sides and colouring are the
// panel's own, as a surface after it is kept; its colours are given, as the scene holds them.
TSurfaceTexts FirstSurfaceOf(const TPanelModel& panel, TRGB rightColor, TRGB wrongColor);

struct TEditBoxInfo {
  const char* name;                 // the widget's object name, "EditRovX", ...
  std::string TPanelModel::*field;  // its text in the model
  const char* defaultText;
  const char* meaning;  // as the command line's help says it
  const char* option;   // the command-line option; none for the top limit, which follows from the
                        // other three limits and the view window's aspect
};

// The boxes in the order of the form's description.
inline constexpr std::array<TEditBoxInfo, 17> kEditBoxes{{
    {"EditRovX", &TPanelModel::EditRovX, "sin(r)*(4+2*cos(s))", "formula x(r,s)", "--x"},
    {"EditRovY", &TPanelModel::EditRovY, "cos(r)*(4+2*cos(s))", "formula y(r,s)", "--y"},
    {"EditRovZ", &TPanelModel::EditRovZ, "2*sin(s)", "formula z(r,s)", "--z"},
    {"EditAlfaView", &TPanelModel::EditAlfaView, "10", "horizontal view angle, degrees",
     "--alfa-view"},
    {"EditBetaView", &TPanelModel::EditBetaView, "30", "vertical view angle, degrees",
     "--beta-view"},
    {"EditD", &TPanelModel::EditD, "25", "distance of the eye from the origin", "--dist"},
    {"EditAlfaLight", &TPanelModel::EditAlfaLight, "40", "horizontal light angle, degrees",
     "--alfa-light"},
    {"EditBetaLight", &TPanelModel::EditBetaLight, "20", "vertical light angle, degrees",
     "--beta-light"},
    {"EditSegm", &TPanelModel::EditSegm, "100", "number of segments of each parameter range",
     "--segm"},
    {"EditX1", &TPanelModel::EditX1, "-12", "left limit of the picture window", "--x1"},
    {"EditX2", &TPanelModel::EditX2, "7", "right limit of the picture window", "--x2"},
    {"EditY1", &TPanelModel::EditY1, "-7", "bottom limit (the top keeps the 500 x 350 aspect)",
     "--y1"},
    {"EditY2", &TPanelModel::EditY2, "6.30", "top limit of the picture window", nullptr},
    {"EditBoundR1", &TPanelModel::EditBoundR1, "2", "lower limit of r", "--r1"},
    {"EditBoundR2", &TPanelModel::EditBoundR2, "6.75", "upper limit of r", "--r2"},
    {"EditBoundS1", &TPanelModel::EditBoundS1, "0", "lower limit of s", "--s1"},
    {"EditBoundS2", &TPanelModel::EditBoundS2, "6.28", "upper limit of s", "--s2"},
}};

// The position of a box in kEditBoxes; the table's size for a field that has no row.
constexpr size_t EditBoxIndex(std::string TPanelModel::*field) {
  size_t index = 0;
  while (index < kEditBoxes.size() && kEditBoxes[index].field != field) ++index;
  return index;
}

// The boxes that each surface has its own text of: the first surface's box in the panel, and
// the same text of a surface after it.
struct TSurfaceBox {
  std::string TPanelModel::*panelField;
  std::string TSurfaceTexts::*surfaceField;
};
inline constexpr std::array<TSurfaceBox, 8> kSurfaceBoxes{{
    {&TPanelModel::EditRovX, &TSurfaceTexts::EditRovX},
    {&TPanelModel::EditRovY, &TSurfaceTexts::EditRovY},
    {&TPanelModel::EditRovZ, &TSurfaceTexts::EditRovZ},
    {&TPanelModel::EditSegm, &TSurfaceTexts::EditSegm},
    {&TPanelModel::EditBoundR1, &TSurfaceTexts::EditBoundR1},
    {&TPanelModel::EditBoundR2, &TSurfaceTexts::EditBoundR2},
    {&TPanelModel::EditBoundS1, &TSurfaceTexts::EditBoundS1},
    {&TPanelModel::EditBoundS2, &TSurfaceTexts::EditBoundS2},
}};
