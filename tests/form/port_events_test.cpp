/*
 * Plays the port's part by calling PortOpened and LineFailed on a loaded form, then reads the
 * effect from the form's state, the fake view and the recorded notices.
 */
#include <gtest/gtest.h>

#include <string>

#include "test_support/faked_form1.h"

namespace {

struct PortEvents : ::testing::Test, FakedForm1 {
  PortEvents() { form.Load(); }
};

}  // namespace

TEST_F(PortEvents, AnOpeningMidFrameStartsTheCountAfreshAndKeepsWhatTheSlotsShow) {
  // After this whole frame the slots hold 44, 1, 77 and 150; the next two bytes overwrite the
  // first two with 16 and 0.
  MSComm1.Receive(std::string("\x2c\x01\x4d\x96", 4));
  MSComm1.Receive(std::string("\x10\x00", 2));
  ASSERT_EQ(form.State().FramePosition, 2);

  form.PortOpened();
  EXPECT_EQ(form.State().FramePosition, 0);
  EXPECT_EQ(form.State().FrameSlots, (FrameSlotTexts{"16", "0", "77", "150"}));
  // Counted from slot 0 these bytes read 5, 7 and 26. Counted on from position 2, they would
  // finish the old frame as 16, 5 and 0.
  MSComm1.Receive(std::string("\x05\x00\x07\x1a", 4));
  EXPECT_EQ(view.text[TextBoxIndex(TextBoxName::Text3)], "5");
  EXPECT_EQ(view.text[TextBoxIndex(TextBoxName::Text4)], "7");
  EXPECT_EQ(view.text[TextBoxIndex(TextBoxName::Text1)], "26");
}

TEST_F(PortEvents, ReportsAboutAPortGoWhenThatPortOpens) {
  MSComm1.open_failure = "COM 2 (/dev/ttyS1): no such device.";
  view.value = 51;
  form.Change(ScrollBarName::SERVO);
  ASSERT_EQ(notice.notices.size(), 1u);
  EXPECT_EQ(notice.notice_port, 2);

  form.LineFailed("COM 2 (/dev/ttyS1): the line hung up (board unplugged?).");
  EXPECT_EQ(notice.notices.size(), 2u);
  EXPECT_EQ(notice.notice_port, 2);

  form.PortOpened();
  EXPECT_EQ(notice.withdrawn, (std::vector<std::int16_t>{2}));
}

TEST_F(PortEvents, NothingIsDoneForThePortOnceTheProgramHasEnded) {
  form.Click(CommandName::Command2);
  form.LineFailed("COM 2 (/dev/ttyS1): the line hung up (board unplugged?).");
  form.PortOpened();
  EXPECT_TRUE(notice.notices.empty());
  EXPECT_TRUE(notice.withdrawn.empty());
}
