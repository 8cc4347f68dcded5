/*
 * Checks the form's start and end as exact sequences of calls on the fake view and port, which
 * share one log. LoadCalls builds the sequence expected of Load, and the tests compare the whole
 * log with it, so an added, missing or reordered call fails. The later tests end the program by
 * the quit button or by a failing Load, then raise further events to see that the log stays as it
 * was.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "form/form1.h"
#include "panel/control_roles.h"
#include "test_support/faked_form1.h"
#include "test_support/recording_notice.h"
#include "test_support/recording_panel_view.h"
#include "test_support/recording_serial_port.h"

namespace {

struct Form1Fixture : ::testing::Test, FakedForm1 {};

// The two cases differ in the answer to the first question and in one extra call: a port found
// open is closed before its settings are written.
CallLog LoadCalls(bool port_found_open) {
  CallLog expected = {"PortOpen? " + std::string(port_found_open ? "1" : "0")};
  if (port_found_open) expected.push_back("PortOpen 0");
  for (const char* line : {"CommPort 2", "Settings 9600,n,8,1", "RThreshold 1", "InBufferSize 1",
                           "InputLen 1", "Visible Shape1 1"})
    expected.push_back(line);
  for (BarGroup group : {BarGroup(kServoRightBars), BarGroup(kServoLeftBars), BarGroup(kSonarBars),
                         BarGroup(kInfraredBars)})
    for (ShapeName bar : group)
      expected.push_back("Visible " + RecordingPanelView::Name(bar) + " 0");
  for (const char* line : {"Width 11628", "Top 0", "Height 10344", "Cls"}) expected.push_back(line);
  return expected;
}

}  // namespace

TEST_F(Form1Fixture, LoadConfiguresTheClosedPortAndEmptiesEveryBarGraphInOrder) {
  form.Load();
  EXPECT_EQ(log, LoadCalls(false));
  EXPECT_FALSE(MSComm1.open);
  EXPECT_EQ(MSComm1.output, "");
  // Only the centre marker and the pulse indicator are left visible.
  for (std::size_t i = 0; i < kShapeCount; ++i)
    EXPECT_EQ(view.visible[i], i + 1 == 1 || i + 1 == 61) << "Shape" << i + 1;
}

TEST_F(Form1Fixture, LoadClosesAPortItFindsOpenBeforeWritingAnySetting) {
  MSComm1.open = true;
  form.Load();
  EXPECT_EQ(log, LoadCalls(true));
  EXPECT_FALSE(MSComm1.open);
}

TEST_F(Form1Fixture, QuitEndsTheProgramWithoutTouchingThePort) {
  form.Load();
  // This move opens the port, so the quit below is tested with an open one; closing it there would
  // add a call to the log.
  form.Change(ScrollBarName::SERVO);
  log.clear();
  form.Click(CommandName::Command2);
  EXPECT_EQ(log, CallLog{"EndProgram"});

  // Nothing runs after the end: neither a move, nor a click, nor a received byte.
  form.Change(ScrollBarName::SERVO);
  form.Click(CommandName::Command4);
  MSComm1.Receive("\x01");
  EXPECT_EQ(log, CallLog{"EndProgram"});
  EXPECT_FALSE(form.Running());
}

TEST_F(Form1Fixture, QuitBeforeThePortWasEverOpenedEndsJustTheSame) {
  form.Load();
  log.clear();
  form.Click(CommandName::Command2);
  EXPECT_EQ(log, CallLog{"EndProgram"});
  EXPECT_TRUE(view.ended);
}

namespace {

// A component that refuses the line settings, as a broken driver layer might.
struct RefusingSettings : RecordingSerialPort {
  using RecordingSerialPort::RecordingSerialPort;
  // Throws partway through Load, after the port number is set, so the form has to cope with a
  // start that is half done.
  void SetSettings(std::string_view) override {
    throw SerialPortError("COM 2: the line settings \"9600,n,8,1\" are not supported");
  }
};

}  // namespace

TEST(Form1Load, AFailureDuringLoadEndsTheProgramWithItsMessageAndRunsNoLaterHandler) {
  CallLog log;
  RecordingPanelView view{log};
  RefusingSettings MSComm1{log};
  RecordingNotice notice;
  // Built by hand rather than from the fixture, because the refusing port has to take the place of
  // the plain fake.
  Form1 form{view, MSComm1, notice};

  form.Load();
  EXPECT_FALSE(form.Running());
  EXPECT_EQ(form.LoadFailure(), "COM 2: the line settings \"9600,n,8,1\" are not supported");
  EXPECT_EQ(notice.notices, std::vector<std::string>{form.LoadFailure()});
  EXPECT_TRUE(view.ended);

  // Clears what Load logged before it failed, so the empty log below speaks for the two events
  // alone.
  log.clear();
  form.Change(ScrollBarName::SERVO);
  MSComm1.Receive("\x05");
  EXPECT_EQ(log, CallLog{});
}
