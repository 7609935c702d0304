// The scene commands: opening a scene fills the panel and draws it, saving writes what is shown,
// the recent list, Copy as Command and the gallery.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <sys/stat.h>

#include "control_panel.h"
#include "gui_test_support.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "scene_menu.h"
#include "view_window.h"

namespace {

// A small saddle with colours of its own; the top limit is not the one its limits give.
TScene SaddleScene() {
  // The result is dereferenced without a check, so this text must remain one that ParseScene
  // accepts.
  return *ParseScene(
              "x = 'r'\ny = 's'\nz = '(sqr(r)-sqr(s))/5'\n"
              "r1 = '-4'\nr2 = '4'\ns1 = '-4'\ns2 = '4'\nsegm = '20'\nx1 = '-10'\ny2 = '99'\n"
              "right-color = [224, 80, 80]\nwrong-color = [80, 170, 255]\nantialias = 2\n")
              .Scene;
}

// The scene's picture as the core draws it, with the top limit the panel computes.
std::unique_ptr<TPlotter> CoreRender(TScene& scene) {
  auto plotter = std::make_unique<TPlotter>();
  plotter->SetY2(scene.Panel, kClientWidth, kClientHeight);
  TQuietRunHost host;
  plotter->Plocha(scene, host);
  return plotter;
}

}  // namespace

class SceneMenuTests : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void actionsGoToTheMenusWithTheirShortcuts();
  void openingASceneFillsThePanelAndDrawsIt();
  void aBadSceneIsShownAndChangesNothing();
  void aSceneWithATextThatIsNoValueOpensWithTheBoxMarked();
  void aHostileSceneIsRefusedAndChangesNothing();
  void aTextWithALineBreakOpensAgainAsItWasSaved();
  void savingWritesWhatIsShown();
  void anOpenedScenesAxesAndTitleAreSavedAgain();
  void recentScenesKeepTheLatestEight();
  void copyAsCommandPutsTheCommandLineOnTheClipboard();
  void copyAsCommandOfAMarkedBoxDrawsWhatStartDraws();
  void theTitleNamesTheSceneAndMarksUnsavedChanges();
  void definitionsGoThroughOpenSaveAndCopyAsCommand();
  void galleryListsTheScenesOfItsFolder();

 private:
  QString WriteFile(const QString& name, const QByteArray& text) const;
  QString Text(std::string TPanelModel::*field) const { return panel_->EditBox(field)->text(); }

  // Shared by all tests and emptied only at the end, so files of one test are still there in the
  // next and names must not clash.
  QTemporaryDir folder_;
  std::unique_ptr<TControl_Panel> panel_;
  QMenu fileMenu_, galleryMenu_;
  // Not owned by the fixture; init() sets it anew together with the panel.
  TSceneMenu* menu_ = nullptr;
  QStringList errors_;
  QString chosenFile_;
};

void SceneMenuTests::initTestCase() {
  // The recent list goes to a settings file of the test's own.
  QVERIFY(folder_.isValid());
  QCoreApplication::setOrganizationName(QStringLiteral("PenumbrixTests"));
  // This path applies only to QSettings objects created later, so it is set before the first test
  // makes one.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.filePath("settings"));
}

void SceneMenuTests::init() {
  // Has to come before the scene menu is built, since a new TSceneMenu takes its recent list from
  // the settings.
  QSettings().clear();
  errors_.clear();
  chosenFile_.clear();
  fileMenu_.clear();
  galleryMenu_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  // Run errors come through the panel and file errors through the scene menu, so both need a
  // presenter for an empty errors_ to mean that neither complained.
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  menu_ = AddSceneActions(*panel_, fileMenu_, galleryMenu_);
  menu_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  menu_->SetOpenFileChooser([this] { return chosenFile_; });
  menu_->SetSaveFileChooser([this] { return chosenFile_; });
}

void SceneMenuTests::cleanup() {
  // The menus outlive the panel, so they are emptied while it still exists.
  fileMenu_.clear();
  galleryMenu_.clear();
  panel_.reset();
}

