#include "status_line.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

QString TStatusLine::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

// The label's own painting would cut a long text off at the right edge, mid-word.
void TStatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(),
                        QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}
