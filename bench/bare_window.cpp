// The reference for start-up time and memory: a bare Qt Widgets window, an empty QWidget the
// size of the panel's window (width and height on the command line), under the same commands
// as the panel's probe ("usage").

#include <QApplication>
#include <QWidget>
#include <string>

#include "bench/probe_commands.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 3) return 2;

  FirstPaintReport first_paint;
  ProbeCommands commands;
  commands.On("usage", [] { ProbeCommands::ReplyUsage(); });

  QWidget window;
  window.resize(std::stoi(argv[1]), std::stoi(argv[2]));
  window.show();
  return app.exec();
}
