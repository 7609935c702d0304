// The painting's modes in the view window's menu: which quad a pixel shows (Depth) and how the
// brightness is found (Shading).
#pragma once

#include <functional>

#include "render/paint_mode.h"

class QMenu;

// The two submenus, which the menu owns.
struct TPaintModeMenus {
  QMenu* depth = nullptr;
  QMenu* shading = nullptr;
};

// Adds the submenus "Depth" (Painter's order, Exact) and "Shading" (Flat, Smooth), each with one
// entry checked at a time, the current mode's checked to begin with; choosing an entry calls
// choose with the current mode changed in that entry's part.
TPaintModeMenus AddPaintModeMenus(QMenu& menu, std::function<TPaintMode()> current,
                                  std::function<void(TPaintMode)> choose);

// Checks the entries of the mode, as when a scene gives it.
void CheckPaintModeEntries(const TPaintModeMenus& menus, TPaintMode mode);
