// The scene commands of the desktop program: open and save a scene file, the scenes opened
// last, copy the penumbrix-render command line that draws what is shown, and the gallery of
// scenes that comes with the program. Opening a scene fills the control panel's boxes and
// colours and draws it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "run/scene.h"

class QAction;
class QMenu;
class TControl_Panel;

class TSceneMenu : public QObject {
  Q_OBJECT
 public:
  // Returns the file to open or to save to, or an empty text when the user cancels.
  using FileChooser = std::function<QString()>;
  using ErrorPresenter = std::function<void(const QString& text)>;
  // Read the client size and the antialiasing from the program into a scene, and give a
  // scene's to the program. Until they are set, the menu keeps those of the last scene opened.
  using PictureReader = std::function<void(TScene& scene)>;
  using PictureApplier = std::function<void(const TScene& scene)>;

  // The most scenes the recent list holds.
  static constexpr int kMaxRecentScenes = 8;

  explicit TSceneMenu(TControl_Panel& panel);

  QAction* openAction;         // Ctrl+O
  QAction* saveAction;         // Ctrl+Shift+S
  QAction* copyCommandAction;  // Copy as Command
  QMenu* recentMenu;           // the scenes opened or saved last, the latest first

  void SetOpenFileChooser(FileChooser chooser) { chooseOpenFile_ = std::move(chooser); }
  void SetSaveFileChooser(FileChooser chooser) { chooseSaveFile_ = std::move(chooser); }
  void SetErrorPresenter(ErrorPresenter presenter) { presentError_ = std::move(presenter); }
  void SetPictureAccess(PictureReader reader, PictureApplier applier);
  // The file Copy as Command writes a scene's animation to; penumbrix.mp4 until it is set.
  void SetAnimationOutput(std::function<std::string()> name) { animationOutput_ = std::move(name); }

  // Reads the scene, applies it and draws it; false, with the panel as it was, when the file is
  // no scene (the error is shown). The scene, also one of the gallery, joins the recent list and
  // names the view window.
  bool OpenScene(const QString& fileName);
  // Writes what is shown as a scene; false when it was not written (the error is shown). The
  // scene joins the recent list and names the view window, without a mark.
  bool SaveScene(const QString& fileName);
  void OpenSceneFromChooser();
  void SaveSceneFromChooser();
  // Puts the command line that draws what is shown, writing penumbrix.png (or the animation's
  // file, when something moves), on the clipboard; a box marked as no value of its kind gives
  // the value Start reads it as.
  void CopyAsCommand();

  // The scene of the panel's boxes and colours and of the program's size and antialiasing.
  TScene CurrentScene() const;
  // Fills the boxes and colours, gives the size and antialiasing to the program and recomputes
  // the top limit, as leaving a limit's box would.
  void ApplyScene(const TScene& scene);

  // Marks the view window's title while what is shown differs from the scene it names; every
  // change that the panel tells of calls it, and so does one it does not tell of, such as undo.
  void MarkUnsavedChanges();

  QStringList RecentScenes() const;
  // One entry for each scene file in the folder, by file name; a disabled entry when it has none.
  void FillGallery(QMenu& gallery, const QString& folder);

 signals:
  // What is shown may have changed: a key typed into a box, a click, the end of a run.
  void SceneTouched();

 private:
  void Remember(const QString& fileName);
  void Forget(const QString& fileName);
  void StoreRecent(const QStringList& files);
  void RebuildRecentMenu();
  // From now on the view window's title names the file's scene, marked while what is shown
  // differs from it.
  void NameScene(const QString& fileName);
  void WatchForChanges();
  bool HasUnsavedChanges() const;

  TControl_Panel& panel_;
  TScene picture_;  // the size and antialiasing while no reader is set
  FileChooser chooseOpenFile_;
  FileChooser chooseSaveFile_;
  ErrorPresenter presentError_;
  PictureReader readPicture_;
  PictureApplier applyPicture_;
  std::function<std::string()> animationOutput_ = [] { return std::string("penumbrix.mp4"); };
  std::optional<TScene> named_;  // as it was opened or saved last; none before
};

// The menu entry of a scene file: "klein-bottle.toml" is "Klein bottle".
QString SceneLabel(const QString& fileName);

// The gallery that comes with the program: share/penumbrix/scenes beside the folder of the
// program where it is installed, else the scenes/ folder of the source tree it was built from;
// an empty text when neither exists.
QString GalleryFolder();

// Adds Open Scene, Save Scene, Recent Scenes and Copy as Command to the file menu and the
// gallery's scenes to the gallery menu; the shortcuts work in the control panel too. The menu
// object belongs to the panel.
TSceneMenu* AddSceneActions(TControl_Panel& panel, QMenu& fileMenu, QMenu& galleryMenu);
