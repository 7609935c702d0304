// Penumbrix: the control panel is the main window; creating it creates the view window.
#include <QApplication>
#include <QCommandLineParser>

#include "control_panel.h"
#include "program_menus.h"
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
  const QCommandLineOption textsAfterRun(
      QStringLiteral("texts-after-run"),
      QStringLiteral("After every run, write the edit boxes' texts to <file> as penumbrix-render "
                     "options."),
      QStringLiteral("file"));
  options.addOption(textsAfterRun);
  // Parsing comes before any window is built: process() itself ends the program after --help, and
  // with an error on an unknown option or a missing value.
  options.process(application);

  // Declared after the application object, since widgets need one to exist, and so destroyed
  // before it.
  TControl_Panel Control_Panel;
  InstallProgramMenus(Control_Panel);
  Control_Panel.show();
  // Hooked up before the event loop starts and before a screenshot is scheduled, so that both
  // options can be given together.
  if (options.isSet(textsAfterRun)) {
    WriteTextsAfterEveryRun(Control_Panel, options.value(textsAfterRun));
  }
  if (options.isSet(screenshot)) ScheduleScreenshot(Control_Panel, options.value(screenshot));
  return application.exec();
}
