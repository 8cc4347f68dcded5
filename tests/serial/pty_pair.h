#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "tools/pseudo_terminal/pseudo_terminal.h"

// Runs the Qt event loop until `done` holds or the time is up; true when it holds.
bool PumpEventsUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs the Qt event loop for the whole time.
void PumpEventsFor(std::chrono::milliseconds duration);
// Runs a real, blocking Qt event loop for the whole time, as the program does: where the
// pumps above nap between rounds, this one spins if something keeps waking it.
void RunEventLoopFor(std::chrono::milliseconds duration);

// The board's end of a pseudo-terminal: the master in raw mode, plus a slave descriptor of
// the test's own, which keeps the master readable and writable while the panel has the port
// closed. The panel opens SlavePath(). Failures of the pseudo-terminal itself throw.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  // The line settings the panel's side has now.
  termios SlaveSettings() const;

  // Sends every byte to the panel, running the event loop whenever the line is full.
  void Write(std::string_view bytes);
  // What the panel sent: reads until `count` bytes came or the time is up, running the event
  // loop meanwhile.
  std::string Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Everything the panel sends within `duration`.
  std::string ReadFor(std::chrono::milliseconds duration);

  // Closes the board's end, as pulling the cable would; the pair is of no further use.
  void HangUp();

 private:
  // One read of whatever waits on the master, appended to `into`; true if there was any.
  bool ReadWaiting(std::string& into, std::size_t most);

  PseudoTerminal pty_;
  std::string slave_path_;
};
