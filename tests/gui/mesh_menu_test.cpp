// The mesh export command: the file chosen gets the core's mesh of the boxes' texts in the format
// its suffix names; cancelling, formula errors and files that cannot be written.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include "control_panel.h"
#include "expr/expression.h"
#include "mesh_menu.h"
#include "program_menus.h"
#include "render/mesh_writer.h"
#include "run/mesh_export.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

// The core's file of the surface of the texts, made by a fresh program state.
QByteArray CoreMeshFile(const TPanelModel& panel, TMeshFormat format) {
  TPlotter plotter(1);
  TQuietRunHost host;
  // A failed sampling gives an empty array, just as ReadFile does for a file it cannot open. Two
  // failures would therefore compare equal, which is why writesTheFormatTheSuffixNames first
  // checks that the expected bytes are not empty.
  const std::optional<TMesh> mesh = SampleMesh(plotter, panel, host);
  if (!mesh) return {};
  const std::vector<uint8_t> bytes = EncodeMesh(*mesh, format);
  // This constructor copies the bytes, so the array outlives the local vector.
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

// Runs the export command on a bare menu, with callbacks in place of user interaction: one returns
// chosenFile_, the other collects messages in errors_. The expected bytes come from CoreMeshFile,
// which samples the same box texts with a plotter of its own.
class MeshMenuTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void addsTheCommandWithItsShortcut();
  void writesTheFormatTheSuffixNames_data();
  void writesTheFormatTheSuffixNames();
  void cancellingWritesNothing();
  void aFormulaErrorIsShownWithTheRunsText();
  void aFileThatCannotBeWrittenShowsTheReason();
  void ctrlEInThePanelExportsAlsoFromAnEditBox();

 private:
  void Export() { action_->trigger(); }

  std::unique_ptr<TControl_Panel> panel_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QTemporaryDir> folder_;
  QAction* action_ = nullptr;
  QString chosenFile_;
  QStringList errors_;
};

void MeshMenuTests::init() {
  panel_ = std::make_unique<TControl_Panel>();
  // The command and CoreMeshFile both get this value through ReadPanel(), so their meshes have the
  // same segment count.
  panel_->EditBox(&TPanelModel::EditSegm)->setText(QStringLiteral("12"));
  menu_ = std::make_unique<QMenu>();
  folder_ = std::make_unique<QTemporaryDir>();
  errors_.clear();
  TControl_Panel* panel = panel_.get();
  // The callbacks read the boxes and chosenFile_ when they are called, so a test can set both
  // after init(). The first one holds a plain pointer to the panel and must not run after the
  // panel is gone.
  action_ = AddMeshExportAction(
      *menu_, panel->Plotter(), [panel] { return panel->ReadPanel(); },
      {[this] { return chosenFile_; }, [this](const QString& text) { errors_ << text; }});
}

void MeshMenuTests::cleanup() {
  // The menu goes before the panel because its action keeps a callback that points to the panel.
  // Resetting the folder deletes the files the test wrote.
  menu_.reset();
  panel_.reset();
  folder_.reset();
}

void MeshMenuTests::addsTheCommandWithItsShortcut() {
  // Comparing the whole list also shows that nothing else was added to the menu.
  QCOMPARE(menu_->actions(), QList<QAction*>{action_});
  QCOMPARE(action_->text(), QStringLiteral("Export Mesh..."));
  QCOMPARE(action_->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
}

void MeshMenuTests::writesTheFormatTheSuffixNames_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("written");
  QTest::addColumn<int>("format");
  const auto row = [](const char* name, const char* chosen, const char* written,
                      TMeshFormat format) {
    QTest::newRow(name) << QString::fromLatin1(chosen) << QString::fromLatin1(written)
                        << static_cast<int>(format);
  };
  // The suffix is matched without regard to case, and the file name keeps the case it was given.
  row("obj", "surface.obj", "surface.obj", TMeshFormat::Obj);
  row("stl in capitals", "SURFACE.STL", "SURFACE.STL", TMeshFormat::Stl);
  row("ply", "surface.Ply", "surface.Ply", TMeshFormat::Ply);
  // A name without a suffix gets .obj appended. An unknown suffix stays in the name, and the
  // content falls back to Obj.
  row("no suffix", "surface", "surface.obj", TMeshFormat::Obj);
  row("another suffix", "surface.txt", "surface.txt", TMeshFormat::Obj);
}

