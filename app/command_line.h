#pragma once

#include <memory>
#include <optional>

#include "app/panel_options.h"
#include "recording/frame_log_file.h"

// What the command line leaves the program to run with.
struct CommandLine {
  PanelOptions options;
  std::unique_ptr<FrameLogFile> log;  // once OpenLog() has opened it
  // Set when the program ends here: 0 after --help or --version (1 if they could not be
  // printed), 2 after an error, which has been printed with the usage where that helps.
  std::optional<int> exit_code;
};

CommandLine ReadCommandLine(PanelProgram program, const char* name, int argc, char** argv);

// A log that cannot be written starts nothing: ReadCommandLine opens a --log file that exists
// already, and refuses one that could not be made. OpenLog makes a new one once the toolkit has
// started, so that a program that cannot start leaves no file behind. It gives the exit code when
// the log cannot be opened, after saying why.
std::optional<int> OpenLog(CommandLine& line, const char* name);
