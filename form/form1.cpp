#include "form/form1.h"

#include <exception>
#include <string_view>

#include "form/startup.h"
#include "panel/control_roles.h"
#include "panel/frame_aligner.h"
#include "panel/panel_view.h"
#include "panel/port_selector.h"
#include "panel/receive_handler.h"
#include "panel/serial_port.h"
#include "panel/servo_handler.h"
#include "panel/text_readings.h"
#include "panel/user_notice.h"

namespace {

// The slot that completes a frame, and where the shown readings are once it is joined.
constexpr std::int16_t kLastSlot = 3;
constexpr std::size_t kSonarSlot = 0;
constexpr std::size_t kInfraredSlot = 2;
constexpr std::size_t kPulseSlot = 3;

// The number a slot's decimal text spells, read as the handlers read it; the slots of a shown
// frame hold nothing else, and a slot no byte has reached yet is 0.
template <typename Number>
Number SlotNumber(std::string_view text) {
  return static_cast<Number>(ParseLeadingNumber(text));
}

ShownFrame ShownFrameOf(const FormContext& form) {
  const FrameSlotTexts& slots = form.state.FrameSlots;
  return {SlotNumber<std::uint16_t>(slots[kSonarSlot].View()),
          SlotNumber<std::uint8_t>(slots[kInfraredSlot].View()),
          SlotNumber<std::uint8_t>(slots[kPulseSlot].View()), form.view.Value(kServoScrollBar)};
}

}  // namespace

Form1::Form1(PanelView& view, SerialPort& MSComm1, UserNotice& notice)
    : form_{view, MSComm1}, notice_(notice) {
  form_.MSComm1.SetOnComm([this] { OnComm(); });
}

template <typename Handler>
void Form1::Run(Handler handler) {
  if (!running_) return;
  try {
    handler();
  } catch (const SerialPortError& failure) {
    Report(failure);
  } catch (const std::exception& failure) {
    notice_.ShowNotice(failure.what());
  }
}

void Form1::Report(const SerialPortError& failure) {
  if (failure.Port() == 0)
    notice_.ShowNotice(failure.what());
  else
    notice_.ShowPortNotice(failure.Port(), failure.what());
}

// The rest of the program relies on what Load leaves, so a failure here ends the program.
void Form1::Load() {
  if (!running_) return;
  try {
    LoadForm1(form_);
  } catch (const std::exception& failure) {
    load_failure_ = failure.what();
    running_ = false;
    notice_.ShowNotice(load_failure_);
    form_.view.EndProgram();
  }
}

void Form1::Click(CommandName button) {
  switch (button) {
    case kQuitButton:
      Run([this] {
        running_ = false;
        QuitForm1(form_);
      });
      return;
    case kSelectComButton: {
      // A notice belongs to the port it is about: once another port is shown, what it said
      // (and any promise to open that port again) no longer holds.
      const std::int16_t before = form_.MSComm1.CommPort();
      Run([this] { SelectNextPort(form_); });
      if (form_.MSComm1.CommPort() != before) notice_.WithdrawPortNotice(before);
      return;
    }
  }
}

void Form1::Change(ScrollBarName bar) {
  if (bar == kServoScrollBar) Run([this] { ChangeServo(form_); });
}

void Form1::Closed() {
  running_ = false;
}

void Form1::OnComm() {
  Run([this] {
    const bool completes_frame = form_.state.FramePosition == kLastSlot;
    ReceiveTelemetryByte(form_);
    if (const std::int16_t shift = form_.state.Aligner.TakeShift()) {
      notice_.ShowNotice(RealignmentMessage(shift));
      if (on_realigned_) on_realigned_(shift);
    }
    if (completes_frame && form_.state.FramePosition == 0 && !shown_frame_subscribers_.Empty())
      shown_frame_subscribers_.Tell(ShownFrameOf(form_), [this](const std::exception& failure) {
        notice_.ShowNotice(failure.what());
      });
  });
}

ShownFrameSubscribers::Subscription Form1::SubscribeToShownFrames(
    ShownFrameSubscribers::Subscriber subscriber) {
  return shown_frame_subscribers_.Subscribe(std::move(subscriber));
}

void Form1::SetOnRealigned(std::function<void(std::int16_t shift)> on_realigned) {
  on_realigned_ = std::move(on_realigned);
}

void Form1::PortOpened() {
  if (!running_) return;
  StartNewFrameCount(form_);
  notice_.WithdrawPortNotice(form_.MSComm1.CommPort());
}

void Form1::LineFailed(const std::string& message) {
  if (!running_) return;
  notice_.ShowPortNotice(form_.MSComm1.CommPort(), message);
}
