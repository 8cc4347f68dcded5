#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/panel_app.h"

// The panel takes no command line of its own; COM n maps to the system's serial devices.
int main(int argc, char** argv) {
  PrepareToolkit();
  QApplication app(argc, argv);
  PanelApp panel(SystemComPortMap());
  if (!panel.Start()) {
    std::fprintf(stderr, "servo-panel: cannot start: %s\n", panel.Form().LoadFailure().c_str());
    return EXIT_FAILURE;
  }
  return app.exec();
}
