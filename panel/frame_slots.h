#pragma once

#include <array>
#include <string>

// The four text slots in which the receive handler assembles a telemetry frame.
using FrameSlotTexts = std::array<std::string, 4>;
