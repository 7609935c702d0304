// The view window's Axes submenu and its title and axis names dialog: a choice draws the picture
// on show again and is one undo step; the dialog's texts, accents included, reach the picture
// and the scene saved.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "control_panel.h"
#include "program_menus.h"
#include "run/plotter.h"
#include "run/scene.h"
#include "scene_history.h"
#include "scene_menu.h"
#include "view_window.h"

// Each test builds a fresh control panel with its menus, takes a picture of a first run as its
// baseline, then triggers menu entries found by object name. A choice starts another run, so the
// tests wait until the plotter is idle before they read the picture or the annotations. Errors
// from the panel and from the scene menu gather in one list, which has to be empty at the end.
// Settings and saved scenes share one temporary folder that lasts for the whole program.
class AxesMenuTests : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void theSubmenuSetsTheAxesAndDrawsAgainAsOneUndoStep();
  void theDialogSetsTheTextsAndSaveSceneWritesThem();

 private:
  QAction* MenuEntry(const QString& name) const {
    return panel_->ViewWindow().viewMenu->findChild<QAction*>(name);
  }
  // The deep copy keeps a picture as it was; a later run drawing into the same canvas can't change
  // the one held for comparison.
  QImage Picture() const { return panel_->ViewWindow().canvasView->CanvasImage().copy(); }
  void DrawAndSettle();

  QTemporaryDir folder_;
  std::unique_ptr<TControl_Panel> panel_;
  TSceneMenu* scenes_ = nullptr;
  QStringList errors_;
};

void AxesMenuTests::initTestCase() {
  QVERIFY(folder_.isValid());
  QCoreApplication::setOrganizationName(QStringLiteral("PenumbrixTests"));
  // The organization name and the path must be set before a panel exists, as QSettings objects
  // made later take both from here.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.filePath("settings"));
}

void AxesMenuTests::init() {
  errors_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  // The menus are installed on a finished panel, so scenes_ belongs to the panel of the current
  // test and is set anew for each one.
  scenes_ = InstallProgramMenus(*panel_);
  scenes_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
}

void AxesMenuTests::cleanup() {
  panel_.reset();
  // Cleared after the panel is gone, so that settings written while it is destroyed don't reach
  // the next test either.
  QSettings().clear();
}

void AxesMenuTests::DrawAndSettle() {
  panel_->startButton->click();
  QTRY_VERIFY(!panel_->Plotter().IsRunning());
}

void AxesMenuTests::theSubmenuSetsTheAxesAndDrawsAgainAsOneUndoStep() {
  DrawAndSettle();
  const QImage plain = Picture();
  QImage previous = plain;
  for (const char* entry : {"Axes1", "Axes2"}) {
    QAction* choice = MenuEntry(QString::fromLatin1(entry));
    QVERIFY(choice != nullptr);
    choice->trigger();
    QTRY_VERIFY(!panel_->Plotter().IsRunning());
    // Compared with the picture just before, not with the plain one: Axes2 has to differ from
    // Axes1, which has to differ from the first run.
    QVERIFY2(Picture() != previous, entry);
    previous = Picture();
  }
  QCOMPARE(panel_->Annotations().axes, TAxesKind::Cross);
  QCOMPARE(scenes_->CurrentScene().Annotations.axes, TAxesKind::Cross);
  // The submenu shows the axes in use when it opens, also those a scene gave.
  QMenu* submenu = panel_->ViewWindow().viewMenu->findChild<QMenu*>(QStringLiteral("AxesMenu"));
  // Emitting the signal runs what is connected to the menu's opening without showing a popup.
  emit submenu->aboutToShow();
  QVERIFY(MenuEntry(QStringLiteral("Axes2"))->isChecked());
  TSceneHistory* history = panel_->findChild<TSceneHistory*>();
  history->undoAction->trigger();
  QTRY_VERIFY(!panel_->Plotter().IsRunning());
  // Two choices were made, Axes1 then Axes2. One undo leads from Cross back to Box, not to the
  // plain picture, so each choice is a step of its own.
  QCOMPARE(panel_->Annotations().axes, TAxesKind::Box);
  MenuEntry(QStringLiteral("Axes0"))->trigger();
  QTRY_VERIFY(!panel_->Plotter().IsRunning());
  QCOMPARE(Picture(), plain);
  QVERIFY(errors_.isEmpty());
}

void AxesMenuTests::theDialogSetsTheTextsAndSaveSceneWritesThem() {
  DrawAndSettle();
  const QImage plain = Picture();
  MenuEntry(QStringLiteral("TitleAndAxisNames"))->trigger();
  // The lookup right after trigger() works because the entry returns with the dialog still open; a
  // dialog run by exec() would block here.
  auto* dialog = panel_->findChild<QDialog*>(QStringLiteral("TitleDialog"));
  QVERIFY(dialog != nullptr);
  QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("XNameBox"))->text(), QStringLiteral("x"));
  const QString title = QStringLiteral("Plocha se stínem");
  dialog->findChild<QLineEdit*>(QStringLiteral("TitleBox"))->setText(title);
  dialog->findChild<QLineEdit*>(QStringLiteral("ZNameBox"))->setText(QStringLiteral("výška"));
  dialog->accept();
  QTRY_VERIFY(!panel_->Plotter().IsRunning());
  QCOMPARE(QString::fromStdString(panel_->Annotations().title), title);
  // The y box was left alone and keeps its name. The outer parentheses stop the macro from
  // splitting the braced list at its commas.
  QCOMPARE(panel_->Annotations().names, (std::array<std::string, 3>{"x", "y", "výška"}));
  QVERIFY(Picture() != plain);

  const QString file = folder_.filePath(QStringLiteral("titled.toml"));
  QVERIFY(scenes_->SaveScene(file));
  const TSceneResult saved = LoadScene(file.toStdString());
  // Ends the test when the file can't be loaded, before the next line reads through the result.
  QVERIFY(saved.Scene);
  QCOMPARE(saved.Scene->Annotations, panel_->Annotations());

  // Cancel keeps the texts; the dialog closed goes first.
  QTRY_VERIFY(panel_->findChild<QDialog*>(QStringLiteral("TitleDialog")) == nullptr);
  MenuEntry(QStringLiteral("TitleAndAxisNames"))->trigger();
  dialog = panel_->findChild<QDialog*>(QStringLiteral("TitleDialog"));
  QVERIFY(dialog != nullptr);
  dialog->findChild<QLineEdit*>(QStringLiteral("TitleBox"))->setText(QStringLiteral("other"));
  dialog->reject();
  QCOMPARE(QString::fromStdString(panel_->Annotations().title), title);
  QVERIFY(errors_.isEmpty());
}

QTEST_MAIN(AxesMenuTests)
#include "axes_menu_test.moc"