void MeshMenuTests::writesTheFormatTheSuffixNames() {
  QFETCH(QString, chosen);
  QFETCH(QString, written);
  QFETCH(int, format);
  // The texts of the boxes as they are when the command runs.
  panel_->EditBox(&TPanelModel::EditRovZ)->setText(QStringLiteral("r*s"));
  chosenFile_ = folder_->filePath(chosen);
  Export();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QStringLiteral("\n"))));
  const QByteArray expected = CoreMeshFile(panel_->ReadPanel(), static_cast<TMeshFormat>(format));
  QVERIFY(!expected.isEmpty());
  QVERIFY(ReadFile(folder_->filePath(written)) == expected);
  // Exactly one file may exist. For the row without a suffix this rules out an extra file named
  // "surface" beside "surface.obj".
  QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{written});
}

void MeshMenuTests::cancellingWritesNothing() {
  // An empty name is how the callback reports that the user cancelled; it must cause neither a
  // file nor a message.
  chosenFile_.clear();
  Export();
  QVERIFY(errors_.isEmpty());
  QVERIFY(QDir(folder_->path()).isEmpty());
}

void MeshMenuTests::aFormulaErrorIsShownWithTheRunsText() {
  // The call is left open, so the formula cannot be parsed.
  panel_->EditBox(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin("));
  chosenFile_ = folder_->filePath(QStringLiteral("surface.obj"));
  Export();
  // The text is built from pointer and size, so it does not depend on a terminating zero.
  QCOMPARE(errors_, QStringList{QString::fromUtf8(kBadExpression.data(),
                                                  static_cast<qsizetype>(kBadExpression.size()))});
  // The chosen name was writable, so an empty folder shows that a bad formula leaves not even an
  // empty file behind.
  QVERIFY(QDir(folder_->path()).isEmpty());
}

void MeshMenuTests::aFileThatCannotBeWrittenShowsTheReason() {
  // The subfolder "missing" is never created, so opening the file fails, and the message must
  // carry both the path and the system's reason.
  chosenFile_ = folder_->filePath(QStringLiteral("missing/surface.stl"));
  Export();
  QCOMPARE(errors_, QStringList{QStringLiteral("Cannot export the mesh: cannot write '%1': No such "
                                               "file or directory")
                                    .arg(chosenFile_)});
  QVERIFY(QDir(folder_->path()).isEmpty());
}

// The program's menus give the panel Ctrl+E as they give it the scene commands' keys; an edit
// box with the focus lets it through rather than moving its cursor.
void MeshMenuTests::ctrlEInThePanelExportsAlsoFromAnEditBox() {
  // The command tested here is the one the program installs on the panel, not action_ from init().
  // The callbacks again supply the name and collect the messages.
  InstallProgramMenus(
      *panel_, {[this] { return chosenFile_; }, [this](const QString& text) { errors_ << text; }});
  panel_->show();
  panel_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
  const QString files[] = {folder_->filePath(QStringLiteral("button.obj")),
                           folder_->filePath(QStringLiteral("box.obj"))};
  QLineEdit* box = panel_->EditBox(&TPanelModel::EditRovZ);
  for (QWidget* focus : {static_cast<QWidget*>(panel_->startButton), static_cast<QWidget*>(box)}) {
    // The comparison serves as an index: the button gives 0 and button.obj, the box gives 1 and
    // box.obj. With separate files the second pass cannot succeed on what the first one wrote.
    chosenFile_ = files[focus == box];
    focus->setFocus(Qt::MouseFocusReason);
    // Set after the focus change and checked again after the key: a box that took Ctrl+E as "go to
    // end of line" would leave the cursor at the end of its text.
    box->setCursorPosition(0);
    QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QStringLiteral("\n"))));
    // The file name in the failure message tells which widget had the focus.
    QVERIFY2(ReadFile(chosenFile_) == CoreMeshFile(panel_->ReadPanel(), TMeshFormat::Obj),
             qPrintable(chosenFile_));
    QCOMPARE(box->cursorPosition(), 0);
  }
}

QTEST_MAIN(MeshMenuTests)
#include "mesh_menu_test.moc"