// An existing file is replaced. A failed open is not reported here but shows up when the test uses
// the path. The file is closed on return, so its text can be read at once.
QString SceneMenuTests::WriteFile(const QString& name, const QByteArray& text) const {
  const QString path = folder_.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text);
  return path;
}

void SceneMenuTests::actionsGoToTheMenusWithTheirShortcuts() {
  QCOMPARE(menu_->openAction->shortcut(), QKeySequence(QKeySequence::Open));
  QCOMPARE(menu_->saveAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
  const QList<QAction*> entries = fileMenu_.actions();
  QCOMPARE(entries.size(), 4);
  QCOMPARE(entries[0], menu_->openAction);
  // A submenu appears in the list as an action of its own, so the menu behind that action is
  // compared.
  QCOMPARE(entries[1]->menu(), menu_->recentMenu);
  QCOMPARE(entries[2], menu_->saveAction);
  QCOMPARE(entries[3], menu_->copyCommandAction);
  // The actions belong to the panel as well as to the menu, so that their shortcuts work in the
  // panel's window.
  QVERIFY(panel_->actions().contains(menu_->openAction));
  QVERIFY(panel_->actions().contains(menu_->saveAction));
  // The gallery of the source tree is found from the build tree.
  QVERIFY(!GalleryFolder().isEmpty());
  // A lower bound, so that scenes can be added to the gallery without touching this test.
  QVERIFY(galleryMenu_.actions().size() >= 12);
  QCOMPARE(galleryMenu_.actions().front()->text(), QStringLiteral("Boy surface"));
}

// Every box takes the scene's text, but the top limit, which follows from the others; the
// swatches and the run take its colours, and the picture is the core's.
void SceneMenuTests::openingASceneFillsThePanelAndDrawsIt() {
  TScene scene = SaddleScene();
  chosenFile_ = folder_.filePath("saddle.toml");
  // SaveScene returns the error if there is one, so nullopt means the file was written; it still
  // holds the top limit 99.
  QCOMPARE(SaveScene(chosenFile_.toStdString(), scene), std::nullopt);
  menu_->openAction->trigger();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));

  const std::unique_ptr<TPlotter> reference = CoreRender(scene);
  // CoreRender has replaced the 99 by now. The loop below therefore expects the computed limit in
  // the panel, not the one in the file.
  QVERIFY(scene.Panel.EditY2 != "99");
  for (const TEditBoxInfo& box : kEditBoxes) {
    QCOMPARE(Text(box.field), QString::fromStdString(scene.Panel.*box.field));
  }
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(scene.RightColor));
  QCOMPARE(panel_->wrongSwatch->Color(), ToQColor(scene.WrongColor));
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());
  QVERIFY(menu_->CurrentScene() == scene);
  QCOMPARE(menu_->RecentScenes(), QStringList{chosenFile_});
}

void SceneMenuTests::aBadSceneIsShownAndChangesNothing() {
  const TScene before = menu_->CurrentScene();
  const QString bad = WriteFile("bad.toml", "x = 'r'\nright-color = [1, 2]\n");
  QVERIFY(!menu_->OpenScene(bad));
  QCOMPARE(errors_, QStringList{QStringLiteral("scene '%1', line 2: key 'right-color' must be "
                                               "[red, green, blue], each a whole number from "
                                               "0 to 255")
                                    .arg(bad)});
  QVERIFY(menu_->CurrentScene() == before);
  // Nothing has been drawn on this new panel before, so a white canvas shows that the rejected
  // scene started no run.
  QVERIFY(CanvasIsWhite(panel_->Plotter().Draw3D));
  QVERIFY(menu_->RecentScenes().isEmpty());
}

