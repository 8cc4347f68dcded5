#pragma once

#include <functional>
#include <string>

#include "form/shown_frame_subscribers.h"
#include "panel/form_context.h"
#include "panel/form_events.h"
#include "panel/shown_frame.h"

class PanelView;
class SerialPort;
class SerialPortError;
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
  void Closed() override;
  void OnComm();

  // MSComm1 has opened its port, whatever opened it: frames count afresh from the next byte
  // and a notice about that port is withdrawn.
  void PortOpened();
  // The open line failed outside any handler (a hang-up); the port is closed by then.
  void LineFailed(const std::string& message);

  // Told after each OnComm that completed and showed a frame, with what it showed, until the
  // subscription is dropped; a frame whose handler failed part way is not told. For the log and
  // other views beside the window: the handlers are unchanged.
  [[nodiscard]] ShownFrameSubscribers::Subscription SubscribeToShownFrames(
      ShownFrameSubscribers::Subscriber subscriber);

  // Told after each OnComm on which the frame count moved to follow the line, with how many bytes
  // it was out by; the user is told in a notice as well.
  void SetOnRealigned(std::function<void(std::int16_t shift)> on_realigned);

  // False once the program has been ended; no handler runs after that.
  bool Running() const { return running_; }
  // Why Load could not finish, if it could not; the program then ends without showing the window.
  const std::string& LoadFailure() const { return load_failure_; }
  // The state the handlers share, for tests and tools that look at it.
  const FormState& State() const { return form_.state; }

 private:
  template <typename Handler>
  void Run(Handler handler);
  void Report(const SerialPortError& failure);

  FormContext form_;
  UserNotice& notice_;
  ShownFrameSubscribers shown_frame_subscribers_;
  std::function<void(std::int16_t)> on_realigned_;
  bool running_ = true;
  std::string load_failure_;
};
