// Colouring by a value in the view window's menu: the submenus "Colour by" (None, the point's
// x, y, z, the parameters r, s, or a formula) and "Colour map", the entry "Colour both sides" and
// "Colour bars", for the surface selected in the control panel's list.
#pragma once

class QMenu;
class TControl_Panel;

// Adds them to the menu; each time the menu opens, their checks show the selected surface's
// choice. Choosing "Formula..." asks for the formula, with the present one to edit.
void AddColourByMenus(QMenu& menu, TControl_Panel& panel);
