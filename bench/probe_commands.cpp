/*
 * Runs the probe's end of the text protocol inside the Qt event loop. Input bytes collect until a
 * newline completes a command, and the handler registered under exactly that text runs at once.
 * The first-paint line leaves by the same Reply, but a paint event sets it off, not a command.
 */
#include "bench/probe_commands.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "bench/bench_clock.h"

ProbeCommands::ProbeCommands() : notifier_(STDIN_FILENO, QSocketNotifier::Read) {
  connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadCommands(); });
}

void ProbeCommands::On(const std::string& command, std::function<void()> run) {
  // A second handler for the same command replaces the first.
  commands_[command] = std::move(run);
}

void ProbeCommands::Reply(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Standard output into a pipe is buffered, so without the flush a harness could wait for a reply
  // still held here.
  std::fflush(stdout);
}

void ProbeCommands::ReplyUsage() {
  const ProcessUsage usage = SelfUsage();
  Reply("usage " + std::to_string(usage.cpu_ns) + " " + std::to_string(usage.voluntary_switches) +
        " " + std::to_string(usage.involuntary_switches) + " " +
        std::to_string(usage.resident_bytes));
}

void ProbeCommands::ReadCommands() {
  char chunk[1024];
  const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
  if (got <= 0) {
    // Input at its end stays readable, so the notifier would keep firing until the loop quits.
    notifier_.setEnabled(false);
    QCoreApplication::quit();
    return;
  }
  // A read may end mid-command: "us" waits here until "age\n" arrives.
  pending_.append(chunk, static_cast<std::size_t>(got));
  for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
    const std::string command = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (const auto found = commands_.find(command); found != commands_.end())
      found->second();
    else
      Reply("unknown " + command);
  }
}

FirstPaintReport::FirstPaintReport() {
  // A filter on the application object sees the events of all its widgets, so the application must
  // exist first.
  QCoreApplication::instance()->installEventFilter(this);
}

bool FirstPaintReport::eventFilter(QObject* watched, QEvent* event) {
  if (seen_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
  seen_ = true;
  QCoreApplication::instance()->removeEventFilter(this);
  QWidget* window = static_cast<QWidget*>(watched)->window();
  // A zero timer runs once the paint pass that this event belongs to has ended.
  QTimer::singleShot(0, this, [window] {
    ProbeCommands::Reply("first-paint " + std::to_string(MonotonicNs()) + " " +
                         std::to_string(window->width()) + " " + std::to_string(window->height()));
  });
  return false;
}
