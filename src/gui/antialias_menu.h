// The antialias setting of the view window's menu: how many times finer the picture is drawn
// before its blocks are averaged down, for smooth edges.
#pragma once

#include <cstdint>
#include <functional>

class QMenu;

// Adds the submenu "Antialias" to the menu, with one checkable entry for each factor, "1x" to
// "4x", only one checked at a time and `current` checked to begin with; choosing an entry calls
// choose with its factor. Returns the submenu, which the menu owns.
QMenu* AddAntialiasMenu(QMenu& menu, int32_t current, std::function<void(int32_t)> choose);

// Checks the submenu's entry of the factor, as when it is given back.
void CheckAntialiasEntry(QMenu& submenu, int32_t factor);
