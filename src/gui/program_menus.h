// The view window's right-click menu beyond the picture and the view: the mesh export, the
// painting modes and the parameter lines, the scene commands with the gallery, and the antialias
// setting.
#pragma once

#include "mesh_menu.h"

class TControl_Panel;
class TSceneMenu;

// Adds the commands to the view window's menu, each with its shortcut in both windows. Returns
// the scene commands, which belong to the panel. The mesh export asks and tells through the
// hooks given (the file dialog and the error box where they are left empty).
TSceneMenu* InstallProgramMenus(TControl_Panel& panel, TMeshMenuHooks meshHooks = {});
