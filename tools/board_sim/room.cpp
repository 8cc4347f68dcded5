/*
 * Finds the wall distance by linear interpolation in a table whose servo positions must rise from
 * entry to entry.
 */
#include "tools/board_sim/room.h"

#include <algorithm>

double WallDistanceAt(double servo_position) {
  // Written as !(>) so that a NaN lands on the first sample too.
  if (!(servo_position > kRoomWalls.front().servo_position)) return kRoomWalls.front().distance;
  if (servo_position >= kRoomWalls.back().servo_position) return kRoomWalls.back().distance;
  const auto upper = std::find_if(kRoomWalls.begin(), kRoomWalls.end(), [&](const WallSample& s) {
    return s.servo_position >= servo_position;
  });
  const auto lower = upper - 1;
  // Position 45 lies between 40 (140) and 50 (215), so t is 0.5 and the distance 177.5.
  const double t =
      (servo_position - lower->servo_position) / (upper->servo_position - lower->servo_position);
  return lower->distance + t * (upper->distance - lower->distance);
}
