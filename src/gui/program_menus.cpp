#include "program_menus.h"

#include <QMenu>

#include "antialias_menu.h"
#include "control_panel.h"
#include "mesh_menu.h"
#include "picture_size_follower.h"
#include "run/scene.h"
#include "scene_menu.h"
#include "view_window.h"

namespace {

// A scene carries the picture's size and antialiasing: they are read from the view window and
// given back to it, which draws again at the new size once it has settled.
void ConnectPictureSettings(TControl_Panel& panel, TSceneMenu& scenes) {
  scenes.SetPictureAccess(
      [&panel](TScene& scene) {
        const QSize area = panel.ViewWindow().CanvasAreaSize();
        scene.ClientWidth = area.width();
        scene.ClientHeight = area.height();
        scene.Antialias = panel.PictureSize().Antialias();
      },
      [&panel](const TScene& scene) {
        panel.ViewWindow().ResizeCanvasArea(QSize(scene.ClientWidth, scene.ClientHeight));
        panel.PictureSize().SetAntialias(scene.Antialias);
      });
}

}  // namespace

TSceneMenu* InstallProgramMenus(TControl_Panel& panel) {
  QMenu& menu = *panel.ViewWindow().viewMenu;
  menu.addSeparator();
  AddMeshExportAction(menu, panel.Plotter(), [&panel] { return panel.ReadPanel(); });
  menu.addSeparator();
  QMenu* gallery = new QMenu(QStringLiteral("Gallery"), &menu);
  gallery->setObjectName(QStringLiteral("GalleryMenu"));
  TSceneMenu* scenes = AddSceneActions(panel, menu, *gallery);
  menu.addMenu(gallery);
  ConnectPictureSettings(panel, *scenes);
  menu.addSeparator();
  QMenu* antialias =
      AddAntialiasMenu(menu, panel.PictureSize().Antialias(),
                       [&panel](int32_t factor) { panel.PictureSize().SetAntialias(factor); });
  // A scene's factor, or one given back, is checked as one chosen.
  QObject::connect(&panel.PictureSize(), &TPictureSizeFollower::AntialiasChanged, antialias,
                   [antialias](int32_t factor) { CheckAntialiasEntry(*antialias, factor); });
  return scenes;
}
