#pragma once

#include <array>

// The room the simulated board stands in, as its sensor head sees it: how far the wall is in each
// direction the servo can point. Servo 0 faces a near wall, 100 looks down the length of the room.
struct WallSample {
  double servo_position;
  double distance;
};

inline constexpr std::array<WallSample, 11> kRoomWalls = {{
    {0, 58},
    {10, 62},
    {20, 72},
    {30, 95},
    {40, 140},
    {50, 215},
    {60, 305},
    {70, 410},
    {80, 540},
    {90, 470},
    {100, 430},
}};

// The wall distance toward a servo position, interpolated between the samples; positions outside
// 0..100 see the nearest end.
double WallDistanceAt(double servo_position);
