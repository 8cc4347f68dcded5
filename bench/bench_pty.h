#pragma once

#include <string>
#include <string_view>

#include "tools/pseudo_terminal/pseudo_terminal.h"

// The board's end of a pseudo-terminal for the benchmarks: the master in raw mode, written
// from any thread with blocking writes, plus a slave descriptor of our own that keeps the
// master usable while the panel has the port closed. The panel opens SlavePath().
class BenchPty {
 public:
  BenchPty();
  BenchPty(const BenchPty&) = delete;
  BenchPty& operator=(const BenchPty&) = delete;

  const std::string& SlavePath() const { return pty_.SlavePath(); }

  // Returns once the line has taken every byte.
  void WriteAll(std::string_view bytes);
  // Throws away whatever the panel has sent so far, without waiting.
  void DiscardIncoming();

 private:
  PseudoTerminal pty_;
};