// A box's text that its option would refuse opens as typing it would: in the box, marked red.
void SceneMenuTests::aSceneWithATextThatIsNoValueOpensWithTheBoxMarked() {
  const QString file = WriteFile("marked.toml", "alfa-view = 'abc'\nsegm = '20'\n");
  QVERIFY(menu_->OpenScene(file));
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  const QLineEdit* angle = panel_->EditBox(&TPanelModel::EditAlfaView);
  QCOMPARE(angle->text(), QStringLiteral("abc"));
  QVERIFY(!angle->styleSheet().isEmpty());
  QVERIFY(angle->toolTip().startsWith(QStringLiteral("Read as 0")));
  QVERIFY(panel_->EditBox(&TPanelModel::EditSegm)->styleSheet().isEmpty());
}

// Files that would hang, crash or mislead the program are refused as a whole, with their
// texts escaped in the message; the panel keeps what it had.
void SceneMenuTests::aHostileSceneIsRefusedAndChangesNothing() {
  const TScene before = menu_->CurrentScene();
  const QString fifo = folder_.filePath("fifo.toml");
  QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QByteArray deep = "x = 'r'\n";
  for (int i = 0; i < 100000; ++i) deep += "a.";
  const QString deepFile = WriteFile("deep.toml", deep + "a = 1\n");
  const QString escape = WriteFile("escape.toml", "\"\\u001b]0;owned\\u0007\" = 1\n");
  for (const QString& file : {fifo, deepFile, escape}) {
    QVERIFY(!menu_->OpenScene(file));
    QVERIFY(menu_->CurrentScene() == before);
  }
  QCOMPARE(errors_.size(), 3);
  QVERIFY2(errors_[0].contains(QStringLiteral("not a regular file")), qPrintable(errors_[0]));
  QVERIFY2(errors_[1].endsWith(QStringLiteral("line 2: keys, tables or arrays nested more than "
                                              "32 levels deep")),
           qPrintable(errors_[1]));
  QVERIFY2(errors_[2].endsWith(QStringLiteral("line 1: unknown key '\\x1b]0;owned\\x07'")),
           qPrintable(errors_[2]));
  QVERIFY(menu_->RecentScenes().isEmpty());
}

// A line feed pasted into a box is saved so that the scene opens again with the same text.
void SceneMenuTests::aTextWithALineBreakOpensAgainAsItWasSaved() {
  panel_->EditBox(&TPanelModel::EditBoundS2)->setText(QStringLiteral("6.28\n"));
  const TScene saved = menu_->CurrentScene();
  const QString file = folder_.filePath("pasted.toml");
  QVERIFY(menu_->SaveScene(file));
  panel_->EditBox(&TPanelModel::EditBoundS2)->setText(QStringLiteral("1"));
  QVERIFY(menu_->OpenScene(file));
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  QCOMPARE(Text(&TPanelModel::EditBoundS2), QStringLiteral("6.28\n"));
  QVERIFY(menu_->CurrentScene() == saved);
}

// A name without a suffix gets .toml; the file holds the boxes and colours as they are.
void SceneMenuTests::savingWritesWhatIsShown() {
  panel_->EditBox(&TPanelModel::EditRovZ)->setText(QStringLiteral("r*s'\""));
  panel_->SetColors(kDefaultRightColor, {1, 2, 3}, std::nullopt);
  chosenFile_ = folder_.filePath("mine");
  menu_->saveAction->trigger();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  const QString written = chosenFile_ + QStringLiteral(".toml");
  const TSceneResult loaded = LoadScene(written.toStdString());
  QVERIFY2(loaded.Scene, loaded.Error.c_str());
  QCOMPARE(loaded.Scene->Panel.EditRovZ, std::string("r*s'\""));
  QVERIFY(loaded.Scene->WrongColor == (TRGB{1, 2, 3}));
  QVERIFY(*loaded.Scene == menu_->CurrentScene());
  QCOMPARE(menu_->RecentScenes(), QStringList{written});

  QVERIFY(!menu_->SaveScene(folder_.filePath("no/such/folder.toml")));
  QCOMPARE(errors_.size(), 1);
  QVERIFY2(errors_[0].startsWith(QStringLiteral("cannot write '")), qPrintable(errors_[0]));
}

