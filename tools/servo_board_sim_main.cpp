#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/board_sim/frame_log_reader.h"
#include "tools/board_sim/replay_board.h"
#include "tools/board_sim/simulated_board.h"
#include "tools/cli/device_link.h"
#include "tools/cli/panel_link_hint.h"
#include "tools/cli/sim_options.h"
#include "tools/cli/unplug_schedule.h"

namespace {

constexpr const char* kProgram = "servo-board-sim";
// Exit codes: a command line or a replay file that cannot be used is the caller's to fix.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// The signals taken with sigwait: the stop signals, and the one that pulls or puts back the cable.
constexpr int kUnplugSignal = SIGUSR1;
sigset_t TakenSignals() {
  sigset_t set = StopSignals();
  sigaddset(&set, kUnplugSignal);
  return set;
}

// The next of `signals`, or 0 once `due` has come first.
int NextSignal(const sigset_t& signals, std::optional<UnplugSchedule::Clock::time_point> due) {
  for (;;) {
    if (!due) {
      int signal_number = 0;
      if (sigwait(&signals, &signal_number) == 0) return signal_number;
      continue;
    }
    const auto left = *due - UnplugSchedule::Clock::now();
    if (left <= UnplugSchedule::Clock::duration::zero()) return 0;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    const int signal_number = sigtimedwait(&signals, nullptr, &timeout);
    if (signal_number > 0) return signal_number;
    if (errno == EAGAIN) return 0;
  }
}

void PrintHowToConnect(const std::string& device, const SimOptions& options) {
  if (options.link) {
    std::printf("linked %s -> %s -> %s\n", options.link->c_str(),
                std::filesystem::read_symlink(*options.link).c_str(), device.c_str());
  } else {
    std::printf("%s\n", PanelLinkHint(device).c_str());
  }
}

const char* Reason(int error) {
  return error != 0 ? std::strerror(error) : "the reason is unknown";
}

// Whether what was printed reached standard output.
bool Told() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  if (errno == 0) errno = EBADF;
  return false;
}

// Streams (or replays) until Ctrl-C, SIGTERM or SIGHUP; the signals are taken with sigwait so that
// the links are removed and the board stopped in plain code, not in a handler. A link asked for
// points at the board's plugged-in name, which in turn points at the device, as a binding to a
// USB adapter goes through its name under /dev/serial/by-id.
template <typename Board>
int Serve(Board& board, const SimOptions& options, const char* note = nullptr) {
  const std::filesystem::path plugged_in_name = options.link ? PluggedInName() : "";
  std::optional<DeviceLink> plugged_in;
  std::optional<DeviceLink> link;
  if (options.link) {
    plugged_in.emplace(plugged_in_name, board.DevicePath());
    link.emplace(*options.link, plugged_in_name);
  }

  std::printf("%s\n", board.DevicePath().c_str());
  // The device's path is what a script or the user connects by: a board that cannot tell it
  // (standard output closed, or a full disk) would stream to no one.
  if (!Told()) {
    std::fprintf(stderr, "%s: cannot write the device path %s to standard output: %s\n", kProgram,
                 board.DevicePath().c_str(), Reason(errno));
    return kExitFailure;
  }
  if (!options.quiet) {
    PrintHowToConnect(board.DevicePath(), options);
    if (note) std::printf("%s\n", note);
    board.SetOnServoByte([](std::uint8_t b) { std::printf("servo %u\n", b); });
  }

  board.Start();
  if constexpr (requires { board.Unplug(); }) {
    // The cable comes and goes until a stop signal: the plugged-in name goes with the device, as
    // udev's names under /dev/serial do, and comes back pointing at the new one; the link to it,
    // the user's binding, stays.
    UnplugSchedule schedule(options.unplug, UnplugSchedule::Clock::now());
    for (;;) {
      const int signal_number = NextSignal(TakenSignals(), schedule.NextChange());
      if (signal_number != 0 && signal_number != kUnplugSignal) break;
      if (schedule.Plugged()) {
        board.Unplug();
        plugged_in.reset();
        if (!options.quiet) std::printf("unplugged\n");
      } else {
        board.Replug();
        if (options.link) plugged_in.emplace(plugged_in_name, board.DevicePath());
        std::printf("%s\n", board.DevicePath().c_str());
      }
      schedule.Changed(UnplugSchedule::Clock::now());
    }
  } else {
    const sigset_t stop = StopSignals();
    int signal_number = 0;
    sigwait(&stop, &signal_number);
  }
  board.Stop();
  if (!options.quiet) {
    std::fprintf(stderr, "%s: stopped after %llu bytes\n", kProgram,
                 static_cast<unsigned long long>(board.BytesSent()));
  }
  return 0;
}

