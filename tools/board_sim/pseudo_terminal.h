#pragma once

#include <string>

#include "tools/board_sim/unique_fd.h"

// A pseudo-terminal pair for playing a serial device: the master is ours, the slave path is what
// the other program opens. The master is non-blocking and raw, so bytes pass both ways unchanged.
// We hold a slave descriptor of our own as well: without it the master reads fail with EIO and
// poll reports a hang-up whenever the other program has the port closed.
class PseudoTerminal {
 public:
  PseudoTerminal();  // throws std::system_error

  int Master() const { return master_.Get(); }
  const std::string& SlavePath() const { return slave_path_; }

 private:
  UniqueFd master_;
  std::string slave_path_;
  UniqueFd own_slave_;
};