// What the panel has no control for is kept from the scene opened: saved again, the file holds
// its axes and title as they were.
void SceneMenuTests::anOpenedScenesAxesAndTitleAreSavedAgain() {
  const QString opened = folder_.filePath("annotated.toml");
  TScene scene;
  scene.Panel.EditSegm = std::string(1, '8');  // moved in: a short literal trips GCC 12
  scene.Annotations.axes = TAxesKind::Box;
  scene.Annotations.title = "Plocha se stínem";
  QVERIFY(!SaveScene(opened.toStdString(), scene));
  QVERIFY(menu_->OpenScene(opened));
  chosenFile_ = folder_.filePath("again.toml");
  menu_->saveAction->trigger();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  const TSceneResult saved = LoadScene(chosenFile_.toStdString());
  QVERIFY2(saved.Scene, saved.Error.c_str());
  QVERIFY(saved.Scene->Annotations == scene.Annotations);
}

// The latest first, each file once; an entry opens its file, and one whose file is gone leaves.
void SceneMenuTests::recentScenesKeepTheLatestEight() {
  QStringList files;
  // Nine files for eight places. As each is put in front, files ends as 8.toml down to 0.toml, and
  // 0.toml has dropped off the recent list.
  for (int i = 0; i < 9; ++i) {
    files.prepend(WriteFile(QStringLiteral("%1.toml").arg(i), "segm = '5'\n"));
    QVERIFY(menu_->OpenScene(files.front()));
  }
  // files[3] is 5.toml, already in the list, so it moves to the front instead of appearing twice:
  // 5, 8, 7, 6, 4, 3, 2, 1.
  QVERIFY(menu_->OpenScene(files[3]));
  QStringList expected = files.mid(0, TSceneMenu::kMaxRecentScenes);
  expected.move(3, 0);
  QCOMPARE(menu_->RecentScenes(), expected);
  QCOMPARE(menu_->recentMenu->actions().size(), TSceneMenu::kMaxRecentScenes);
  // The label is the position, marked as the access key, and the file name without its folder.
  QCOMPARE(menu_->recentMenu->actions()[1]->text(), QStringLiteral("&2 8.toml"));

  // The changed text shows that the entry reads the file again when it is triggered.
  WriteFile(QStringLiteral("8.toml"), "segm = '6'\n");
  menu_->recentMenu->actions()[1]->trigger();
  QCOMPARE(Text(&TPanelModel::EditSegm), QStringLiteral("6"));
  // expected[2] is 7.toml. Opening 8.toml has only swapped the first two entries, so 7.toml is
  // still at index 2 of the menu.
  QVERIFY(QFile::remove(expected[2]));
  menu_->recentMenu->actions()[2]->trigger();
  QCOMPARE(errors_.size(), 1);
  QVERIFY(!menu_->RecentScenes().contains(expected[2]));
  QCOMPARE(menu_->recentMenu->actions().size(), TSceneMenu::kMaxRecentScenes - 1);
  // A restarted program shows the same list.
  TSceneMenu again(*panel_);
  // The second menu object gets its list from the settings, so equality proves that the removal
  // was stored too.
  QCOMPARE(again.RecentScenes(), menu_->RecentScenes());
}

void SceneMenuTests::copyAsCommandPutsTheCommandLineOnTheClipboard() {
  TScene scene = SaddleScene();
  menu_->ApplyScene(scene);
  menu_->copyCommandAction->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QString::fromStdString(SceneToCommandLine(scene)) + QStringLiteral(" -o penumbrix.png"));
  // The comparison above would still hold if SceneToCommandLine left the value out, so the option
  // is also looked for by itself.
  QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("--antialias 2")));
}

