/*
 * Sets up and drives the panel for the benchmarks, reaching its widgets by object name in the
 * window.
 */
#include "bench/bench_panel.h"

#include <QLineEdit>
#include <QScrollBar>
#include <utility>

#include "app/panel_app.h"

ComPortMap ComTwoOn(std::string device) {
  // The closure owns its copy of the path, so the map does not depend on the caller's string.
  return [device = std::move(device)](std::int16_t port) {
    if (port == 2) return ComPortDevice{device, "the benchmark's line"};
    return ComPortDevice{"/nonexistent/com" + std::to_string(port), "none"};
  };
}

bool MoveServoOnce(PanelApp& panel) {
  auto* servo = panel.View().Window().findChild<QScrollBar*>("SERVO");
  servo->setValue(servo->value() + 1);
  return panel.MSComm1().PortOpen();
}

QString ShownText(PanelApp& panel, const char* name) {
  return panel.View().Window().findChild<QLineEdit*>(name)->text();
}
