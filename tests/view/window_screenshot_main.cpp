#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <string>

#include "form/form1.h"
#include "form/form1_design.h"
#include "platform/qt_window/qt_panel_view.h"
#include "test_support/recording_serial_port.h"

// Saves two pictures of Form1, drawn offscreen: as it opens after Load, and with bars lit
// after a servo move and one telemetry frame. Usage: view_window_screenshot [folder]
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

  CallLog log;
  RecordingSerialPort MSComm1(log);
  QtPanelView view(Form1Design());
  Form1 form(view, MSComm1, view);
  view.Start(form);

  const auto save = [&](const char* name) {
    // The window shows what was written at its next refresh, at most a screen refresh away.
    QEventLoop refresh;
    QTimer::singleShot(50, &refresh, &QEventLoop::quit);
    refresh.exec();
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!view.Window().grab().save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
  };
  if (!save("form1-after-load.png")) return 1;

  // The user moves SERVO to 80, the way arrow clicks do; the board answers with one frame:
  // sonar 150, infrared distance 40, pulse 20.
  auto* servo = view.Window().findChild<QScrollBar*>("SERVO");
  for (int i = 0; i < 30; ++i) servo->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  MSComm1.Receive(std::string{char(150), char(0), char(40), char(20)});
  return save("form1-bars-lit.png") ? 0 : 1;
}
