// The parameters' area of the control panel: a row for each parameter of the definitions, whose
// slider draws live what penumbrix-render --set draws, and whose value box widens the range.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "control_panel.h"
#include "gui_test_support.h"
#include "parameters_area.h"
#include "run/plotter.h"
#include "view_steering.h"
#include "view_window.h"

// Drives a real control panel the way a user does, through its definitions box, sliders and value
// boxes, and then reads back the definitions text, the row widgets, the panel's size or the
// picture. The definitions text is the shared state: slider moves and accepted typed values are
// written into it, and the rows are built from it. Qt Test runs all tests on one object, so a
// fresh panel is made before each test and destroyed after it. The slider arithmetic is also
// checked directly, without the widgets.
class ParametersTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void sliderPositionsGiveShortValues_data();
  void sliderPositionsGiveShortValues();
  void theRowsFollowTheDefinitions();
  void aSliderDrawsWhatSetDraws();
  void aTypedValueOutsideTheRangeWidensIt();
  void aTypedTextThatIsNoValueGoesToTheStatusLine();

 private:
  TParametersArea& Area() const { return *panel_->parametersArea; }
  QString DefinitionsText() const { return panel_->definitionsBox->toPlainText(); }
  QSize PanelSize() const { return panel_->frameGeometry().size(); }
  void TypeValue(int row, const QString& text);

  std::unique_ptr<TControl_Panel> panel_;
  QStringList shown_;
};

void ParametersTests::init() {
  shown_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  // Collects errors instead of showing a box; each one adds two entries, the text and its details,
  // so an empty list means that none was shown.
  panel_->SetDetailedErrorPresenter(
      [this](const QString& text, const QString& details) { shown_ << text << details; });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
}

// The presenter writes to shown_, which as a later member would be destroyed before panel_;
// resetting here ends the panel while the list still exists.
void ParametersTests::cleanup() {
  panel_.reset();
}

void ParametersTests::TypeValue(int row, const QString& text) {
  QLineEdit* box = Area().ValueBox(row);
  box->setFocus(Qt::OtherFocusReason);
  // Without the selection the keys would be inserted into the old value instead of replacing it.
  box->selectAll();
  QTest::keyClicks(box, text);
  QTest::keyClick(box, Qt::Key_Return);
}

void ParametersTests::sliderPositionsGiveShortValues_data() {
  QTest::addColumn<QString>("definition");
  QTest::addColumn<int>("positions");
  QTest::addColumn<int>("position");
  QTest::addColumn<double>("value");
  // 501 of 1000 positions over a width of 3: 501 * 3 / 1000 = 1.503.
  QTest::newRow("no step") << "a = 1 in 0 .. 3" << kSliderPositions << 501 << 1.503;
  QTest::newRow("a step") << "a = 1 in 0 .. 3 step 0.1" << 30 << 3 << 0.3;
  // The count is the highest position, not the number of stops: -1 + 35 * 0.1 = 2.5 is the end
  // itself.
  QTest::newRow("the top end") << "a = 1 in -1 .. 2.5 step 0.1" << 35 << 35 << 2.5;
  // A billion steps are too many for the slider, so it falls back to the division used without a
  // step.
  QTest::newRow("a step too fine") << "a = 1 in 0 .. 1 step 1e-9" << kSliderPositions << 1 << 0.001;
  // A range of no width still counts one position, not zero.
  QTest::newRow("an empty range") << "a = 1 in 1 .. 1" << 1 << 0 << 1.0;
}

void ParametersTests::sliderPositionsGiveShortValues() {
  QFETCH(QString, definition);
  QFETCH(int, positions);
  QFETCH(int, position);
  QFETCH(double, value);
  const std::vector<TParameter> parameters = ReadParameters(definition.toStdString());
  // A failed comparison returns from the test, so parameters[0] is not reached when nothing was
  // read.
  QCOMPARE(parameters.size(), size_t{1});
  QCOMPARE(SliderPositions(parameters[0]), positions);
  QCOMPARE(SliderValue(parameters[0], position), value);
  QCOMPARE(SliderPosition(parameters[0], value), position);
}

