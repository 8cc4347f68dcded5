#pragma once

#include <functional>

#include "app/panel_app.h"
#include "app/panel_options.h"
#include "app/start_toolkit.h"

// What a program adds to the panel's run.
struct PanelRun {
  ToolkitDisplay display = ToolkitDisplay::kAsTheEnvironmentSays;
  // The COM port map, made once the toolkit runs.
  std::function<ComPortMap()> ports = SystemComPortMap;
  // Once the window shows; a result other than 0 ends the program with it.
  std::function<int(PanelApp& panel, const PanelOptions& options)> started;
};

// The run every program shares: the command line, the toolkit, the panel with its log, then the
// event loop until QUIT, the window's close or an ending signal. Returns the exit code.
int RunPanel(PanelProgram program, const char* name, int argc, char** argv, const PanelRun& run);
