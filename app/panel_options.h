#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two programs that run the panel: the panel itself and its demo on a simulated board.
enum class PanelProgram { kPanel, kDemo };

struct PanelOptions {
  std::optional<std::string> log;         // "-" for standard output
  std::optional<std::string> screenshot;  // the demo's picture of the window
  bool plot = false;                      // the readings over time open from the start
  bool help = false;
  bool version = false;
  // argv[0] and Qt's own options (-platform, -style, ...), in order, for QApplication.
  std::vector<char*> qt_arguments;
};

struct ParsedPanelOptions {
  PanelOptions options;
  std::string error;  // empty when the command line was good
};

// Reads the program's own options and keeps Qt's for QApplication; anything else is an error.
// Runs before QApplication exists, so that --help works without a display.
ParsedPanelOptions ParsePanelOptions(PanelProgram program, int argc, char** argv);

std::string PanelUsage(PanelProgram program, std::string_view name);
