// The view window's status line: one line of text below the picture. A text wider than the line
// shows its beginning and its end with the middle left out, elided anew whenever the line's width
// changes; text() and the tooltip the view window gives it hold the whole text.
#pragma once

#include <QLabel>
#include <QString>

class TStatusLine : public QLabel {
  Q_OBJECT
 public:
  explicit TStatusLine(QWidget* parent) : QLabel(parent) {}

  // The text as the line shows it at its present width.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
