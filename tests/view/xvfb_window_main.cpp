#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <cstdio>
#include <string>

#include "form/form1.h"
#include "form/form1_design.h"
#include "platform/qt_window/qt_panel_view.h"
#include "test_support/recording_serial_port.h"

namespace {

void PrintGeometry(const char* what, const QWidget& window) {
  const QRect inner(window.mapToGlobal(QPoint(0, 0)), window.size());
  const QRect outer = window.frameGeometry();
  std::printf("%s inner %d %d %d %d outer %d %d %d %d\n", what, inner.x(), inner.y(), inner.width(),
              inner.height(), outer.x(), outer.y(), outer.width(), outer.height());
  std::fflush(stdout);
}

void PrintControls(const QWidget& window) {
  const QRect area = window.screen()->availableGeometry();
  std::printf("available %d %d %d %d\n", area.x(), area.y(), area.width(), area.height());
  for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Command2", "Command4", "SERVO"}) {
    const QRect control = window.findChild<QWidget*>(name)->geometry();
    std::printf("control %s %d %d %d %d\n", name, control.x(), control.y(), control.width(),
                control.height());
  }
  std::fflush(stdout);
}

// Reports each later move or resize, such as a window manager's framing.
struct GeometryReport : QObject {
  explicit GeometryReport(bool with_controls) : controls(with_controls) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      PrintGeometry("moved", *static_cast<QWidget*>(watched));
      if (controls) PrintControls(*static_cast<QWidget*>(watched));
    }
    return false;
  }
  bool controls;
};

}  // namespace

// Opens Form1 on the display it is given, prints "ready" with the window's inner and outer
// geometry once the window is on screen (with --controls then "available", the screen's
// available area, and a "control" line with the place of each control in the window), then
// "moved" lines (and those) as it changes, and runs until it is ended. Each line on its standard
// input is shown as a notice about COM 2, and answered with "notice x y width height", the notice's
// place in the window.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CallLog log;
  RecordingSerialPort MSComm1(log);
  QtPanelView view(Form1Design());
  Form1 form(view, MSComm1, view);
  view.Start(form);
  QWidget& window = view.Window();
  if (!QTest::qWaitForWindowExposed(&window, 20000)) {
    std::fprintf(stderr, "the window was never exposed\n");
    return 1;
  }
  QCoreApplication::processEvents();
  PrintGeometry("ready", window);
  const bool controls = app.arguments().contains("--controls");
  if (controls) PrintControls(window);
  GeometryReport report(controls);
  window.installEventFilter(&report);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string line;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char c = 0;
    if (::read(STDIN_FILENO, &c, 1) != 1) {
      input.setEnabled(false);
      return;
    }
    if (c != '\n') {
      line += c;
      return;
    }
    view.ShowPortNotice(2, line);
    line.clear();
    QCoreApplication::processEvents();
    const QRect notice = window.findChild<QLabel*>("Notice")->geometry();
    std::printf("notice %d %d %d %d\n", notice.x(), notice.y(), notice.width(), notice.height());
    std::fflush(stdout);
  });
  return app.exec();
}
