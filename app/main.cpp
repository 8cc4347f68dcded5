#include <QApplication>

#include "app/panel_app.h"

// The panel takes no command line of its own; COM n maps to the system's serial devices.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PanelApp panel(SystemComPortMap());
  panel.Start();
  return app.exec();
}
