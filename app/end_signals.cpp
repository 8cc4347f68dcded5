/*
 * Turns an asynchronous signal into an ordinary call from the Qt event loop by way of a pipe. The
 * constructor makes the pipe and installs the handler, the handler writes one byte per signal, and
 * the notifier from Deliver() reads the bytes and calls `ended`. The destructor puts the earlier
 * handling back before it closes the pipe. Where Q_OS_UNIX is not defined, nothing is installed
 * and Deliver() returns null.
 */
#include "app/end_signals.h"

#include <QSocketNotifier>
#include <QtGlobal>
#include <utility>

#ifdef Q_OS_UNIX

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the handler, which is given nothing but the signal's number.
volatile sig_atomic_t wake_fd = -1;

void OnEndSignal(int signal) {
  // The handler can interrupt code between a failed call and its look at errno, so write() must
  // leave no trace there.
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(wake_fd, &number, 1);
  errno = saved;
}

}  // namespace

struct EndSignals::Installed {
  std::array<int, 2> pipe{-1, -1};
  std::array<struct sigaction, kEndSignals.size()> before{};
};

EndSignals::EndSignals() : installed_(std::make_unique<Installed>()) {
  Installed& in = *installed_;
  // Non-blocking at both ends: a full pipe cannot hang the handler, and the read loop in Deliver()
  // stops once the pipe is empty.
  if (::pipe2(in.pipe.data(), O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::runtime_error("cannot make the pipe for the end signals");
  wake_fd = in.pipe[1];
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < kEndSignals.size(); ++i)
    ::sigaction(kEndSignals[i], &action, &in.before[i]);
}

std::unique_ptr<QSocketNotifier> EndSignals::Deliver(std::function<void(int signal)> ended) const {
  const int read_fd = installed_->pipe[0];
  auto notifier = std::make_unique<QSocketNotifier>(read_fd, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated,
                   [read_fd, ended = std::move(ended)] {
                     unsigned char number = 0;
                     int first = 0;
                     // Empties the pipe but reports only the earliest signal: SIGTERM (15)
                     // followed by SIGINT (2) gives one call, ended(15).
                     while (::read(read_fd, &number, 1) == 1)
                       if (first == 0) first = number;
                     if (first != 0) ended(first);
                   });
  return notifier;
}

EndSignals::~EndSignals() {
  Installed& in = *installed_;
  for (std::size_t i = 0; i < kEndSignals.size(); ++i)
    ::sigaction(kEndSignals[i], &in.before[i], nullptr);
  wake_fd = -1;
  ::close(in.pipe[0]);
  ::close(in.pipe[1]);
}

#else

// Elsewhere the three signals do not end a windowed program.
struct EndSignals::Installed {};
EndSignals::EndSignals() : installed_(std::make_unique<Installed>()) {}
EndSignals::~EndSignals() = default;
std::unique_ptr<QSocketNotifier> EndSignals::Deliver(std::function<void(int)>) const {
  return nullptr;
}

#endif
