// Penumbrix: the control panel is the main window; creating it creates the view window.
#include <QApplication>
#include <QCommandLineParser>

#include "control_panel.h"
#include "screenshot.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Penumbrix"));

  QCommandLineParser options;
  options.addHelpOption();
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("Click Start, save a picture of both windows to <file> and quit."),
      QStringLiteral("file"));
  options.addOption(screenshot);
  options.process(application);

  TControl_Panel Control_Panel;
  Control_Panel.show();
  if (options.isSet(screenshot)) ScheduleScreenshot(Control_Panel, options.value(screenshot));
  return application.exec();
}
