/*
 * Opens and saves scene files, copies the shown scene as a command line, and keeps the recent
 * list, the gallery entries and the unsaved mark in the view window's title. The panel holds the
 * scene: CurrentScene reads it from there together with size and antialiasing from the picture
 * reader, and ApplyScene writes one back the same way. Opening and saving both end in Remember and
 * NameScene, whose snapshot later changes are compared with. Choosers, error display and picture
 * access are replaceable functions, so the commands do not depend on real dialogs.
 */
#include "scene_menu.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

#include "control_panel.h"
#include "run/box_reading.h"
#include "run/plotter.h"
#include "view_window.h"

namespace {

const QString kRecentKey = QStringLiteral("scenes/recent");
// Serves the suggested name, the suffix added on saving and the gallery's search; kSceneFilter
// spells the suffix out for itself, so a change has to be made in both.
const QString kSceneSuffix = QStringLiteral("toml");
const QString kSceneFilter = QStringLiteral("Scenes (*.toml);;All files (*)");
// The picture file the copied command line writes.
const char* const kCommandPicture = "penumbrix.png";

// The scene reader and writer take plain bytes, so the name is encoded the way Qt encodes file
// names for the system.
std::string FileBytes(const QString& fileName) {
  return QFile::encodeName(fileName).toStdString();
}

// "torus[*] — Penumbrix": the scene's file name without its suffix, with the place where the
// window shows its mark of unsaved changes; a "[*]" of the name itself stays as it is.
QString SceneWindowTitle(const QString& fileName) {
  QString name = QFileInfo(fileName).completeBaseName();
  // Qt shows a doubled placeholder as a literal "[*]", which leaves the one appended below as the
  // only place for the mark.
  name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  return name + QStringLiteral("[*] \u2014 Penumbrix");
}

}  // namespace

TSceneMenu::TSceneMenu(TControl_Panel& panel)
    : QObject(&panel),
      openAction(new QAction(QStringLiteral("Open Scene..."), this)),
      saveAction(new QAction(QStringLiteral("Save Scene..."), this)),
      copyCommandAction(new QAction(QStringLiteral("Copy as Command"), this)),
      recentMenu(new QMenu(QStringLiteral("Recent Scenes"), &panel)),
      panel_(panel),
      chooseOpenFile_([this] {
        return QFileDialog::getOpenFileName(&panel_, QStringLiteral("Open Scene"), QString(),
                                            kSceneFilter);
      }),
      chooseSaveFile_([this] {
        return QFileDialog::getSaveFileName(&panel_, QStringLiteral("Save Scene"),
                                            QStringLiteral("scene.") + kSceneSuffix, kSceneFilter);
      }),
      presentError_([this](const QString& text) {
        QMessageBox::critical(&panel_, QStringLiteral("Error"), text);
      }),
      readPicture_([this](TScene& scene) {
        // Only these three fields are taken from the stored picture; the rest of the scene has
        // just come from the panel and must not be overwritten.
        scene.ClientWidth = picture_.ClientWidth;
        scene.ClientHeight = picture_.ClientHeight;
        scene.Antialias = picture_.Antialias;
      }),
      applyPicture_([this](const TScene& scene) { picture_ = scene; }) {
  openAction->setObjectName(QStringLiteral("OpenSceneAction"));
  openAction->setShortcut(QKeySequence::Open);
  saveAction->setObjectName(QStringLiteral("SaveSceneAction"));
  saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  copyCommandAction->setObjectName(QStringLiteral("CopyCommandAction"));
  recentMenu->setObjectName(QStringLiteral("RecentScenesMenu"));
  connect(openAction, &QAction::triggered, this, &TSceneMenu::OpenSceneFromChooser);
  connect(saveAction, &QAction::triggered, this, &TSceneMenu::SaveSceneFromChooser);
  connect(copyCommandAction, &QAction::triggered, this, &TSceneMenu::CopyAsCommand);
  RebuildRecentMenu();
  WatchForChanges();
}

// Whatever the user changes in the scene passes through one of these; a change of the picture's
// size or its settings through the run that draws it again.
void TSceneMenu::WatchForChanges() {
  // textChanged also fires when code sets a text, so ApplyScene passes through here as well, with
  // the scene only partly filled in.
  for (const TEditBoxInfo& box : kEditBoxes) {
    connect(panel_.EditBox(box.field), &QLineEdit::textChanged, this,
            &TSceneMenu::MarkUnsavedChanges);
  }
  connect(panel_.definitionsBox, &QPlainTextEdit::textChanged, this,
          &TSceneMenu::MarkUnsavedChanges);
  connect(panel_.surfaceNameBox, &QPlainTextEdit::textChanged, this,
          &TSceneMenu::MarkUnsavedChanges);
  connect(panel_.surfacesList, &QListWidget::itemChanged, this, &TSceneMenu::MarkUnsavedChanges);
  connect(panel_.swapSidesBox, &QCheckBox::toggled, this, &TSceneMenu::MarkUnsavedChanges);
  // Connected after the panel's own handlers, so these see what the click has changed.
  for (QPushButton* button :
       {panel_.rightColorButton, panel_.wrongColorButton, panel_.addSurfaceButton,
        panel_.duplicateSurfaceButton, panel_.removeSurfaceButton}) {
    connect(button, &QPushButton::clicked, this, &TSceneMenu::MarkUnsavedChanges);
  }
  connect(&panel_, &TControl_Panel::RunEnded, this, &TSceneMenu::MarkUnsavedChanges);
}

