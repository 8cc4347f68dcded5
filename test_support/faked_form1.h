#pragma once

#include "form/form1.h"
#include "test_support/call_log.h"
#include "test_support/recording_notice.h"
#include "test_support/recording_panel_view.h"
#include "test_support/recording_serial_port.h"

// Form1 on recording fakes of the window, the serial port and the notice, sharing one log.
struct FakedForm1 {
  CallLog log;
  RecordingPanelView view{log};
  RecordingSerialPort MSComm1{log};
  RecordingNotice notice;
  Form1 form{view, MSComm1, notice};
};
