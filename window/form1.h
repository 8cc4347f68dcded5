#pragma once

#include <cstdint>
#include <string>

#include "panel/frame_slots.h"
#include "platform/form_events.h"

class PanelView;
class SerialPort;
class UserNotice;

// The one window: owns the state of the whole run and runs each event's handler.
// A failure inside a handler ends that handler where it stands and is shown to the user;
// the program goes on with the next event.
class Form1 final : public FormEvents {
 public:
  Form1(PanelView& view, SerialPort& MSComm1, UserNotice& notice);
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  void Load() override;
  void Click(CommandName button) override;
  void Change(ScrollBarName bar) override;
  void OnComm();

  // False once the program has been ended; no handler runs after that.
  bool Running() const { return running_; }
  // Why Load could not finish, if it could not; the program then ends without showing the window.
  const std::string& LoadFailure() const { return load_failure_; }

 private:
  template <typename Handler>
  void Run(Handler handler);

  PanelView& view_;
  SerialPort& MSComm1_;
  UserNotice& notice_;
  bool running_ = true;
  std::string load_failure_;

  FrameSlotTexts FrameSlots{};
  std::int16_t FramePosition = 0;
  std::int16_t PortIndex = 0;
};
