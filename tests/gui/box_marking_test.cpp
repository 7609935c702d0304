// The mark of a value box whose text is neither a number nor a constant formula: a red frame
// and a tooltip while the text stands, and the box's own look again once it is corrected.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

#include "box_marking.h"
#include "control_panel.h"

// A test data column can only hold a type that Qt's meta-type system knows; without this the
// "kind" column below would not compile.
Q_DECLARE_METATYPE(TBoxKind)

class BoxMarkingTests : public QObject {
  Q_OBJECT

 private slots:
  void marksAMalformedTextUntilItIsCorrected_data();
  void marksAMalformedTextUntilItIsCorrected();
  void thePanelMarksItsValueBoxesOnly();
  void thePanelsBoxesReadItsDefinitions();
};

namespace {

// Edits the way a user does: the whole text is deleted with one key, then the new one arrives a
// character at a time, so the box is judged on the empty text and on each prefix too.
void Retype(QLineEdit& box, const QString& text) {
  box.selectAll();
  QTest::keyClick(&box, Qt::Key_Backspace);
  QTest::keyClicks(&box, text);
}

// Takes any style sheet as the mark. That works because the boxes start without one, which both
// tests check before they type.
bool IsMarked(const QLineEdit& box) {
  return !box.styleSheet().isEmpty();
}

QImage LookOf(QLineEdit& box) {
  return box.grab().toImage();
}

}  // namespace

void BoxMarkingTests::marksAMalformedTextUntilItIsCorrected_data() {
  QTest::addColumn<TBoxKind>("kind");
  QTest::addColumn<QString>("malformed");
  QTest::addColumn<QString>("note");
  QTest::addColumn<QString>("corrected");
  QTest::newRow("word") << TBoxKind::Number << "abc"
                        << "Read as 0: the text is not a number or a constant formula"
                        << "2*PI";
  QTest::newRow("number and a word") << TBoxKind::Limit << "-3x"
                                     << "Read as -3: the text is not a number or a constant formula"
                                     << "-3";
  // 2*PI is a valid constant formula, but about 6.28 and so not whole; the note gives the leading
  // 2 as the value read. 5*4 makes 20 and clears the mark.
  QTest::newRow("segments not whole")
      << TBoxKind::WholeNumber << "2*PI"
      << "Read as 2: the text is not a whole number or a constant formula with a whole value"
      << "5*4";
}

void BoxMarkingTests::marksAMalformedTextUntilItIsCorrected() {
  QFETCH(TBoxKind, kind);
  QFETCH(QString, malformed);
  QFETCH(QString, note);
  QFETCH(QString, corrected);
  QLineEdit box(QStringLiteral("10"));
  box.resize(60, 21);
  WatchBoxReading(&box, kind);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  // Kept for the last comparison, so it has to be taken before the first keystroke.
  const QImage ownLook = LookOf(box);
  QVERIFY(!IsMarked(box));

  Retype(box, malformed);
  QVERIFY(IsMarked(box));
  QCOMPARE(box.toolTip(), note);
  const QImage marked = LookOf(box);
  // The pixel on the left edge at half the height lies on the frame, clear of the corners and of
  // the text.
  QCOMPARE(marked.pixelColor(0, marked.height() / 2), QColor(Qt::red));

  // Every keystroke is judged: the correction passes through malformed texts on its way.
  Retype(box, corrected);
  QVERIFY(!IsMarked(box));
  QCOMPARE(box.toolTip(), QString());
  // The picture includes the text, so the first text has to be back before the two looks can be
  // equal.
  box.setText(QStringLiteral("10"));
  QCOMPARE(LookOf(box), ownLook);
}

void BoxMarkingTests::thePanelMarksItsValueBoxesOnly() {
  TControl_Panel panel;
  QLineEdit* segments = panel.EditBox(&TPanelModel::EditSegm);
  QLineEdit* formula = panel.EditBox(&TPanelModel::EditRovX);
  for (const TEditBoxInfo& info : kEditBoxes) QVERIFY(!IsMarked(*panel.EditBox(info.field)));
  // 10.5 is a number, so only the rule for whole numbers can mark this box.
  segments->setText(QStringLiteral("10.5"));
  formula->setText(QStringLiteral("abc"));
  QVERIFY(IsMarked(*segments));
  QVERIFY(segments->toolTip().startsWith(QStringLiteral("Read as 10: ")));
  // The same kind of text that marks a value box leaves a formula box alone: a formula is judged
  // by the run.
  QVERIFY(!IsMarked(*formula));
  QCOMPARE(formula->toolTip(), QString());
}

// A box reads the definitions without r and s above the first refused line, and is marked again
// whenever they change, its own text unchanged.
void BoxMarkingTests::thePanelsBoxesReadItsDefinitions() {
  TControl_Panel panel;
  QLineEdit* distance = panel.EditBox(&TPanelModel::EditD);
  distance->setText(QStringLiteral("2*a"));
  QVERIFY(IsMarked(*distance));
  struct TStep {
    const char* definitions;
    bool marked;
  };
  for (const TStep& step : {TStep{"a = 1", false}, TStep{"", true}, TStep{"w = r\na = w", true},
                            TStep{"b = 1/0\na = 1", true}}) {
    panel.definitionsBox->setPlainText(QString::fromLatin1(step.definitions));
    QVERIFY2(IsMarked(*distance) == step.marked, step.definitions);
    QCOMPARE(distance->toolTip().isEmpty(), !step.marked);
  }
}

QTEST_MAIN(BoxMarkingTests)
#include "box_marking_test.moc"