// Each note of the log on stderr, as it is found; `stop_ending` says what a stop means now.
void Tell(const std::string& file, const LogNote& note, const char* stop_ending) {
  const char* text = note.text.c_str();
  switch (note.kind) {
    case LogNote::Kind::kSkipped:
      std::fprintf(stderr, "%s: %s:%zu: skipped, %s\n", kProgram, file.c_str(), note.line, text);
      break;
    case LogNote::Kind::kLongPause:
      std::fprintf(stderr, "%s: %s:%zu: %s; the replay waits too\n", kProgram, file.c_str(),
                   note.line, text);
      break;
    case LogNote::Kind::kStopped:
      std::fprintf(stderr, "%s: %s:%zu: %s; %s\n", kProgram, file.c_str(), note.line, text,
                   stop_ending);
      break;
    case LogNote::Kind::kUnreadable:
      std::fprintf(stderr, "%s: reading %s failed: %s; %s\n", kProgram, file.c_str(), text,
                   stop_ending);
      break;
  }
}

// The log opened and read as far as its first frame; nullopt, said on stderr, when it cannot be
// played.
std::optional<FrameLogReader> OpenLog(const std::string& file, bool loop) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a FIFO waits for its writer here
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", kProgram, file.c_str(), Reason(errno));
    return std::nullopt;
  }
  FrameLogReader log{UniqueFd(fd)};
  if (loop && !log.CanRewind()) {
    std::fprintf(stderr, "%s: --loop needs a file that can be read again, and %s is a pipe\n",
                 kProgram, file.c_str());
    return std::nullopt;
  }
  log.SetOnNote([&file](const LogNote& note) { Tell(file, note, "the file is not replayed"); });
  for (;;) {
    switch (log.Advance()) {
      case FrameLogReader::Step::kFrame:
        return log;
      case FrameLogReader::Step::kWait: {
        pollfd input{log.Fd(), POLLIN, 0};
        ::poll(&input, 1, -1);
        break;
      }
      case FrameLogReader::Step::kEnd:
        if (!log.Stop()) {
          std::fprintf(stderr, "%s: %s holds no frames to replay\n", kProgram, file.c_str());
        }
        return std::nullopt;
    }
  }
}

int Replay(const SimOptions& options) {
  const std::string& file = options.replay.file;
  // Nothing is made yet that an end would have to tidy up: while the file opens (a FIFO that no
  // one writes, say) and up to its first frame, Ctrl-C and SIGTERM end the program at once.
  const sigset_t stop = StopSignals();
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  std::optional<FrameLogReader> log = OpenLog(file, options.replay.pace.loop);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  if (!log) return kExitUsage;
  // From here the log is read on the board's thread as it plays.
  log->SetOnNote([file](const LogNote& note) { Tell(file, note, "the replay stops here"); });
  ReplayBoard board(std::move(*log), options.replay.pace);
  if (!options.quiet) {
    board.SetOnFinished([](std::uint64_t frames) {
      std::printf("replay finished after %llu frames\n", static_cast<unsigned long long>(frames));
    });
  }
  const int status =
      Serve(board, options,
            options.replay.pace.now ? nullptr : "the replay starts with the first servo byte");
  // A file that turned out not to be a log is the caller's to fix, as it is before the start.
  return status == 0 && board.LogStop() ? kExitUsage : status;
}

int Simulate(const SimOptions& options) {
  SimulatedBoard board(options.board);
  return Serve(board, options);
}

}  // namespace

int main(int argc, char** argv) {
  // Closed, its number would go to the first file opened (the pseudo-terminal), and the device's
  // path be written there instead of told.
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    std::fprintf(stderr,
                 "%s: standard output is closed, so the device path could not be told; give it "
                 "one (>/dev/null if it is not wanted)\n",
                 kProgram);
    return kExitFailure;
  }
  const ParsedSimOptions parsed = ParseSimOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, parsed.error.c_str(), SimUsage(kProgram).c_str());
    return kExitUsage;
  }
  if (parsed.options.help || parsed.options.version) {
    if (parsed.options.help)
      std::fputs(SimUsage(kProgram).c_str(), stdout);
    else
      std::printf("%s (servo-panel) %s\n", kProgram, SERVO_PANEL_VERSION);
    if (Told()) return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgram, Reason(errno));
    return kExitFailure;
  }

  // Line by line, so that a script reading the device path gets it at once.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A reader that has gone away must not end the board before it tidies up.
  signal(SIGPIPE, SIG_IGN);
  const sigset_t taken = TakenSignals();
  pthread_sigmask(SIG_BLOCK, &taken, nullptr);

  try {
    return parsed.options.Replaying() ? Replay(parsed.options) : Simulate(parsed.options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    return kExitFailure;
  }
}
