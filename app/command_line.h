#pragma once

#include <memory>
#include <optional>

#include "app/panel_options.h"
#include "recording/frame_log_file.h"

// What the command line leaves the program to run with. The log is opened here, before anything
// else, so that a log that cannot be written starts nothing.
struct CommandLine {
  PanelOptions options;
  std::unique_ptr<FrameLogFile> log;
  // Set when the program ends here: 0 after --help or --version, 2 after an error, which has
  // been printed with the usage where that helps.
  std::optional<int> exit_code;
};

CommandLine ReadCommandLine(PanelProgram program, const char* name, int argc, char** argv);
