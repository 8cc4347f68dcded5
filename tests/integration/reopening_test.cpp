/*
 * Runs the panel on pseudo-terminal boards and checks that a port opened again carries nothing
 * over from the line before it. The first three tests leave a frame unfinished, change lines by a
 * hang-up or by choosing the next port, and send whole frames that read right only if counting
 * restarts at slot 0. The last two follow the notice, which stays while the port is missing and
 * goes once a move opens it.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <chrono>
#include <string>

#include "form/form1_design.h"
#include "panel/control_roles.h"
#include "tests/integration/panel_on_boards.h"
#include "tests/view/window_probe.h"

using namespace std::chrono_literals;

namespace {

// Sonar 300 (44 + 256), infrared 77, pulse 150; then sonar 16, infrared 5, pulse 26.
const std::string kFirstFrame("\x2c\x01\x4d\x96", 4);
const std::string kSecondFrame("\x10\x00\x05\x1a", 4);

struct Reopening : ::testing::Test, PanelOnBoards {
  Reopening() {
    Plug(2);
    // EXPECT, because gtest's fatal assertions return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(Start());
  }
  void OpenByAMove(PtyPair& board) {
    MoveServo();
    ASSERT_EQ(board.Read(1), std::string(1, ServoByte()));
  }
  void ExpectReadings(const std::string& sonar, const std::string& infrared,
                      const std::string& pulse) {
    // Pulse is the last byte of a frame, so once its box is right the other two are compared
    // without a wait.
    ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text1") == pulse; }))
        << "pulse box shows " << BoxText("Text1");
    EXPECT_EQ(BoxText("Text3"), sonar);
    EXPECT_EQ(BoxText("Text4"), infrared);
  }
  QColor PulseFill() {
    QCoreApplication::processEvents();
    PumpEventsFor(40ms);  // one refresh
    const auto& shapes = Form1Design().shapes;
    for (const ShapeDesign& shape : shapes)
      if (shape.name == kPulseIndicator) return Grab(Window()).At(TwipBox(shape.box).center());
    return {};
  }
};

}  // namespace

TEST_F(Reopening, AHangUpMidFrameThenAReopeningCountsFramesFromItsFirstByte) {
  OpenByAMove(*Board(2));
  WriteByteByByte(*Board(2), kFirstFrame);
  ExpectReadings("300", "77", "150");
  const QColor fill = PulseFill();

  WriteByteByByte(*Board(2), kFirstFrame.substr(0, 2));
  ASSERT_EQ(panel.Form().State().FramePosition, 2);
  Board(2)->HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return !panel.MSComm1().PortOpen(); }));

  PtyPair& replugged = Plug(2);
  OpenByAMove(replugged);
  EXPECT_EQ(panel.Form().State().FramePosition, 0);
  // Were the count still at 2, bytes 10 and 00 would complete the old 2c 01 as sonar 300, infrared
  // 16, pulse 0. Sonar would look unchanged, so it is the pulse box that tells the two apart.
  WriteByteByByte(replugged, kSecondFrame.substr(0, 3));
  EXPECT_EQ(BoxText("Text3"), "300") << "the displays keep what they show until a whole frame";
  EXPECT_EQ(BoxText("Text1"), "150");
  EXPECT_EQ(PulseFill(), fill);

  WriteByteByByte(replugged, kSecondFrame.substr(3));
  ExpectReadings("16", "5", "26");
  WriteByteByByte(replugged, kFirstFrame);
  ExpectReadings("300", "77", "150");
}

TEST_F(Reopening, AMoveBySelectComMidFrameCountsFramesFromTheNewPortsFirstByte) {
  PtyPair& com3 = Plug(3);
  OpenByAMove(*Board(2));
  WriteByteByByte(*Board(2), kFirstFrame + kFirstFrame.substr(0, 1));
  ExpectReadings("300", "77", "150");

  Click("Command4");
  ASSERT_TRUE(panel.MSComm1().PortOpen());
  ASSERT_EQ(panel.MSComm1().CommPort(), 3);
  // With the old 2c still counted, these would read as sonar 4140, infrared 0, pulse 5, and then
  // 11290, 1, 77.
  WriteByteByByte(com3, kSecondFrame + kFirstFrame);
  ExpectReadings("300", "77", "150");
  WriteByteByByte(com3, kSecondFrame);
  ExpectReadings("16", "5", "26");
}

TEST_F(Reopening, BytesInWholeReadsAfterAReopeningAlsoCountFromTheFirst) {
  OpenByAMove(*Board(2));
  Board(2)->Write(kFirstFrame + kFirstFrame.substr(0, 3));
  ASSERT_TRUE(PumpEventsUntil([&] { return panel.Form().State().FramePosition == 3; }));
  Board(2)->HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return !panel.MSComm1().PortOpen(); }));
  PtyPair& replugged = Plug(2);
  OpenByAMove(replugged);
  // Three bytes carried over would make 10 the pulse of both frames completed here, so the box
  // would show 16 and not reach 26.
  replugged.Write(kSecondFrame + kSecondFrame);
  ExpectReadings("16", "5", "26");
}

TEST_F(Reopening, TheHangUpReportGoesAsSoonAsThePortOpensAgain) {
  OpenByAMove(*Board(2));
  Board(2)->HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return NoticeShows("COM 2"); }));
  EXPECT_TRUE(NoticeShows("hung up")) << Notice()->text().toStdString();

  OpenByAMove(Plug(2));
  EXPECT_FALSE(Notice()->isVisible());
}

TEST_F(Reopening, AReportAboutAMissingPortGoesWhenThatPortOpens) {
  Unplug(2);
  MoveServo();
  EXPECT_TRUE(NoticeShows("COM 2 (" + MissingPath(2) + "): no such device"))
      << Notice()->text().toStdString();
  // A second move that fails must not clear the report.
  MoveServo();
  EXPECT_TRUE(NoticeShows("COM 2 (")) << "still missing, still reported";

  OpenByAMove(Plug(2));
  EXPECT_FALSE(Notice()->isVisible());
}
