// The view window's right-click menu beyond the picture and the view: the mesh export, the
// painting modes and the parameter lines, the scene commands with the gallery, the antialias
// setting, and undo and redo of the scene.
#pragma once

#include "mesh_menu.h"

class TControl_Panel;
class TSceneMenu;

// Adds the commands to the view window's menu, each with its shortcut in both windows. Returns
// the scene commands, which belong to the panel (as does the scene's history). The mesh export asks
// and tells through the hooks given (the file dialog and the error box where they are left empty).
TSceneMenu* InstallProgramMenus(TControl_Panel& panel, TMeshMenuHooks meshHooks = {});
