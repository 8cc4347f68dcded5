/*
 * Routes window events and serial-port callbacks to handler functions, lending them the view, the
 * port and the form's own state. Load, clicks, servo changes and received data all test running_
 * before their handler starts. Once Load fails or Command2 is clicked, the flag stays false and
 * later events do nothing.
 */
#include "window/form1.h"

#include <exception>

#include "panel/port_selector.h"
#include "panel/receive_handler.h"
#include "panel/servo_handler.h"
#include "platform/panel_view.h"
#include "platform/serial_port.h"
#include "platform/user_notice.h"
#include "window/startup.h"

Form1::Form1(PanelView& view, SerialPort& MSComm1, UserNotice& notice)
    : view_(view), MSComm1_(MSComm1), notice_(notice) {
  // The callback keeps a raw this, so the form must outlive any call the port can make.
  MSComm1_.SetOnComm([this] { OnComm(); });
}

template <typename Handler>
void Form1::Run(Handler handler) {
  if (!running_) return;
  try {
    handler();
  } catch (const std::exception& failure) {
    notice_.ShowNotice(failure.what());
  }
}

// The rest of the program relies on what Load leaves, so a failure here ends the program.
void Form1::Load() {
  if (!running_) return;
  try {
    LoadForm1(view_, MSComm1_, PortIndex);
  } catch (const std::exception& failure) {
    load_failure_ = failure.what();
    // Cleared before the notice, so an event arriving while it is shown starts no handler.
    running_ = false;
    notice_.ShowNotice(load_failure_);
    view_.EndProgram();
  }
}

void Form1::Click(CommandName button) {
  switch (button) {
    case CommandName::Command2:
      Run([this] {
        // Cleared first, so even if QuitForm1 throws, no further handler runs.
        running_ = false;
        QuitForm1(view_);
      });
      return;
    case CommandName::Command4:
      Run([this] { SelectNextPort(view_, MSComm1_, PortIndex); });
      return;
  }
}

void Form1::Change(ScrollBarName bar) {
  if (bar == ScrollBarName::SERVO) Run([this] { ChangeServo(view_, MSComm1_); });
}

void Form1::OnComm() {
  Run([this] { ReceiveTelemetryByte(MSComm1_, view_, FrameSlots, FramePosition); });
}