// A box marked red goes as the value Start reads it as, so that penumbrix-render takes the
// command and draws the picture the view shows; the box keeps its text.
void SceneMenuTests::copyAsCommandOfAMarkedBoxDrawsWhatStartDraws() {
  TScene scene = SaddleScene();
  scene.Antialias = 1;  // as the panel draws without the view window's menu
  menu_->ApplyScene(scene);
  panel_->EditBox(&TPanelModel::EditAlfaView)->setText(QStringLiteral("abc"));
  panel_->EditBox(&TPanelModel::EditBetaLight)->setText(QStringLiteral("35 degrees"));
  panel_->startButton->click();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  menu_->copyCommandAction->trigger();
  const QString command = QGuiApplication::clipboard()->text();
  QVERIFY2(command.contains(QStringLiteral(" --alfa-view 0 ")) &&
               command.contains(QStringLiteral(" --beta-light 35 ")),
           qPrintable(command));
  QCOMPARE(Text(&TPanelModel::EditAlfaView), QStringLiteral("abc"));

  const QString render = QStringLiteral(PENUMBRIX_RENDER);
  QProcess shell;
  shell.setWorkingDirectory(folder_.path());
  shell.start(
      QStringLiteral("/bin/sh"),
      {QStringLiteral("-c"),
       QStringLiteral("PATH='%1':\"$PATH\" %2").arg(QFileInfo(render).absolutePath(), command)});
  QVERIFY(shell.waitForFinished(60000));
  QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
  const QImage drawn(folder_.filePath(QStringLiteral("penumbrix.png")));
  QCOMPARE(WholeCanvasDifference(drawn, panel_->Plotter().Draw3D), QString());
}

// Once a scene is opened or saved, the view window is named after its file and marked while
// what is shown differs from it; before, it is "Penumbrix" alone.
void SceneMenuTests::theTitleNamesTheSceneAndMarksUnsavedChanges() {
  TViewWindow& view = panel_->ViewWindow();
  const auto shownTitle = [&view] { return view.windowHandle()->title(); };
  panel_->EditBox(&TPanelModel::EditSegm)->setText(QStringLiteral("21"));
  QCOMPARE(view.windowTitle(), QStringLiteral("Penumbrix"));
  QVERIFY(!menu_->OpenScene(WriteFile("bad.toml", "segm = true\n")));
  QCOMPARE(view.windowTitle(), QStringLiteral("Penumbrix"));

  QVERIFY(menu_->OpenScene(WriteFile("torus.toml", "segm = 20\n")));
  view.show();
  QCOMPARE(view.windowTitle(), QStringLiteral("torus[*] \u2014 Penumbrix"));
  QCOMPARE(shownTitle(), QStringLiteral("torus \u2014 Penumbrix"));
  QVERIFY(!view.isWindowModified());

  // Each kind of change marks it; putting the text back takes the mark away again.
  QLineEdit* angle = panel_->EditBox(&TPanelModel::EditAlfaView);
  angle->setText(QStringLiteral("11"));
  QVERIFY(view.isWindowModified());
  QCOMPARE(shownTitle(), QStringLiteral("torus* \u2014 Penumbrix"));
  angle->setText(QStringLiteral("10"));
  QVERIFY(!view.isWindowModified());
  QColor chosen(1, 2, 3);
  panel_->SetColorChooser([&chosen](const QColor&) { return chosen; });
  panel_->wrongColorButton->click();
  QVERIFY(view.isWindowModified());
  chosen = ToQColor(kDefaultWrongColor);
  panel_->wrongColorButton->click();
  QVERIFY(!view.isWindowModified());
  panel_->definitionsBox->setPlainText(QStringLiteral("a = 1"));
  QVERIFY(view.isWindowModified());
  panel_->definitionsBox->clear();
  QVERIFY(!view.isWindowModified());
  panel_->swapSidesBox->click();
  QVERIFY(view.isWindowModified());
  panel_->swapSidesBox->click();
  QVERIFY(!view.isWindowModified());
  panel_->addSurfaceButton->click();
  QVERIFY(view.isWindowModified());

  // Saving names the file saved, without the mark; a file that is not written changes nothing.
  QVERIFY(!menu_->SaveScene(folder_.filePath("no/such/folder.toml")));
  QVERIFY(view.isWindowModified());
  QVERIFY(menu_->SaveScene(folder_.filePath("two.surfaces.toml")));
  QCOMPARE(view.windowTitle(), QStringLiteral("two.surfaces[*] \u2014 Penumbrix"));
  QVERIFY(!view.isWindowModified());
  QCOMPARE(shownTitle(), QStringLiteral("two.surfaces \u2014 Penumbrix"));
}