// The area opens below the definitions with a row for each parameter, and closes when none is
// left; the panel grows and shrinks by it.
void ParametersTests::theRowsFollowTheDefinitions() {
  QVERIFY(Area().isHidden());
  panel_->SetDefinitions(QStringLiteral("a = 1.5 in 0 .. 3\nw = 2"));
  const QSize withDefinitions = PanelSize();
  QCOMPARE(Area().RowCount(), 1);
  QVERIFY(Area().isVisible());
  QCOMPARE(Area().ValueBox(0)->text(), QStringLiteral("1.5"));
  QCOMPARE(Area().RangeLabel(0)->text(), QStringLiteral("0 .. 3"));
  // 1.5 lies halfway in 0 .. 3, hence 500 of 1000; w has no range and so gets no row.
  QCOMPARE(Area().Slider(0)->value(), 500);
  QVERIFY(Area().geometry().top() >= panel_->definitionsBox->geometry().bottom());

  panel_->definitionsBox->setPlainText(
      QStringLiteral("a = 1.5 in 0 .. 3\nb = 2 in 1 .. 5 step 0.5\nw = 2"));
  QCOMPARE(Area().RowCount(), 2);
  QCOMPARE(Area().RangeLabel(1)->text(), QStringLiteral("1 .. 5 step 0.5"));
  // The size was taken with one row open, so the second adds exactly one row height.
  QCOMPARE(PanelSize(), withDefinitions + QSize(0, TParametersArea::kRowHeight));
  QVERIFY(panel_->rect().contains(Area().geometry()));

  panel_->definitionsBox->setPlainText(QStringLiteral("w = 2"));
  QCOMPARE(Area().RowCount(), 0);
  QVERIFY(Area().isHidden());
  panel_->ShowDefinitions(false);
  QCOMPARE(PanelSize(), QSize(400, 309));
}

// The slider rewrites the value in the definitions and draws it live; the picture is the one
// penumbrix-render draws with --set of that value.
void ParametersTests::aSliderDrawsWhatSetDraws() {
  const QString definition = QStringLiteral("a = 4 in 2 .. 6");
  const QString formula = QStringLiteral("sin(r)*(a+2*cos(s))");
  panel_->EditBox(&TPanelModel::EditRovX)->setText(formula);
  panel_->SetDefinitions(definition);
  panel_->Plocha();
  // 2 + 700 * (6 - 2) / 1000 = 4.8.
  Area().Slider(0)->setValue(700);
  // The live drawing may still be going on after setValue returns; the picture is compared only
  // once it has ended.
  QTRY_VERIFY(panel_->Steering().Idle());
  QCOMPARE(DefinitionsText(), QStringLiteral("a = 4.8 in 2 .. 6"));
  QCOMPARE(Area().ValueBox(0)->text(), QStringLiteral("4.8"));
  QCOMPARE(shown_, QStringList());

  QTemporaryDir folder;
  const QString picture = folder.filePath(QStringLiteral("set.png"));
  QProcess render;
  // The definition passed still says a = 4, so the pictures agree only if --set overrides it.
  render.start(QStringLiteral(PENUMBRIX_RENDER),
               {QStringLiteral("--define=") + definition, QStringLiteral("--x=") + formula,
                QStringLiteral("--set"), QStringLiteral("a=4.8"), QStringLiteral("-o"), picture});
  QVERIFY(render.waitForFinished(60000));
  QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
  QCOMPARE(WholeCanvasDifference(QImage(picture), panel_->Plotter().Draw3D), QString());
}

// A value typed beyond an end moves that end; the slider then stands at it.
void ParametersTests::aTypedValueOutsideTheRangeWidensIt() {
  panel_->SetDefinitions(QStringLiteral("a = 1.5 in 0 .. 3 step 0.5"));
  TypeValue(0, QStringLiteral("4"));
  QTRY_VERIFY(panel_->Steering().Idle());
  // Only the upper end moves, from 3 to 4; the lower end and the step stay.
  QCOMPARE(DefinitionsText(), QStringLiteral("a = 4 in 0 .. 4 step 0.5"));
  QCOMPARE(Area().RangeLabel(0)->text(), QStringLiteral("0 .. 4 step 0.5"));
  QCOMPARE(Area().Slider(0)->value(), Area().Slider(0)->maximum());
  TypeValue(0, QStringLiteral("-PI/2"));
  // The typed expression is kept as text, not turned into a number, and the end widened before
  // stays at 4.
  QCOMPARE(DefinitionsText(), QStringLiteral("a = -PI/2 in -PI/2 .. 4 step 0.5"));
  QCOMPARE(Area().Slider(0)->value(), 0);
}

void ParametersTests::aTypedTextThatIsNoValueGoesToTheStatusLine() {
  panel_->SetDefinitions(QStringLiteral("a = 1.5 in 0 .. 3"));
  // r is a variable of the surface, as in the formula above, so 2*r has no single value; the
  // definitions must stay untouched and no error box may open.
  TypeValue(0, QStringLiteral("2*r"));
  QCOMPARE(DefinitionsText(), QStringLiteral("a = 1.5 in 0 .. 3"));
  QVERIFY2(panel_->ViewWindow().statusLine->text().contains(QStringLiteral("2*r")),
           qPrintable(panel_->ViewWindow().statusLine->text()));
  QCOMPARE(shown_, QStringList());
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(ParametersTests)
#include "parameters_test.moc"
