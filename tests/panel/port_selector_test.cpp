/*
 * Checks that SelectNextPort steps through COM 1 to 4 and wraps round, writing the port number
 * before the text box. Recording fakes share one log, so a test can compare the exact calls and
 * their order. Further tests cover a port that is already open, a text box edited by hand, and a
 * move that fails.
 */
#include "panel/port_selector.h"
#include "panel/form_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "form/form1.h"
#include "test_support/faked_form1.h"
#include "test_support/recording_notice.h"
#include "test_support/recording_panel_view.h"
#include "test_support/recording_serial_port.h"

namespace {

// The start state: COM 2 chosen and shown.
struct PortFixture : ::testing::Test {
  PortFixture() {
    MSComm1.comm_port = 2;
    form.state.PortIndex = 2;
  }
  CallLog log;
  RecordingPanelView view{log};
  RecordingSerialPort MSComm1{log};
  FormContext form{view, MSComm1};
  // Declared after form, since members are initialised in order and this one refers into it.
  std::int16_t& PortIndex = form.state.PortIndex;
};

}  // namespace

TEST_F(PortFixture, EachClickChoosesTheNextPortAndOnlyWritesCommPortThenText2) {
  const struct {
    std::int16_t comm_port;
    const char* text;
    std::int16_t port_index;
  } clicks[] = {
      {3, "COM 3", 3}, {4, "COM 4", 0}, {1, "COM 1", 1}, {2, "COM 2", 2}, {3, "COM 3", 3}};
  for (const auto& c : clicks) {
    log.clear();
    SelectNextPort(form);
    const std::string port = std::to_string(c.comm_port);
    EXPECT_EQ(log, (CallLog{"CommPort " + port, std::string("Text Text2 ") + c.text}));
    EXPECT_EQ(MSComm1.comm_port, c.comm_port);
    EXPECT_EQ(PortIndex, c.port_index);
  }
}

TEST_F(PortFixture, AClickOnAnOpenPortChangesTheNumberWithoutClosingIt) {
  MSComm1.open = true;
  SelectNextPort(form);
  EXPECT_EQ(log, (CallLog{"CommPort 3", "Text Text2 COM 3"}));
  EXPECT_TRUE(MSComm1.open);
}

TEST(PortThroughForm1, AHandEditedText2DoesNotChangeThePortThatTheFirstMoveOpens) {
  FakedForm1 faked;
  auto& [log, view, MSComm1, notice, form] = faked;
  form.Load();
  form.Click(CommandName::Command4);
  view.text[TextBoxIndex(TextBoxName::Text2)] = "COM 1";
  form.Change(ScrollBarName::SERVO);
  EXPECT_TRUE(MSComm1.open);
  EXPECT_EQ(MSComm1.comm_port, 3);
  // No read of Text2 in the log shows that the port opened is the one chosen by the click, not the
  // one typed.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Text? Text2"), 0);
}

TEST_F(PortFixture, AFailedMoveOfTheOpenPortStillCompletesTheCycleAndShowsThePortChosen) {
  const struct {
    std::int16_t comm_port;
    const char* text;
    std::int16_t port_index;
  } clicks[] = {{3, "COM 3", 3}, {4, "COM 4", 0}, {1, "COM 1", 1}, {2, "COM 2", 2}};
  for (const auto& c : clicks) {
    // Opened again for each click, because the failed move leaves the port closed.
    MSComm1.open = true;
    MSComm1.open_failure = std::string(c.text) + ": no such device.";
    log.clear();
    EXPECT_THROW(SelectNextPort(form), SerialPortError);
    // Both writes are logged although the call threw, so the box and the index already name the
    // new port when the error reaches the caller.
    EXPECT_EQ(log, (CallLog{"CommPort " + std::to_string(c.comm_port),
                            std::string("Text Text2 ") + c.text}));
    EXPECT_EQ(PortIndex, c.port_index);
    EXPECT_FALSE(MSComm1.open);
  }
}
