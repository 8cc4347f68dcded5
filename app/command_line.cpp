#include "app/command_line.h"

#include <cstdio>
#include <utility>

namespace {

constexpr int kExitUsage = 2;

}  // namespace

CommandLine ReadCommandLine(PanelProgram program, const char* name, int argc, char** argv) {
  ParsedPanelOptions parsed = ParsePanelOptions(program, argc, argv);
  CommandLine line{std::move(parsed.options), nullptr, std::nullopt};
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", name, parsed.error.c_str(),
                 PanelUsage(program, name).c_str());
    line.exit_code = kExitUsage;
  } else if (line.options.help) {
    std::fputs(PanelUsage(program, name).c_str(), stdout);
    line.exit_code = 0;
  } else if (line.options.version) {
    // The demo says which package it belongs to.
    if (program == PanelProgram::kDemo)
      std::printf("%s (servo-panel) %s\n", name, SERVO_PANEL_VERSION);
    else
      std::printf("%s %s\n", name, SERVO_PANEL_VERSION);
    line.exit_code = 0;
  } else if (line.options.log) {
    FrameLogFile::Opened opened = FrameLogFile::Open(*line.options.log);
    if (opened.log) {
      line.log = std::move(opened.log);
    } else {
      std::fprintf(stderr, "%s: %s\n", name, opened.error.c_str());
      line.exit_code = kExitUsage;
    }
  }
  return line;
}
