// Axes and text in the view window's menu: the submenu "Axes" (Off, Box, Cross) and the entry
// "Title and Axis Names...", whose dialog edits the title and the names of x, y and z.
#pragma once

class QMenu;
class TControl_Panel;

// Adds them to the menu; each time the submenu opens, its check shows the axes in use. A choice
// or an accepted dialog goes to the control panel, which draws a picture on show again.
void AddAxesMenus(QMenu& menu, TControl_Panel& panel);
