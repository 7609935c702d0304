#include "box_marking.h"

#include <QLineEdit>
#include <QString>
#include <QVariant>

namespace {

// The note a marked box shows; the box is unmarked while it has none.
constexpr char kNoteProperty[] = "malformedTextNote";

QString MalformedStyle() {
  return QStringLiteral("QLineEdit { border: 1px solid red; }");
}

void Unmark(QLineEdit* box) {
  const QString note = box->property(kNoteProperty).toString();
  if (note.isEmpty()) return;
  box->setStyleSheet(QString());
  if (box->toolTip() == note) box->setToolTip(QString());
  box->setProperty(kNoteProperty, QVariant());
}

}  // namespace

void MarkBoxReading(QLineEdit* box, TBoxKind kind, const TFormulaScope* scope) {
  const TBoxReading reading = ReadBox(box->text().toStdString(), kind, scope);
  if (reading.kind != TBoxTextKind::Malformed) {
    Unmark(box);
    return;
  }
  const QString note = QString::fromStdString(MalformedBoxNote(reading, kind));
  const QString previousNote = box->property(kNoteProperty).toString();
  if (previousNote.isEmpty()) box->setStyleSheet(MalformedStyle());
  // A tooltip that tells another thing, as a cut text's warning does, comes first.
  if (box->toolTip().isEmpty() || box->toolTip() == previousNote) box->setToolTip(note);
  box->setProperty(kNoteProperty, note);
}

void WatchBoxReading(QLineEdit* box, TBoxKind kind, const TFormulaScope* scope) {
  MarkBoxReading(box, kind, scope);
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [box, kind, scope] { MarkBoxReading(box, kind, scope); });
}
