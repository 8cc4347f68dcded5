#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/panel_app.h"
#include "form/form1_design.h"
#include "panel/control_roles.h"
#include "panel/shown_frame.h"
#include "tests/serial/pty_pair.h"
#include "tests/view/window_probe.h"

using namespace std::chrono_literals;

namespace {

const ShapeDesign& DesignOf(ShapeName shape) {
  const auto& shapes = Form1Design().shapes;
  return *std::find_if(shapes.begin(), shapes.end(),
                       [shape](const ShapeDesign& s) { return s.name == shape; });
}

QPointF CentreOf(ShapeName shape) {
  return TwipBox(DesignOf(shape).box).center();
}

// The panel as the program runs it, with COM 2 and COM 3 on pseudo-terminals of the test.
struct EndToEnd : ::testing::Test {
  EndToEnd() {
    EXPECT_TRUE(panel.Start());
    Servo()->setFocus();
    QCoreApplication::processEvents();
  }

  QScrollBar* Servo() { return panel.View().Window().findChild<QScrollBar*>("SERVO"); }
  QString BoxText(const char* name) {
    return panel.View().Window().findChild<QLineEdit*>(name)->text();
  }
  void PressRight() { QTest::keyClick(Servo(), Qt::Key_Right); }

  // The bytes of the first move, so that the board's frames start to count.
  void OpenByFirstMove() {
    PressRight();
    ASSERT_EQ(com2.Read(1), std::string(1, '\x33'));
  }

  PtyPair com2;
  PtyPair com3;
  PanelApp panel{[this](std::int16_t port) {
    if (port == 2) return ComPortDevice{com2.SlavePath(), "test line 2"};
    if (port == 3) return ComPortDevice{com3.SlavePath(), "test line 3"};
    return ComPortDevice{"/nonexistent/com" + std::to_string(port), "none"};
  }};
};

}  // namespace

TEST_F(EndToEnd, KeyboardAndMouseMovesOfServoPutTheirBytesOnTheLine) {
  const int middle = Servo()->height() / 2;
  PressRight();                                // 51
  QTest::keyClick(Servo(), Qt::Key_Left);      // 50
  QTest::keyClick(Servo(), Qt::Key_PageDown);  // 51: the large step is 1 too
  QTest::mouseClick(Servo(), Qt::LeftButton, {}, QPoint(Servo()->width() - 4, middle));  // 52
  QTest::keyClick(Servo(), Qt::Key_Home);                                                // 0
  QTest::keyClick(Servo(), Qt::Key_End);                                                 // 100
  QTest::keyClick(Servo(), Qt::Key_Right);  // stays at 100: no change, no byte
  QTest::mouseClick(Servo(), Qt::LeftButton, {}, QPoint(3, middle));  // 99
  EXPECT_EQ(com2.Read(7), std::string("\x33\x32\x33\x34\x00\x64\x63", 7));
  EXPECT_EQ(com2.ReadFor(200ms), "") << "one byte per move, no more";
}

