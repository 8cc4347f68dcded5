#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/board_sim/simulated_board.h"

// What servo-board-sim was asked to do.
struct SimOptions {
  BoardOptions board;
  bool quiet = false;
  std::optional<std::string> link;  // a symbolic link to make to the device while running
  bool help = false;
};

struct ParsedSimOptions {
  SimOptions options;
  std::string error;  // empty when the command line was good
};

ParsedSimOptions ParseSimOptions(int argc, char* const* argv);

std::string SimUsage(std::string_view program);
