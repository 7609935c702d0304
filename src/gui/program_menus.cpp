#include "program_menus.h"

#include <QAction>
#include <QMenu>

#include <memory>

#include "animate_dialog.h"
#include "antialias_menu.h"
#include "axes_menu.h"
#include "colour_by_menu.h"
#include "control_panel.h"
#include "grid_lines_menu.h"
#include "help_dialog.h"
#include "mesh_menu.h"
#include "paint_mode_menu.h"
#include "picture_size_follower.h"
#include "run/plotter.h"
#include "run/scene.h"
#include "scene_history.h"
#include "scene_menu.h"
#include "view_window.h"

namespace {

// The painting's mode for the next run; a picture on show is drawn again in it. Memory that
// cannot be had keeps the mode in use, and says so.
bool UsePaintMode(TControl_Panel& panel, TPaintMode mode) {
  if (const auto error = panel.Plotter().SetPaintMode(mode)) {
    panel.ViewWindow().ShowStatus(QString::fromStdString(*error));
    return false;
  }
  if (panel.Plotter().QuadCount > 0) panel.Plocha();
  return true;
}

// The parameter lines for the next run, their colour kept; a picture on show is drawn again with
// them. Memory that cannot be had keeps the lines in use, and says so. Returns the spacing in use.
int32_t UseGridLines(TControl_Panel& panel, int32_t every) {
  TGridLines lines = panel.Plotter().GridLines();
  lines.every = every;
  if (const auto error = panel.Plotter().SetGridLines(lines)) {
    panel.ViewWindow().ShowStatus(QString::fromStdString(*error));
    return panel.Plotter().GridLines().every;
  }
  if (panel.Plotter().QuadCount > 0) panel.Plocha();
  return every;
}

// A scene carries the picture's size, antialiasing, painting mode and parameter lines: they are
// read from the view window and given back to it, which draws again at the new size once it has
// settled. Its animation is the Animate dialog's.
void ConnectPictureSettings(TControl_Panel& panel, TSceneMenu& scenes,
                            const TPaintModeMenus& paintMenus, QMenu& gridLinesMenu,
                            TAnimateDialog& animate) {
  scenes.SetPictureAccess(
      [&panel, &animate](TScene& scene) {
        const QSize area = panel.ViewWindow().CanvasAreaSize();
        scene.ClientWidth = area.width();
        scene.ClientHeight = area.height();
        scene.Antialias = panel.PictureSize().Antialias();
        scene.Paint = panel.Plotter().PaintMode();
        scene.GridLines = panel.Plotter().GridLines();
        scene.ColourBars = panel.ColourBars();
        scene.Animation = animate.Animation();
      },
      [&panel, paintMenus, &gridLinesMenu, &animate](const TScene& scene) {
        animate.SetAnimation(scene.Animation);
        if (!panel.Plotter().SetPaintMode(scene.Paint))
          CheckPaintModeEntries(paintMenus, scene.Paint);
        if (!panel.Plotter().SetGridLines(scene.GridLines))
          CheckGridLinesEntry(gridLinesMenu, scene.GridLines.every);
        panel.SetColourBars(scene.ColourBars);
        panel.ViewWindow().ResizeCanvasArea(QSize(scene.ClientWidth, scene.ClientHeight));
        panel.PictureSize().SetAntialias(scene.Antialias);
      });
}

}  // namespace

TSceneMenu* InstallProgramMenus(TControl_Panel& panel, TMeshMenuHooks meshHooks) {
  QMenu& menu = *panel.ViewWindow().viewMenu;
  menu.addSeparator();
  // Ctrl+E works from the panel too, as the scene commands' keys do.
  panel.addAction(AddMeshExportAction(
      menu, panel.Plotter(), [&panel] { return panel.ReadPanel(); }, std::move(meshHooks)));
  menu.addSeparator();
  // A mode whose memory cannot be had leaves the entries of the mode in use checked.
  const auto shown = std::make_shared<TPaintModeMenus>();
  *shown = AddPaintModeMenus(
      menu, [&panel] { return panel.Plotter().PaintMode(); },
      [&panel, shown](TPaintMode mode) {
        if (!UsePaintMode(panel, mode)) CheckPaintModeEntries(*shown, panel.Plotter().PaintMode());
      });
  const TPaintModeMenus paintMenus = *shown;
  QMenu* gridLines =
      AddGridLinesMenu(menu, panel.Plotter().GridLines().every,
                       [&panel](int32_t every) { return UseGridLines(panel, every); });
  AddColourByMenus(menu, panel);
  AddAxesMenus(menu, panel);
  QAction* scenesSeparator = menu.addSeparator();
  QMenu* gallery = new QMenu(QStringLiteral("Gallery"), &menu);
  gallery->setObjectName(QStringLiteral("GalleryMenu"));
  TSceneMenu* scenes = AddSceneActions(panel, menu, *gallery);
  menu.addMenu(gallery);
  TAnimateDialog* animate =
      AddAnimateAction(panel, menu, scenesSeparator, [scenes] { return scenes->CurrentScene(); });
  // Copy as Command writes an animation into a file of the dialog's format.
  scenes->SetAnimationOutput([animate] { return AnimateFormat(animate->Format()).fileName; });
  ConnectPictureSettings(panel, *scenes, paintMenus, *gridLines, *animate);
  menu.addSeparator();
  QMenu* antialias =
      AddAntialiasMenu(menu, panel.PictureSize().Antialias(),
                       [&panel](int32_t factor) { panel.PictureSize().SetAntialias(factor); });
  // A scene's factor, or one given back, is checked as one chosen.
  QObject::connect(&panel.PictureSize(), &TPictureSizeFollower::AntialiasChanged, antialias,
                   [antialias](int32_t factor) { CheckAntialiasEntry(*antialias, factor); });
  InstallHelp(panel);
  // Last, so that it watches every command of the menu.
  InstallSceneHistory(panel, *scenes);
  return scenes;
}
