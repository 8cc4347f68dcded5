#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl-C, the terminal or the session going away) become a
// call on the window's thread, so that they end the program the way QUIT does rather than
// killing it with the port and its lock file still held. The handler only writes the signal's
// number into a pipe; Qt reads it from the event loop. The earlier handling of the three
// signals comes back when this goes. Only one may exist at a time.
class EndSignals {
 public:
  explicit EndSignals(std::function<void(int signal)> ended);
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  struct Installed;
  std::unique_ptr<Installed> installed_;
};