void TSceneMenu::NameScene(const QString& fileName) {
  // The snapshot is read back from the panel rather than taken from the file, so whatever the
  // boxes make of a loaded value does not count as a change by the user.
  named_ = CurrentScene();
  TViewWindow& view = panel_.ViewWindow();
  view.setWindowTitle(SceneWindowTitle(fileName));
  view.setWindowModified(false);
}

// Before a scene has been named there is nothing to compare with, so no mark is set, but
// SceneTouched is still sent. The comparison is made afresh at each call, so typing a value back
// to what it was clears the mark again.
void TSceneMenu::MarkUnsavedChanges() {
  if (named_) panel_.ViewWindow().setWindowModified(HasUnsavedChanges());
  emit SceneTouched();
}

// The top limit follows from the other limits and the size, which are compared.
bool TSceneMenu::HasUnsavedChanges() const {
  // Needs named_ to hold a scene, which MarkUnsavedChanges checks before calling.
  TScene shown = CurrentScene();
  shown.Panel.EditY2 = named_->Panel.EditY2;
  return !(shown == *named_);
}

// Replaces both sides together, after which picture_ is out of use. Neither function may be empty,
// as CurrentScene and ApplyScene call them without a check.
void TSceneMenu::SetPictureAccess(PictureReader reader, PictureApplier applier) {
  readPicture_ = std::move(reader);
  applyPicture_ = std::move(applier);
}

bool TSceneMenu::OpenScene(const QString& fileName) {
  // Loaded in full before the panel is touched, so a file that fails leaves the boxes as they
  // were.
  const TSceneResult loaded = LoadScene(FileBytes(fileName));
  if (!loaded.Scene) {
    // A file that can no longer be read leaves the list; one that reads wrong stays to be mended.
    if (!QFileInfo::exists(fileName)) Forget(fileName);
    presentError_(QString::fromStdString(loaded.Error));
    return false;
  }
  ApplyScene(*loaded.Scene);
  Remember(fileName);
  // Comes after ApplyScene, whose box changes were still compared with the scene named before; the
  // new snapshot and title clear any mark they set.
  NameScene(fileName);
  panel_.Plocha();
  return true;
}

bool TSceneMenu::SaveScene(const QString& fileName) {
  // The leading :: picks the free function that writes the file; without it the name would find
  // this method. A returned value is the error text.
  if (const auto error = ::SaveScene(FileBytes(fileName), CurrentScene())) {
    presentError_(QString::fromStdString(*error));
    return false;
  }
  Remember(fileName);
  NameScene(fileName);
  return true;
}

void TSceneMenu::OpenSceneFromChooser() {
  const QString fileName = chooseOpenFile_();
  if (!fileName.isEmpty()) OpenScene(fileName);
}

void TSceneMenu::SaveSceneFromChooser() {
  QString fileName = chooseSaveFile_();
  if (fileName.isEmpty()) return;
  // "torus" becomes "torus.toml", while "torus.txt" keeps the suffix that was typed.
  if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".") + kSceneSuffix;
  SaveScene(fileName);
}

// A box marked as no value goes as the value Start reads it as, which the command line takes.
void TSceneMenu::CopyAsCommand() {
  TScene scene = CurrentScene();
  scene.Panel = PanelAsRead(std::move(scene.Panel));
  const std::string output =
      scene.Animation.Moving.empty() ? std::string(kCommandPicture) : animationOutput_();
  const std::string line = SceneToCommandLine(scene) + " -o " + output;
  QGuiApplication::clipboard()->setText(QString::fromStdString(line));
}

TScene TSceneMenu::CurrentScene() const {
  TScene scene = panel_.SceneToDraw();
  // Runs second, so its size and antialiasing replace those the panel put in the scene.
  readPicture_(scene);
  return scene;
}

