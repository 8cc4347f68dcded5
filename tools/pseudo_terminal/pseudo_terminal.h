#pragma once

#include <string>

#include "tools/pseudo_terminal/unique_fd.h"

// A pseudo-terminal pair for playing a serial device: the master is ours, the slave path is what
// the other program opens. The master is raw, so bytes pass both ways unchanged. We hold a slave
// descriptor of our own as well: without it the master reads fail with EIO and poll reports a
// hang-up whenever the other program has the port closed.
class PseudoTerminal {
 public:
  // Blocking: writes on the master wait for room, for a writer thread of its own. NonBlocking:
  // they fail with EAGAIN instead, for a caller that polls.
  enum class Writes { NonBlocking, Blocking };

  explicit PseudoTerminal(Writes writes = Writes::NonBlocking);  // throws std::system_error

  int Master() const { return master_.Get(); }
  // Our own slave descriptor: the panel's side of the line, for reading its settings back.
  int OwnSlave() const { return own_slave_.Get(); }
  const std::string& SlavePath() const { return slave_path_; }

  // From now on the master hangs up whenever nobody else has the slave open.
  void CloseOwnSlave() { own_slave_.Reset(); }
  // Closes the master and our slave, as pulling the cable would; the pair is of no further use.
  void HangUp() {
    own_slave_.Reset();
    master_.Reset();
  }

 private:
  UniqueFd master_;
  std::string slave_path_;
  UniqueFd own_slave_;
};