TEST_F(EndToEnd, FramesFromTheBoardShowAsNumbersBarsAndThePulseShape) {
  OpenByFirstMove();
  com2.Write(std::string("\x34\x01\x07\x64", 4));  // sonar 308, infrared 7, pulse 100
  ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text1") == "100"; }));
  EXPECT_EQ(BoxText("Text3"), "308");
  EXPECT_EQ(BoxText("Text4"), "7");

  const WindowPicture picture = Grab(panel.View().Window());
  const QString back = Hex(ScreenColour(Form1Design().window.back_colour));
  for (std::size_t i = 0; i < kSonarBars.size(); ++i) {
    const QString lit = Hex(ScreenColour(DesignOf(kSonarBars[i]).fill_colour));
    EXPECT_EQ(picture.HexAt(CentreOf(kSonarBars[i])), i < 16 ? lit : back) << "sonar bar " << i;
  }
  for (std::size_t i = 0; i < kInfraredBars.size(); ++i) {
    const QString lit = Hex(ScreenColour(DesignOf(kInfraredBars[i]).fill_colour));
    EXPECT_EQ(picture.HexAt(CentreOf(kInfraredBars[i])), i < 18 ? lit : back) << "ir bar " << i;
  }
  // Pulse 100: an oval filled 100 x 300 = 0x007530, green 0x75 over red 0x30.
  const QRectF pulse = TwipBox(DesignOf(kPulseIndicator).box);
  EXPECT_EQ(picture.HexAt(pulse.center()), "#307500");
  EXPECT_EQ(picture.HexAt(pulse.topLeft() + QPointF(3, 3)), back) << "an oval leaves its corners";

  // A frame of zeros: a rectangle in black, whose corners are filled.
  com2.Write(std::string(4, '\0'));
  ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text1") == "0"; }));
  QCoreApplication::processEvents();
  const WindowPicture zeros = Grab(panel.View().Window());
  EXPECT_EQ(zeros.HexAt(pulse.topLeft() + QPointF(3, 3)), "#000000");
  EXPECT_EQ(BoxText("Text3"), "0");
  // Sonar 0 lights one bar; infrared 0 lies in no band and leaves the 18 bars lit.
  EXPECT_NE(zeros.HexAt(CentreOf(kSonarBars[0])), back);
  EXPECT_EQ(zeros.HexAt(CentreOf(kSonarBars[1])), back);
  EXPECT_NE(zeros.HexAt(CentreOf(kInfraredBars[17])), back);
}

TEST_F(EndToEnd, BytesSplitAcrossReadsStillAssembleWholeFrames) {
  OpenByFirstMove();
  com2.Write(std::string("\xff", 1));
  PumpEventsFor(50ms);
  com2.Write(std::string("\xff\x96", 2));
  PumpEventsFor(50ms);
  com2.Write(std::string("\xea\x10\x00\x97\x1a", 5));
  ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text1") == "26"; }));
  EXPECT_EQ(BoxText("Text3"), "16");
  EXPECT_EQ(BoxText("Text4"), "151");
}

// A panel held up while the board streams on finds what came meanwhile in one late read: the
// line was busy all along, however long the program was away. Held up on the same byte of a
// frame time after time, as a loaded machine does to a flood, it keeps its count in step, shows
// every frame the board sent, and the window ends on the last one once the stream stops.
TEST_F(EndToEnd, HoldUpsWhileTheBoardStreamsOnLeaveTheFramesInStepAndTheLastOneShown) {
  OpenByFirstMove();
  std::size_t handled = 0;
  panel.MSComm1().SetOnComm([&] {
    panel.Form().OnComm();
    ++handled;
  });
  std::vector<ShownFrame> shown;
  const auto subscription =
      panel.Form().SubscribeToShownFrames([&](const ShownFrame& f) { shown.push_back(f); });
  // Reads this large are read as they come, not held for a refresh: each is the notifier's.
  constexpr std::size_t kPiece = 1024;
  // Held up longer than a long pause, more often in a row than either rule of the count asks.
  constexpr auto kHoldUp = 25ms;
  constexpr std::size_t kHoldUps = 9;
  // One frame more than the pieces hold: the stream is cut two bytes into a frame at each end.
  constexpr std::size_t kFrames = kHoldUps * kPiece / 4 + 1;
  std::string stream;
  std::vector<ShownFrame> sent;
  for (std::size_t i = 0; i < kFrames; ++i) {
    const ShownFrame frame{.sonar = static_cast<std::uint16_t>(i),
                           .infrared = static_cast<std::uint8_t>(i * 7 + 3),
                           .pulse = static_cast<std::uint8_t>(i * 13 + 1),
                           .servo = static_cast<std::int16_t>(Servo()->value())};
    stream += {static_cast<char>(frame.sonar & 0xff), static_cast<char>(frame.sonar >> 8),
               static_cast<char>(frame.infrared), static_cast<char>(frame.pulse)};
    sent.push_back(frame);
  }

  // The first piece ends on a frame's third byte, and so does every piece after it.
  std::size_t at = 0;
  for (std::size_t end = kPiece + 2; at < stream.size();
       end = std::min(end + kPiece, stream.size())) {
    com2.Write(std::string_view(stream).substr(at, end - at));
    if (at > 0) std::this_thread::sleep_for(kHoldUp);  // nothing reads the line meanwhile
    ASSERT_TRUE(PumpEventsUntil([&] { return handled == end; }, 20s)) << "to byte " << end;
    at = end;
  }
  const auto differs = std::mismatch(shown.begin(), shown.end(), sent.begin(), sent.end());
  EXPECT_TRUE(differs.first == shown.end() && differs.second == sent.end())
      << "of " << sent.size() << " frames sent and " << shown.size() << " shown, the first "
      << differs.first - shown.begin() << " agree";
  EXPECT_EQ(panel.Form().State().FramePosition, 0);
  const ShownFrame& last = sent.back();
  const auto shows = [&] {
    return (BoxText("Text3") + " " + BoxText("Text4") + " " + BoxText("Text1")).toStdString();
  };
  const std::string wanted = std::to_string(last.sonar) + " " + std::to_string(last.infrared) +
                             " " + std::to_string(last.pulse);
  EXPECT_TRUE(PumpEventsUntil([&] { return shows() == wanted; }, 10s)) << shows();
}

