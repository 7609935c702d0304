/*
 * Drives the panel from the event loop and records what a run shows, as an image or as text. A
 * timer polls until both windows are exposed; one grab then clicks Start, lets events run for a
 * moment, composes a single image from the two window frames and ends the program with an exit
 * code. Separately, a handler on the panel's RunEnded signal turns the panel's texts and colours
 * into option lines and writes them out.
 */
#include "screenshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "base/safe_file.h"
#include "base/types.h"
#include "control_panel.h"
#include "expr/definitions.h"
#include "run/plotter.h"
#include "view_window.h"

namespace {

// A widget has no window handle until its native window exists, hence the null test first.
bool IsOnScreen(QWidget& widget) {
  return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed();
}

// Lets the window system show what has been painted before the screen is read.
void SettleFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void GrabBothWindows(TControl_Panel& panel, const QString& fileName) {
  panel.startButton->click();
  SettleFor(300);
  // The smallest rectangle around both frames: 300x400 at (100, 50) and 600x500 at (450, 80) give
  // 950x530 at (100, 50), and the second window is then drawn at (350, 30).
  const QRect area = panel.frameGeometry().united(panel.ViewWindow().frameGeometry());
  // The windows as the screen shows them, on a transparent ground where neither window is.
  QImage shot(area.size(), QImage::Format_ARGB32);
  shot.fill(Qt::transparent);
  QPainter painter(&shot);
  for (QWidget* window :
       {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&panel.ViewWindow())}) {
    const QRect frame = window->frameGeometry();
    painter.drawPixmap(
        frame.topLeft() - area.topLeft(),
        panel.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()));
  }
  painter.end();
  if (!shot.save(fileName)) {
    std::fprintf(stderr, "penumbrix: cannot write the screenshot to %s\n", qPrintable(fileName));
    QCoreApplication::exit(1);
    return;
  }
  QCoreApplication::exit(0);
}

}  // namespace

void ScheduleScreenshot(TControl_Panel& panel, const QString& fileName) {
  auto* poll = new QTimer(&panel);
  auto* waited = new QElapsedTimer;
  waited->start();
  QObject::connect(poll, &QTimer::timeout, &panel, [&panel, fileName, poll, waited] {
    const bool shown = IsOnScreen(panel) && IsOnScreen(panel.ViewWindow());
    // After ten seconds the grab goes ahead even if a window is still not exposed, so that the
    // wait has an end.
    if (!shown && waited->elapsed() < 10000) return;
    // Stopped before the grab, which processes events while it settles: another timeout in there
    // would read the deleted clock and start a second grab.
    poll->stop();
    delete waited;
    GrabBothWindows(panel, fileName);
  });
  poll->start(50);
}

void WriteTextsAfterEveryRun(TControl_Panel& panel, const QString& fileName) {
  QObject::connect(&panel, &TControl_Panel::RunEnded, &panel, [&panel, fileName] {
    const TPanelModel texts = panel.ReadPanel();
    std::string options;
    for (const TEditBoxInfo& info : kEditBoxes) {
      if (info.option != nullptr)
        options += std::string(info.option) + "=" + texts.*info.field + "\n";
    }
    for (const std::string& definition : DefinitionLines(texts.Definitions)) {
      options += "--define=" + definition + "\n";
    }
    // The colours too, since a scene may have changed them.
    const auto colorOption = [](const char* option, const TRGB& c) {
      return std::string(option) + "=" + std::to_string(c.R) + "," + std::to_string(c.G) + "," +
             std::to_string(c.B) + "\n";
    };
    options += colorOption("--right-color", panel.RightColor());
    options += colorOption("--wrong-color", panel.WrongColor());
    if (texts.SurfaceSwapSides) options += "--swap-sides\n";
    const std::optional<std::string> failure = WriteFileSafely(
        QFile::encodeName(fileName).toStdString(),
        std::span(reinterpret_cast<const uint8_t*>(options.data()), options.size()));
    // A failed write is only reported; the program goes on, and the next run writes again.
    if (failure) std::fprintf(stderr, "penumbrix: %s\n", failure->c_str());
  });
}
