#include "scene_menu.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

#include "control_panel.h"
#include "run/plotter.h"

namespace {

const QString kRecentKey = QStringLiteral("scenes/recent");
const QString kSceneSuffix = QStringLiteral("toml");
const QString kSceneFilter = QStringLiteral("Scenes (*.toml);;All files (*)");
// The picture file the copied command line writes.
const char* const kCommandPicture = "penumbrix.png";

std::string FileBytes(const QString& fileName) {
  return QFile::encodeName(fileName).toStdString();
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
}

void TSceneMenu::SetPictureAccess(PictureReader reader, PictureApplier applier) {
  readPicture_ = std::move(reader);
  applyPicture_ = std::move(applier);
}

bool TSceneMenu::OpenScene(const QString& fileName, bool remember) {
  const TSceneResult loaded = LoadScene(FileBytes(fileName));
  if (!loaded.Scene) {
    // A file that can no longer be read leaves the list; one that reads wrong stays to be mended.
    if (!QFileInfo::exists(fileName)) Forget(fileName);
    presentError_(QString::fromStdString(loaded.Error));
    return false;
  }
  ApplyScene(*loaded.Scene);
  if (remember) Remember(fileName);
  panel_.Plocha();
  return true;
}

bool TSceneMenu::SaveScene(const QString& fileName) {
  if (const auto error = ::SaveScene(FileBytes(fileName), CurrentScene())) {
    presentError_(QString::fromStdString(*error));
    return false;
  }
  Remember(fileName);
  return true;
}

void TSceneMenu::OpenSceneFromChooser() {
  const QString fileName = chooseOpenFile_();
  if (!fileName.isEmpty()) OpenScene(fileName);
}

void TSceneMenu::SaveSceneFromChooser() {
  QString fileName = chooseSaveFile_();
  if (fileName.isEmpty()) return;
  if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".") + kSceneSuffix;
  SaveScene(fileName);
}

void TSceneMenu::CopyAsCommand() {
  const std::string line =
      SceneToCommandLine(CurrentScene()) + " -o " + std::string(kCommandPicture);
  QGuiApplication::clipboard()->setText(QString::fromStdString(line));
}

TScene TSceneMenu::CurrentScene() const {
  TScene scene = panel_.SceneToDraw();
  readPicture_(scene);
  return scene;
}

void TSceneMenu::ApplyScene(const TScene& scene) {
  // First, so that the boxes are marked as they read the scene's definitions.
  panel_.SetDefinitions(QString::fromStdString(scene.Panel.Definitions));
  for (const TEditBoxInfo& box : kEditBoxes) {
    QLineEdit* edit = panel_.EditBox(box.field);
    edit->setText(QString::fromStdString(scene.Panel.*box.field));
    edit->setCursorPosition(0);
  }
  panel_.SetColors(scene.RightColor, scene.WrongColor, scene.FloorColors);
  panel_.SetOtherSurfaces(scene.Panel);
  applyPicture_(scene);
  panel_.SetY2();
}

QStringList TSceneMenu::RecentScenes() const {
  return QSettings().value(kRecentKey).toStringList();
}

void TSceneMenu::Remember(const QString& fileName) {
  const QString path = QFileInfo(fileName).absoluteFilePath();
  QStringList files = RecentScenes();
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
  RebuildRecentMenu();
}

void TSceneMenu::RebuildRecentMenu() {
  // The entry that opened a scene may be the one being replaced, so it goes once it has returned.
  for (QAction* entry : recentMenu->actions()) {
    recentMenu->removeAction(entry);
    entry->deleteLater();
  }
  const QStringList files = RecentScenes();
  for (int i = 0; i < files.size(); ++i) {
    const QString& file = files[i];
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
    const QString path = QDir(folder).filePath(file);
    gallery.addAction(SceneLabel(file), this, [this, path] { OpenScene(path, false); });
  }
  if (files.isEmpty()) gallery.addAction(QStringLiteral("(no scenes found)"))->setEnabled(false);
}

QString SceneLabel(const QString& fileName) {
  QString label =
      QFileInfo(fileName).completeBaseName().replace(QLatin1Char('-'), QLatin1Char(' '));
  if (!label.isEmpty()) label[0] = label[0].toUpper();
  return label;
}

QString GalleryFolder() {
  const QStringList candidates = {
      QCoreApplication::applicationDirPath() + QStringLiteral("/../share/penumbrix/scenes"),
      QStringLiteral(PENUMBRIX_SOURCE_SCENES)};
  for (const QString& folder : candidates) {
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
  menu->FillGallery(galleryMenu, GalleryFolder());
  return menu;
}
