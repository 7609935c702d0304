// The view window's right-click menu beyond the picture and the view: the mesh export, the
// painting modes and the parameter lines, the scene commands with the gallery, and the antialias
// setting.
#pragma once

class TControl_Panel;
class TSceneMenu;

// Adds the commands to the view window's menu, each with its shortcut in both windows. Returns
// the scene commands, which belong to the panel.
TSceneMenu* InstallProgramMenus(TControl_Panel& panel);