TEST_F(EndToEnd, SelectComWhileOpenMovesThePortAndTheNextByteGoesToTheNewLine) {
  OpenByFirstMove();
  auto* select_com = panel.View().Window().findChild<QPushButton*>("Command4");
  QTest::mouseClick(select_com, Qt::LeftButton);
  ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text2") == "COM 3"; }));
  PressRight();
  EXPECT_EQ(com3.Read(1), "\x34");
  EXPECT_EQ(com2.ReadFor(200ms), "");

  // Frames now come from the new line.
  com3.Write(std::string("\x10\x00\x05\x05", 4));
  ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text3") == "16"; }));
}

TEST_F(EndToEnd, QuitEndsTheProgramWithoutAnotherByte) {
  OpenByFirstMove();
  auto* quit = panel.View().Window().findChild<QPushButton*>("Command2");
  QTest::mouseClick(quit, Qt::LeftButton);
  EXPECT_TRUE(panel.View().Ended());
  EXPECT_FALSE(panel.Form().Running());
  com2.Write(std::string("\x01\x02\x03\x04", 4));
  PumpEventsFor(100ms);
  EXPECT_EQ(BoxText("Text3"), "000") << "no byte is handled after QUIT";
  EXPECT_EQ(com2.ReadFor(100ms), "");
}

TEST_F(EndToEnd, TenThousandMovesAsFastAsTheyComePutTenThousandBytesOnTheLineInOrder) {
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    QTest::keyClick(Servo(), i % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
    expected += i % 2 == 0 ? '\x33' : '\x32';
  }
  EXPECT_EQ(com2.Read(expected.size(), 20s), expected);
  EXPECT_EQ(com2.ReadFor(100ms), "");
}

TEST_F(EndToEnd, ClosingFromTheTitleBarRunsNoHandlerAfterTheClose) {
  OpenByFirstMove();
  ASSERT_TRUE(panel.View().Window().close());
  EXPECT_FALSE(panel.Form().Running());
  com2.Write(std::string("\x01\x02\x03\x04\x05", 5));
  PumpEventsFor(100ms);
  EXPECT_EQ(panel.Form().State().FramePosition, 0) << "a byte was handled after the close";
  EXPECT_EQ(BoxText("Text3"), "000");
  Servo()->setValue(80);
  EXPECT_EQ(com2.ReadFor(100ms), "") << "a servo move was handled after the close";
}
