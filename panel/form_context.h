#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "panel/frame_aligner.h"
#include "panel/short_text.h"

class PanelView;
class SerialPort;

// The four text slots in which the receive handler assembles a telemetry frame.
using FrameSlotTexts = std::array<ShortText, 4>;

// The state the window keeps for the whole run, in the plain fields the handlers share.
struct FormState {
  FrameSlotTexts FrameSlots{};
  // The slot the next received byte goes to; 0 to 3 between events.
  std::int16_t FramePosition = 0;
  // Moves FramePosition when the line's pauses agree that it is out of step with the board.
  FrameAligner Aligner{};
  // The port selector's place in its cycle; 0 to 3 between events.
  std::int16_t PortIndex = 0;
};

// What every handler works on: the window's controls, its serial component and its state.
struct FormContext {
  PanelView& view;
  SerialPort& MSComm1;
  FormState state{};
};

// Adds 1 to a 16-bit counter, failing rather than wrapping on overflow.
constexpr std::int16_t AddOne(std::int16_t counter) {
  if (counter == std::numeric_limits<std::int16_t>::max())
    throw std::overflow_error("16-bit counter overflow");
  return static_cast<std::int16_t>(counter + 1);
}
