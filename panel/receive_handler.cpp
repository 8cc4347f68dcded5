#include "panel/receive_handler.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "panel/bar_graphs.h"
#include "panel/control_roles.h"
#include "panel/form_context.h"
#include "panel/panel_view.h"
#include "panel/pulse_indicator.h"
#include "panel/serial_port.h"
#include "panel/short_text.h"
#include "panel/text_readings.h"

namespace {

constexpr std::int16_t kFrameLength = 4;
// Slots of a frame; once the frame is joined, the sonar low slot holds the whole distance.
constexpr std::size_t kSonarLow = 0;
constexpr std::size_t kSonarHigh = 1;
constexpr std::size_t kInfraredDistance = 2;
constexpr std::size_t kInfraredPulse = 3;
constexpr double kSonarHighUnit = 256;

// The received character's code, which is the byte's value.
std::uint8_t CharacterCode(std::string_view received) {
  return static_cast<unsigned char>(received.front());
}

// Leaves low + 256 x high in the low slot and "0" in the high slot, as adding 256 to the low
// slot once for each unit taken off the high slot would. Both slots hold byte texts here,
// written by this frame, so the sum is a whole number from 0 to 65535.
void JoinSonarBytes(FrameSlotTexts& slots) {
  const double high = ParseNumberStrict(slots[kSonarHigh].View());
  if (!(high > 0)) return;
  const double joined = ParseNumberStrict(slots[kSonarLow].View()) + kSonarHighUnit * high;
  slots[kSonarLow].Assign(DecimalDigits(static_cast<std::uint32_t>(joined)).Text());
  slots[kSonarHigh].Assign(ByteText(0));
}

// The bar graphs take what the box shows after the write, so typing into it changes nothing.
double ShowAndReadBack(PanelView& view, TextBoxName box, std::string_view reading) {
  view.SetText(box, reading);
  return ParseLeadingNumber(view.Text(box));
}

}  // namespace

void ReceiveTelemetryByte(FormContext& form) {
  FormState& s = form.state;
  const std::string received = form.MSComm1.Input();
  if (received.empty()) return;  // no character after all: nothing to store or show
  s.FramePosition = s.Aligner.Place(form.MSComm1.InputQuietMs(), s.FramePosition);
  s.FrameSlots.at(static_cast<std::size_t>(s.FramePosition))
      .Assign(ByteText(CharacterCode(received)));
  s.FramePosition = AddOne(s.FramePosition);
  if (s.FramePosition == kFrameLength) {
    s.FramePosition = 0;
    JoinSonarBytes(s.FrameSlots);
    ShowSonarDistance(form.view,
                      ShowAndReadBack(form.view, kSonarBox, s.FrameSlots[kSonarLow].View()));
    ShowInfraredDistance(form.view, ShowAndReadBack(form.view, kInfraredBox,
                                                    s.FrameSlots[kInfraredDistance].View()));
    form.view.SetText(kPulseBox, s.FrameSlots[kInfraredPulse].View());
    ShowPulseOutline(form.view, s.FrameSlots[kInfraredPulse].View());
  }
  ShowPulseFill(form.view, s.FrameSlots[kInfraredPulse].View());
}

void StartNewFrameCount(FormContext& form) {
  form.state.FramePosition = 0;
  form.state.Aligner.Forget();
}
