/*
 * Plays the board's end of a serial line on the same thread as the panel's Qt code, so waiting for
 * the panel has to turn the event loop as well. Reads and writes go to the master descriptor; when
 * neither the loop nor the line has work, they poll for at most a millisecond and try again.
 * Deadlines use the steady clock, and errors other than EAGAIN and EINTR throw with the errno
 * text.
 */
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
constexpr std::size_t kChunk = std::size_t{64} * 1024;

// Call this straight after the failing call: the text comes from errno, which later calls may
// overwrite.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("pseudo-terminal: " + what + ": " + std::strerror(errno));
}

// One round of the event loop without waiting; true if it had something to do.
bool ProcessEvents() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // A thread without a dispatcher counts as idle, so callers still nap instead of spinning.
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
    // Tested after a round and before the deadline, so even a zero timeout gets one round and a
    // late success still counts.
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

PtyPair::PtyPair() : slave_path_(pty_.SlavePath()) {}

PtyPair::~PtyPair() = default;

termios PtyPair::SlaveSettings() const {
  termios settings{};
  if (::tcgetattr(pty_.OwnSlave(), &settings) != 0) Fail("tcgetattr " + slave_path_);
  return settings;
}

void PtyPair::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(pty_.Master(), bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // EAGAIN means a full line, not a failure: the panel may have to read before there is room, so
    // its events run first. No deadline applies here.
    if (written < 0 && errno != EAGAIN && errno != EINTR) Fail("write");
    if (!ProcessEvents()) AwaitMaster(pty_.Master(), POLLOUT);
  }
}

bool PtyPair::ReadWaiting(std::string& into, std::size_t most) {
  char chunk[kChunk];
  const ssize_t got = ::read(pty_.Master(), chunk, std::min(most, sizeof chunk));
  if (got > 0) into.append(chunk, static_cast<std::size_t>(got));
  if (got < 0 && errno != EAGAIN && errno != EINTR) Fail("read");
  return got > 0;
}

std::string PtyPair::Read(std::size_t count, std::chrono::milliseconds timeout) {
  std::string got;
  const auto deadline = Clock::now() + timeout;
  while (got.size() < count) {
    const bool busy = ProcessEvents();
    // Asks only for the missing bytes, so whatever lies beyond `count` stays on the master for the
    // next read. On a timeout the caller gets the shorter string.
    const bool read = ReadWaiting(got, count - got.size());
    if (got.size() >= count || Clock::now() >= deadline) break;
    if (!busy && !read) AwaitMaster(pty_.Master(), POLLIN);
  }
  return got;
}

std::string PtyPair::ReadFor(std::chrono::milliseconds duration) {
  std::string got;
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    const bool busy = ProcessEvents();
    const bool read = ReadWaiting(got, kChunk);
    if (!busy && !read) AwaitMaster(pty_.Master(), POLLIN);
  }
  return got;
}

void PtyPair::HangUp() {
  pty_.HangUp();
}
