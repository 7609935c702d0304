// The command that exports the sampled surface as a mesh file, for the view window's menu.
#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

#include "run/panel_model.h"

class QAction;
class QMenu;
class TPlotter;

// What the command asks the user and shows; each left empty takes the file dialog (OBJ, STL and
// PLY) or the error box, over the menu's parent widget.
struct TMeshMenuHooks {
  std::function<QString()> chooseFile;  // the file to write, or empty when the user cancels
  std::function<void(const QString& text)> presentError;
};

// The key of the mesh export, Ctrl+E.
QKeySequence ExportMeshKey();

// Adds "Export Mesh..." (Ctrl+E) to the menu. It samples the surface of the texts panelTexts
// gives, as Start would but without painting, and writes the grid's triangles to the file
// chosen, in the format its suffix names (.obj, .stl or .ply, case ignored); a name without a
// suffix gets ".obj", another suffix gets an OBJ file. A formula error is shown with the run's
// text, a file that cannot be written with the system's reason. Nothing happens while a run is
// in progress. The plotter's quads then hold the sampled grid, as after Fit.
QAction* AddMeshExportAction(QMenu& menu, TPlotter& plotter,
                             std::function<TPanelModel()> panelTexts, TMeshMenuHooks hooks = {});
