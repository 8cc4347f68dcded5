#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <optional>

#include "tools/board_sim/simulated_board.h"
#include "tools/cli/device_link.h"
#include "tools/cli/sim_options.h"

namespace {

constexpr const char* kProgram = "servo-board-sim";

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void PrintHowToConnect(const SimulatedBoard& board, const SimOptions& options) {
  if (options.link) {
    std::printf("linked %s -> %s\n", options.link->c_str(), board.DevicePath().c_str());
  } else {
    std::printf("point COM 2 at it: ln -sf %s ~/.config/servo-panel/com2\n",
                board.DevicePath().c_str());
  }
}

int Run(const SimOptions& options) {
  SimulatedBoard board(options.board);
  std::optional<DeviceLink> link;
  if (options.link) link.emplace(*options.link, board.DevicePath());

  std::printf("%s\n", board.DevicePath().c_str());
  if (!options.quiet) {
    PrintHowToConnect(board, options);
    board.SetOnServoByte([](std::uint8_t b) { std::printf("servo %u\n", b); });
  }

  board.Start();
  const sigset_t stop = StopSignals();
  int signal_number = 0;
  sigwait(&stop, &signal_number);
  board.Stop();
  if (!options.quiet) {
    std::fprintf(stderr, "%s: stopped after %llu bytes\n", kProgram,
                 static_cast<unsigned long long>(board.BytesSent()));
  }
  return 0;
}

}  // namespace

// Streams until Ctrl-C or SIGTERM; the signals are taken with sigwait so that the link is removed
// and the board stopped in plain code, not in a handler.
int main(int argc, char** argv) {
  const ParsedSimOptions parsed = ParseSimOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, parsed.error.c_str(), kProgram);
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(SimUsage(kProgram).c_str(), stdout);
    return 0;
  }

  // Line by line, so that a script reading the device path gets it at once.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A reader that has gone away must not end the board before it tidies up.
  signal(SIGPIPE, SIG_IGN);
  const sigset_t stop = StopSignals();
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  try {
    return Run(parsed.options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    return 1;
  }
}