// A scene's definitions fill the box and open its section, and the boxes and the formulas read
// them; saved and copied, they are what the box holds; a scene without any empties the box.
void SceneMenuTests::definitionsGoThroughOpenSaveAndCopyAsCommand() {
  const QString file =
      WriteFile("defined.toml",
                "definitions = ['a = 1.5', 'w = 4 + 2*cos(s)', 'turn = 2*PI']\n"
                "x = 'a*sin(r)*w'\ny = 'a*cos(r)*w'\nz = '2*a*sin(s)'\nr2 = 'turn'\nx1 = '-9*a'\n"
                "segm = '30'\n");
  QVERIFY(menu_->OpenScene(file));
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  TScene scene = *LoadScene(file.toStdString()).Scene;
  QCOMPARE(panel_->definitionsBox->toPlainText(),
           QStringLiteral("a = 1.5\nw = 4 + 2*cos(s)\nturn = 2*PI"));
  QVERIFY(panel_->DefinitionsShown());
  for (const auto field : {&TPanelModel::EditBoundR2, &TPanelModel::EditX1}) {
    QVERIFY(panel_->EditBox(field)->styleSheet().isEmpty());
  }
  const std::unique_ptr<TPlotter> reference = CoreRender(scene);
  QCOMPARE(Text(&TPanelModel::EditY2), QString::fromStdString(scene.Panel.EditY2));
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());

  panel_->definitionsBox->appendPlainText(QStringLiteral("b = a/2"));
  const QString saved = folder_.filePath("saved.toml");
  QVERIFY(menu_->SaveScene(saved));
  const TSceneResult loaded = LoadScene(saved.toStdString());
  QVERIFY2(loaded.Scene, loaded.Error.c_str());
  QCOMPARE(loaded.Scene->Panel.Definitions,
           std::string("a = 1.5\nw = 4 + 2*cos(s)\nturn = 2*PI\nb = a/2"));
  QVERIFY(*loaded.Scene == menu_->CurrentScene());
  menu_->copyCommandAction->trigger();
  QVERIFY2(QGuiApplication::clipboard()->text().contains(
               QStringLiteral("--define 'turn = 2*PI' --define 'b = a/2'")),
           qPrintable(QGuiApplication::clipboard()->text()));

  QVERIFY(menu_->OpenScene(WriteFile("plain.toml", "segm = '5'\n")));
  QCOMPARE(panel_->definitionsBox->toPlainText(), QString());
  QCOMPARE(panel_->definitionsButton->text(), QStringLiteral("&Definitions"));
}

void SceneMenuTests::galleryListsTheScenesOfItsFolder() {
  QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("gallery")));
  const QString gallery = folder_.filePath("gallery");
  WriteFile("gallery/monkey-saddle.toml", "segm = '12'\n");
  WriteFile("gallery/cone.toml", "segm = '13'\n");
  WriteFile("gallery/notes.txt", "");
  QMenu menu;
  menu_->FillGallery(menu, gallery);
  QStringList labels;
  for (const QAction* entry : menu.actions()) labels << entry->text();
  QCOMPARE(labels, (QStringList{QStringLiteral("Cone"), QStringLiteral("Monkey saddle")}));
  menu.actions()[1]->trigger();
  QCOMPARE(Text(&TPanelModel::EditSegm), QStringLiteral("12"));
  QCOMPARE(menu_->RecentScenes(), QStringList{QDir(gallery).filePath("monkey-saddle.toml")});
  QCOMPARE(panel_->ViewWindow().windowTitle(), QStringLiteral("monkey-saddle[*] \u2014 Penumbrix"));

  QMenu empty;
  menu_->FillGallery(empty, folder_.filePath("none"));
  QCOMPARE(empty.actions().size(), 1);
  QVERIFY(!empty.actions()[0]->isEnabled());
}

QTEST_MAIN(SceneMenuTests)
#include "scene_menu_test.moc"
