// The definitions' section of the control panel: its button opens it below the form, the run
// reads what is typed there as penumbrix-render reads --define options, and a definition at
// fault opens it with the cursor on its line.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <memory>

#include "control_panel.h"
#include "gui_test_support.h"
#include "run/plotter.h"

class DefinitionsTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void theButtonOpensTheSectionBelowTheForm();
  void theKeyboardReachesAndLeavesTheBox();
  void typedDefinitionsDrawTheCommandLinesPicture();
  void aDefinitionAtFaultIsShownWithTheCursorOnItsLine_data();
  void aDefinitionAtFaultIsShownWithTheCursorOnItsLine();

 private:
  QLineEdit* Box(std::string TPanelModel::*field) const { return panel_->EditBox(field); }
  QPlainTextEdit* Definitions() const { return panel_->definitionsBox; }
  QWidget* Focused() const { return QApplication::focusWidget(); }
  // The panel's frame: its client area, as there is no window manager here.
  QSize PanelSize() const { return panel_->frameGeometry().size(); }

  std::unique_ptr<TControl_Panel> panel_;
  QStringList shown_;  // each error's text and its details
};

void DefinitionsTests::init() {
  shown_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetDetailedErrorPresenter(
      [this](const QString& text, const QString& details) { shown_ << text << details; });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  panel_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
}

void DefinitionsTests::cleanup() {
  panel_.reset();
}

// Closed, the form keeps its size and look; the button lies in room of its own. Open, the panel
// grows by the section, whose box takes the keyboard; the button counts the definitions.
void DefinitionsTests::theButtonOpensTheSectionBelowTheForm() {
  QPushButton* button = panel_->definitionsButton;
  QCOMPARE(panel_->findChild<QPushButton*>(QStringLiteral("Definitions_Button")), button);
  QCOMPARE(panel_->findChild<QPlainTextEdit*>(QStringLiteral("EditDefinitions")), Definitions());
  QCOMPARE(button->geometry(), QRect(200, 157, 113, 21));
  QCOMPARE(button->text(), QStringLiteral("&Definitions"));
  QCOMPARE(button->focusPolicy(), Qt::NoFocus);
  for (QWidget* other : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (other != button && !other->isHidden()) {
      QVERIFY2(!other->geometry().intersects(button->geometry()), qPrintable(other->objectName()));
    }
  }
  QVERIFY(!panel_->DefinitionsShown());
  QVERIFY(Definitions()->isHidden());
  QVERIFY(panel_->definitionsLabel->isHidden());
  QCOMPARE(PanelSize(), QSize(400, 309));

  button->click();
  QVERIFY(panel_->DefinitionsShown());
  QVERIFY(button->isChecked());
  QCOMPARE(PanelSize(), QSize(400, 381));
  QCOMPARE(Definitions()->geometry(), QRect(98, 281, 267, 66));
  QCOMPARE(panel_->definitionsLabel->geometry(), QRect(7, 281, 86, 20));
  QCOMPARE(panel_->definitionsLabel->text(), QStringLiteral("Definitions"));
  QCOMPARE(panel_->definitionsLabel->font(), panel_->labels.front()->font());
  QVERIFY(Definitions()->isVisible());
  QTRY_COMPARE(Focused(), Definitions());

  QTest::keyClicks(Definitions(), QStringLiteral("a = 1"));
  QTest::keyClick(Definitions(), Qt::Key_Return);
  QTest::keyClick(Definitions(), Qt::Key_Return);
  QTest::keyClicks(Definitions(), QStringLiteral("b = 2"));
  QCOMPARE(Definitions()->toPlainText(), QStringLiteral("a = 1\n\nb = 2"));
  QCOMPARE(button->text(), QStringLiteral("&Definitions (2)"));

  // Closed, the definitions stay and still count.
  button->click();
  QVERIFY(!panel_->DefinitionsShown());
  QVERIFY(Definitions()->isHidden());
  QCOMPARE(PanelSize(), QSize(400, 309));
  QCOMPARE(panel_->ReadPanel().Definitions, std::string("a = 1\n\nb = 2"));
  QCOMPARE(button->text(), QStringLiteral("&Definitions (2)"));
}

// Alt+D opens the section; Tab leaves the box for the next control rather than typing a tab, and
// the box stands between the formulas and the distance; Ctrl+C without a selection copies the
// picture, as in every box.
void DefinitionsTests::theKeyboardReachesAndLeavesTheBox() {
  // Closed, Tab passes the box by.
  Box(&TPanelModel::EditRovZ)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Focused(), Qt::Key_Tab);
  QCOMPARE(Focused(), Box(&TPanelModel::EditD));

  // A shortcut clicks the button as if by the mouse, in a tenth of a second.
  QTest::keyClick(Focused(), Qt::Key_D, Qt::AltModifier);
  QTRY_VERIFY(panel_->DefinitionsShown());
  QTRY_COMPARE(Focused(), Definitions());
  QTest::keyClicks(Definitions(), QStringLiteral("a = 1"));
  QTest::keyClick(Definitions(), Qt::Key_Tab);
  QCOMPARE(Focused(), Box(&TPanelModel::EditD));
  QCOMPARE(Definitions()->toPlainText(), QStringLiteral("a = 1"));
  QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(Focused(), Definitions());
  QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(Focused(), Box(&TPanelModel::EditRovZ));

  panel_->startButton->click();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  Definitions()->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(Definitions(), Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(WholeCanvasDifference(clipboard->image(), panel_->Plotter().Draw3D), QString());
  Definitions()->selectAll();
  QTest::keyClick(Definitions(), Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), QStringLiteral("a = 1"));

  QTest::keyClick(Definitions(), Qt::Key_D, Qt::AltModifier);
  QTRY_VERIFY(!panel_->DefinitionsShown());
}

