#include "tests/serial/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kNap{1};
constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("pseudo-terminal: " + what + ": " + std::strerror(errno));
}

// One round of the event loop without waiting; true if it had something to do.
bool ProcessEvents() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
}

// Sleeps until the master is ready for `events` or a millisecond has passed.
void AwaitMaster(int master, short events) {
  pollfd line{master, events, 0};
  ::poll(&line, 1, static_cast<int>(kNap.count()));
}

}  // namespace

bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const bool busy = ProcessEvents();
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    if (!busy) std::this_thread::sleep_for(kNap);
  }
}

void PumpEventsFor(std::chrono::milliseconds duration) {
  PumpEventsUntil([] { return false; }, duration);
}

void RunEventLoopFor(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

PtyPair::PtyPair() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0) Fail("posix_openpt");
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("grantpt/unlockpt");
  const char* name = ::ptsname(master_);
  if (!name) Fail("ptsname");
  slave_path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave_ < 0) Fail("open " + slave_path_);
  // Raw from the start, so that nothing the board sends is echoed back while the port is
  // closed.
  termios raw{};
  if (::tcgetattr(master_, &raw) != 0) Fail("tcgetattr");
  ::cfmakeraw(&raw);
  if (::tcsetattr(master_, TCSANOW, &raw) != 0) Fail("tcsetattr");
}

PtyPair::~PtyPair() {
  HangUp();
}

termios PtyPair::SlaveSettings() const {
  termios settings{};
  if (::tcgetattr(slave_, &settings) != 0) Fail("tcgetattr " + slave_path_);
  return settings;
}

void PtyPair::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) Fail("write");
    if (!ProcessEvents()) AwaitMaster(master_, POLLOUT);
  }
}

bool PtyPair::ReadWaiting(std::string& into, std::size_t most) {
  char chunk[kChunk];
  const ssize_t got = ::read(master_, chunk, std::min(most, sizeof chunk));
  if (got > 0) into.append(chunk, static_cast<std::size_t>(got));
  if (got < 0 && errno != EAGAIN && errno != EINTR) Fail("read");
  return got > 0;
}

std::string PtyPair::Read(std::size_t count, std::chrono::milliseconds timeout) {
  std::string got;
  const auto deadline = Clock::now() + timeout;
  while (got.size() < count) {
    const bool busy = ProcessEvents();
    const bool read = ReadWaiting(got, count - got.size());
    if (got.size() >= count || Clock::now() >= deadline) break;
    if (!busy && !read) AwaitMaster(master_, POLLIN);
  }
  return got;
}

std::string PtyPair::ReadFor(std::chrono::milliseconds duration) {
  std::string got;
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    const bool busy = ProcessEvents();
    const bool read = ReadWaiting(got, kChunk);
    if (!busy && !read) AwaitMaster(master_, POLLIN);
  }
  return got;
}

void PtyPair::HangUp() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}