void TSceneMenu::ApplyScene(const TScene& scene) {
  // First, so that the boxes are marked as they read the scene's definitions.
  panel_.SetDefinitions(QString::fromStdString(scene.Panel.Definitions));
  for (const TEditBoxInfo& box : kEditBoxes) {
    QLineEdit* edit = panel_.EditBox(box.field);
    edit->setText(QString::fromStdString(scene.Panel.*box.field));
    // Shows the start of a text too long for its box; setText leaves the cursor at the end.
    edit->setCursorPosition(0);
  }
  panel_.SetColors(scene.RightColor, scene.WrongColor, scene.FloorColors);
  panel_.KeepAnnotations(scene);
  panel_.SetOtherSurfaces(scene.Panel);
  // The size has to be in place before SetY2, since the top limit follows from it and from the
  // limits filled in above.
  applyPicture_(scene);
  panel_.SetY2();
}

QStringList TSceneMenu::RecentScenes() const {
  return QSettings().value(kRecentKey).toStringList();
}

void TSceneMenu::Remember(const QString& fileName) {
  // The absolute path makes a file opened by a relative name and by its full one the same entry;
  // Forget looks it up in the same form.
  const QString path = QFileInfo(fileName).absoluteFilePath();
  QStringList files = RecentScenes();
  // Taken out before it is put in front, so a scene opened again moves up instead of being listed
  // twice. With eight other scenes in the list, a new one makes nine and the cut to
  // kMaxRecentScenes drops the oldest.
  files.removeAll(path);
  files.prepend(path);
  StoreRecent(files.mid(0, kMaxRecentScenes));
}

void TSceneMenu::Forget(const QString& fileName) {
  QStringList files = RecentScenes();
  files.removeAll(QFileInfo(fileName).absoluteFilePath());
  StoreRecent(files);
}

void TSceneMenu::StoreRecent(const QStringList& files) {
  QSettings().setValue(kRecentKey, files);
  // Has to follow the write, because the rebuild reads the list back from the settings.
  RebuildRecentMenu();
}

void TSceneMenu::RebuildRecentMenu() {
  // The entry that opened a scene may be the one being replaced, so it goes once it has returned.
  for (QAction* entry : recentMenu->actions()) {
    recentMenu->removeAction(entry);
    // The entry's lambda owns the path that OpenScene holds by reference and still uses after
    // Remember has come through here, so deleting the entry at once would leave that reference
    // dangling.
    entry->deleteLater();
  }
  const QStringList files = RecentScenes();
  for (int i = 0; i < files.size(); ++i) {
    const QString& file = files[i];
    // The number doubles as the entry's access key, and the limit of eight keeps it to one digit.
    // The file name is filled in last, so a "%1" inside it is not taken for a place to fill.
    QAction* entry =
        recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(file).fileName()),
                              this, [this, file] { OpenScene(file); });
    entry->setToolTip(QDir::toNativeSeparators(file));
  }
  recentMenu->setEnabled(!files.isEmpty());
}

void TSceneMenu::FillGallery(QMenu& gallery, const QString& folder) {
  const QStringList files =
      QDir(folder).entryList({QStringLiteral("*.") + kSceneSuffix}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    // entryList gives bare names, so the folder is joined on again; the lambda keeps its own copy
    // of the path for as long as the entry lives.
    const QString path = QDir(folder).filePath(file);
    gallery.addAction(SceneLabel(file), this, [this, path] { OpenScene(path); });
  }
  if (files.isEmpty()) gallery.addAction(QStringLiteral("(no scenes found)"))->setEnabled(false);
}

QString SceneLabel(const QString& fileName) {
  QString label =
      QFileInfo(fileName).completeBaseName().replace(QLatin1Char('-'), QLatin1Char(' '));
  // A file named just ".toml" has an empty base name, and there would be no first letter to write
  // to.
  if (!label.isEmpty()) label[0] = label[0].toUpper();
  return label;
}

QString GalleryFolder() {
  const QStringList candidates = {
      QCoreApplication::applicationDirPath() + QStringLiteral("/../share/penumbrix/scenes"),
      QStringLiteral(PENUMBRIX_SOURCE_SCENES)};
  for (const QString& folder : candidates) {
    // The first folder that exists wins, even if it holds no scenes; canonicalPath removes the
    // ".." from the installed one.
    if (QFileInfo(folder).isDir()) return QDir(folder).canonicalPath();
  }
  return {};
}

TSceneMenu* AddSceneActions(TControl_Panel& panel, QMenu& fileMenu, QMenu& galleryMenu) {
  TSceneMenu* menu = new TSceneMenu(panel);
  fileMenu.addAction(menu->openAction);
  fileMenu.addMenu(menu->recentMenu);
  fileMenu.addAction(menu->saveAction);
  fileMenu.addAction(menu->copyCommandAction);
  panel.addActions({menu->openAction, menu->saveAction, menu->copyCommandAction});
  // The folder is read at this moment and not watched, so scene files added to it afterwards bring
  // no new entries.
  menu->FillGallery(galleryMenu, GalleryFolder());
  return menu;
}