// Definitions that the formulas and the limits read, typed line by line; F5 in the box computes
// the top limit from a limit that reads one, and the picture is penumbrix-render's with a
// --define option for each line.
void DefinitionsTests::typedDefinitionsDrawTheCommandLinesPicture() {
  const std::vector<std::pair<std::string TPanelModel::*, QString>> boxes{
      {&TPanelModel::EditRovX, QStringLiteral("a*sin(r)*w")},
      {&TPanelModel::EditRovY, QStringLiteral("a*cos(r)*w")},
      {&TPanelModel::EditRovZ, QStringLiteral("2*a*sin(s)")},
      {&TPanelModel::EditBoundR2, QStringLiteral("full_turn")},
      {&TPanelModel::EditX1, QStringLiteral("-9*a")},
      {&TPanelModel::EditSegm, QStringLiteral("40")}};
  const QStringList lines{QStringLiteral("a = 1.5"), QStringLiteral("w = 4 + 2*cos(s)"),
                          QStringLiteral("full_turn = 2*PI")};
  for (const auto& [field, text] : boxes) Box(field)->setText(text);
  panel_->definitionsButton->click();
  for (const QString& line : lines) {
    QTest::keyClicks(Definitions(), line);
    QTest::keyClick(Definitions(), Qt::Key_Return);
  }
  QTest::keyClick(Definitions(), Qt::Key_F5);
  QCOMPARE(shown_, QStringList());
  QCOMPARE(Box(&TPanelModel::EditY2)->text(), QStringLiteral("7.35"));
  QVERIFY(!CanvasIsWhite(panel_->Plotter().Draw3D));

  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("expected.png"));
  QStringList options;
  for (const QString& line : lines) options << QStringLiteral("--define=") + line;
  for (const auto& [field, text] : boxes) {
    options << QStringLiteral("%1=%2").arg(kEditBoxes[EditBoxIndex(field)].option, text);
  }
  options << QStringLiteral("-o") << picture;
  QProcess render;
  render.start(QStringLiteral(PENUMBRIX_RENDER), options);
  QVERIFY(render.waitForFinished(60000));
  QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
  QCOMPARE(WholeCanvasDifference(QImage(picture), panel_->Plotter().Draw3D), QString());
}

void DefinitionsTests::aDefinitionAtFaultIsShownWithTheCursorOnItsLine_data() {
  QTest::addColumn<QString>("definitions");
  QTest::addColumn<QString>("z");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("details");
  QTest::addColumn<int>("line");    // 0-based, blank lines counted
  QTest::addColumn<int>("column");  // 0-based
  QTest::newRow("refused") << "a = 1\n\nb = 2*c\nc = 3"
                           << "2*sin(s)"
                           << "Chybny vyraz"
                           << "definition line 3 at column 7: Chybny vyraz (bad expression); \"c\" "
                              "is defined on line 4; a definition reads only those above it"
                           << 2 << 6;
  QTest::newRow("failing at a point")
      << "a = 1\nw = a/s"
      << "2*sin(s)+w"
      << "Dělení nulou"
      << "definition w (line 2) at r = 2, s = 0: Dělení nulou (division by zero); read by z(r,s)"
      << 1 << 0;
}

// The section is closed when Start finds the fault; it opens with the focus in its box.
void DefinitionsTests::aDefinitionAtFaultIsShownWithTheCursorOnItsLine() {
  QFETCH(QString, definitions);
  QFETCH(QString, z);
  QFETCH(QString, text);
  QFETCH(QString, details);
  QFETCH(int, line);
  QFETCH(int, column);
  Box(&TPanelModel::EditSegm)->setText(QStringLiteral("10"));
  Box(&TPanelModel::EditRovZ)->setText(z);
  Definitions()->setPlainText(definitions);
  QVERIFY(!panel_->DefinitionsShown());
  panel_->startButton->click();
  QCOMPARE(shown_, (QStringList{text, details}));
  QVERIFY(panel_->DefinitionsShown());
  QCOMPARE(Focused(), Definitions());
  const QTextCursor cursor = Definitions()->textCursor();
  QCOMPARE(cursor.blockNumber(), line);
  QCOMPARE(cursor.positionInBlock(), column);
}

QTEST_MAIN(DefinitionsTests)
#include "definitions_test.moc"
