#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl-C, the terminal or the session going away) become a
// call on the window's thread, so that they end the program the way QUIT does rather than
// killing it with the port and its lock file still held. The handler only writes the signal's
// number into a pipe; Qt reads it from the event loop. Made as the program's first step, so that
// a signal during start-up waits in the pipe until the window can end; Deliver() names who ends
// it once the event loop can run. The earlier handling of the three signals comes back when this
// goes. Only one may exist at a time.
class EndSignals {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Needs the QApplication; a signal that came before is told as soon as the event loop runs.
  // Delivery stops when the returned notifier goes, which must be before the QApplication does.
  [[nodiscard]] std::unique_ptr<QSocketNotifier> Deliver(
      std::function<void(int signal)> ended) const;

 private:
  struct Installed;
  std::unique_ptr<Installed> installed_;
};
