#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/board_sim/replay_board.h"
#include "tools/board_sim/simulated_board.h"
#include "tools/cli/unplug_schedule.h"

// A recorded log, and how to play it back.
struct ReplayOptions {
  std::string file;  // empty: no replay
  ReplayPace pace;
};

// What servo-board-sim was asked to do.
struct SimOptions {
  BoardOptions board;
  ReplayOptions replay;  // a log to play back instead of the simulated readings
  UnplugPlan unplug;     // SIGUSR1 unplugs and plugs back in as well
  bool quiet = false;
  std::optional<std::string> link;  // a symbolic link to make to the device while running
  bool help = false;
  bool version = false;

  bool Replaying() const { return !replay.file.empty(); }
};

struct ParsedSimOptions {
  SimOptions options;
  std::string error;  // empty when the command line was good
};

ParsedSimOptions ParseSimOptions(int argc, char* const* argv);

std::string SimUsage(std::string_view program);
