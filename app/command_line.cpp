#include "app/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kExitUsage = 2;

// What --help and --version printed reached its reader: into /dev/full, or a closed pipe, it did
// not, and the program must not say it succeeded.
int PrintedExitCode(const char* name) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name,
               std::strerror(errno != 0 ? errno : EIO));
  return EXIT_FAILURE;
}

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
    line.exit_code = PrintedExitCode(name);
  } else if (line.options.version) {
    // The demo says which package it belongs to.
    if (program == PanelProgram::kDemo)
      std::printf("%s (servo-panel) %s\n", name, SERVO_PANEL_VERSION);
    else
      std::printf("%s %s\n", name, SERVO_PANEL_VERSION);
    line.exit_code = PrintedExitCode(name);
  } else if (line.options.log) {
    // A log that exists already is opened now, one to be made only once the program can run.
    const std::string& path = *line.options.log;
    struct stat status {};
    if (path == "-" || ::stat(path.c_str(), &status) == 0) {
      if (const std::optional<int> failed = OpenLog(line, name)) line.exit_code = failed;
    } else if (const std::string why = FrameLogFile::WhyNotCreated(path); !why.empty()) {
      std::fprintf(stderr, "%s: %s\n", name, why.c_str());
      line.exit_code = kExitUsage;
    }
  }
  return line;
}

std::optional<int> OpenLog(CommandLine& line, const char* name) {
  if (!line.options.log || line.log) return std::nullopt;
  FrameLogFile::Opened opened = FrameLogFile::Open(*line.options.log);
  if (!opened.log) {
    std::fprintf(stderr, "%s: %s\n", name, opened.error.c_str());
    return kExitUsage;
  }
  line.log = std::move(opened.log);
  return std::nullopt;
}
