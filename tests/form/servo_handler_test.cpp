/*
 * Checks what a move of the scroll bar does on the serial port, mostly through one ordered log
 * that the fake view and the fake port both write to. A test sets the view's value and raises
 * Change through Move, then compares the calls in order. The form draws the bars, asks whether the
 * port is open, opens it if need be, and reads the position again before sending it.
 */
#include <gtest/gtest.h>

#include "form/form1.h"
#include "test_support/faked_form1.h"
#include "test_support/recording_panel_view.h"
#include "test_support/recording_serial_port.h"

namespace {

struct ServoFixture : ::testing::Test, FakedForm1 {
  ServoFixture() {
    form.Load();
    // Load writes to the port and the shapes too; dropping those calls leaves only the test's own
    // moves.
    log.clear();
  }
  void Move(std::int16_t position) {
    view.value = position;
    form.Change(ScrollBarName::SERVO);
  }
  // The calls of one Change, with the bar graph's shape writes left out.
  CallLog SerialCalls() const {
    CallLog calls;
    for (const auto& line : log)
      if (line.rfind("Visible", 0) != 0) calls.push_back(line);
    return calls;
  }
};

}  // namespace

TEST_F(ServoFixture, FirstMoveShowsThePositionThenOpensThePortThenSendsOneByte) {
  Move(51);
  EXPECT_EQ(SerialCalls(),
            (CallLog{"Value? SERVO", "PortOpen? 0", "PortOpen 1", "Value? SERVO", "Output 51"}));
  EXPECT_TRUE(MSComm1.open);
}

TEST_F(ServoFixture, LaterMovesSendExactlyOneByteAndTouchNothingElse) {
  Move(3);
  log.clear();
  Move(4);
  EXPECT_EQ(SerialCalls(), (CallLog{"Value? SERVO", "PortOpen? 1", "Value? SERVO", "Output 4"}));
}

TEST_F(ServoFixture, EachPositionGoesOutAsTheByteOfItsValue) {
  for (const std::int16_t p : std::initializer_list<std::int16_t>{0, 4, 50, 100, 99, 0}) Move(p);
  // The length is given because the literal starts with a null byte, where a plain C string would
  // already end.
  EXPECT_EQ(MSComm1.output, std::string("\x00\x04\x32\x64\x63\x00", 6));
}

TEST_F(ServoFixture, TheBarGraphIsDrawnBeforeAnySerialCall) {
  Move(0);
  const auto first_serial = std::find(log.begin(), log.end(), "PortOpen? 0");
  // Without this check a missing port call would leave the loop below nothing to look at, and the
  // test would pass.
  ASSERT_NE(first_serial, log.end());
  for (auto it = first_serial; it != log.end(); ++it) EXPECT_NE(it->rfind("Visible", 0), 0u) << *it;
}

TEST_F(ServoFixture, AFailedOpeningSendsNothingIsReportedAndTheNextMoveTriesAgain) {
  MSComm1.open_failure = "COM 2 (/dev/ttyS1): no such device";
  Move(60);
  EXPECT_EQ(SerialCalls(), (CallLog{"Value? SERVO", "PortOpen? 0", "PortOpen 1"}));
  EXPECT_EQ(MSComm1.output, "");
  EXPECT_EQ(notice.notices, std::vector<std::string>{"COM 2 (/dev/ttyS1): no such device"});

  MSComm1.open_failure.reset();
  log.clear();
  Move(61);
  EXPECT_EQ(SerialCalls(),
            (CallLog{"Value? SERVO", "PortOpen? 0", "PortOpen 1", "Value? SERVO", "Output 61"}));
  EXPECT_TRUE(form.Running());
}

TEST_F(ServoFixture, TheCommPortChosenBeforeTheFirstMoveIsTheOneOpened) {
  form.Click(CommandName::Command4);
  // Copied before the move, so that an opening that changed the port number would show.
  const auto chosen = MSComm1.comm_port;
  Move(10);
  EXPECT_TRUE(MSComm1.open);
  EXPECT_EQ(chosen, 3);
  EXPECT_EQ(MSComm1.comm_port, chosen);
}
