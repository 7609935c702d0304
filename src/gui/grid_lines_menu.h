// The parameter lines of the view window's menu: the lines of constant r and of constant s drawn
// over the surface through every N-th row and column of its grid.
#pragma once

#include <cstdint>
#include <functional>

class QMenu;

// Adds the submenu "Parameter lines" to the menu, with the entries Off, Every segment and Every
// 2, 5, 10 and 20 segments, only one checked at a time and the spacing `current` checked to
// begin with. Choosing an entry calls choose with its spacing, 0 for Off, and checks the entry of
// the spacing it returns: the one in use, which is another where the choice could not be had.
// Returns the submenu, which the menu owns.
QMenu* AddGridLinesMenu(QMenu& menu, int32_t current, std::function<int32_t(int32_t)> choose);

// Checks the submenu's entry of the spacing, as when a scene gives it; a spacing that has no
// entry leaves none checked.
void CheckGridLinesEntry(QMenu& submenu, int32_t every);
