#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <set>
#include <string>

#include "tests/integration/panel_on_boards.h"

using namespace std::chrono_literals;

namespace {

// Which of COM 1 to COM 4 have a board behind them.
struct Plugged {
  const char* name;
  std::set<std::int16_t> ports;
};

const Plugged kConfigurations[] = {
    {"AllFour", {1, 2, 3, 4}},   {"NoneAtAll", {}},         {"AllButCom3", {1, 2, 4}},
    {"AllButCom4", {1, 2, 3}},   {"AllButCom1", {2, 3, 4}}, {"AllButCom2", {1, 3, 4}},
    {"OnlyCom2AndCom3", {2, 3}},
};

void PrintTo(const Plugged& plugged, std::ostream* out) {
  *out << plugged.name;
}

struct PortCycle : ::testing::TestWithParam<Plugged>, PanelOnBoards {
  PortCycle() {
    for (std::int16_t port : GetParam().ports) Plug(port);
    EXPECT_TRUE(Start());
  }
  // The box shows a write at the next refresh.
  bool ShowsInTheBox(const std::string& text) {
    return PumpEventsUntil([&] { return BoxText("Text2") == text; }, 2s);
  }
  bool Present(std::int16_t port) const { return GetParam().ports.count(port) != 0; }

  // After a move or a click that tried to open COM n: open with nothing lost if the board is
  // there, closed and reported naming port and device if not.
  void ExpectOpenedOrReported(std::int16_t port, const std::string& sent) {
    SCOPED_TRACE("COM " + std::to_string(port));
    if (Present(port)) {
      EXPECT_TRUE(panel.MSComm1().PortOpen());
      if (!sent.empty()) {
        EXPECT_EQ(Board(port)->Read(sent.size()), sent);
      }
    } else {
      EXPECT_FALSE(panel.MSComm1().PortOpen());
      EXPECT_TRUE(NoticeShows("COM " + std::to_string(port) + " (" + MissingPath(port) + ")"))
          << Notice()->text().toStdString();
    }
  }
};

}  // namespace

// Two whole cycles from the start state, each click followed by a servo move: every click
// chooses the next port whatever the last one did, the box names the port CommPort holds, and
// the move after it opens that port or reports it.
TEST_P(PortCycle, EveryClickChoosesTheNextPortAndTheNextMoveTriesIt) {
  MoveServo();
  ExpectOpenedOrReported(2, std::string(1, ServoByte()));

  const std::int16_t expected[] = {3, 4, 1, 2, 3, 4, 1, 2};
  for (std::int16_t port : expected) {
    SCOPED_TRACE("click to COM " + std::to_string(port));
    const bool was_open = panel.MSComm1().PortOpen();
    const std::int16_t before = panel.MSComm1().CommPort();
    Click("Command4");
    EXPECT_TRUE(ShowsInTheBox("COM " + std::to_string(port))) << BoxText("Text2");
    EXPECT_FALSE(NoticeShows("COM " + std::to_string(before) + " ("))
        << "a notice about the port left stays: " << Notice()->text().toStdString();
    EXPECT_EQ(panel.MSComm1().CommPort(), port);
    EXPECT_EQ(panel.Form().State().PortIndex, port == 4 ? 0 : port);
    if (was_open) {
      ExpectOpenedOrReported(port, "");
    } else {
      EXPECT_FALSE(panel.MSComm1().PortOpen()) << "a closed port only changes number";
    }

    MoveServo();
    ExpectOpenedOrReported(port, std::string(1, ServoByte()));
    if (Present(port)) {
      EXPECT_FALSE(Notice()->isVisible())
          << "a notice over live readings: " << Notice()->text().toStdString();
    }
  }
  for (std::int16_t port = 1; port <= 4; ++port)
    if (Present(port)) {
      EXPECT_EQ(Board(port)->ReadFor(50ms), "") << "COM " << port;
    }
}

// The clicks alone, the port open from the first move: a failed move leaves the port closed,
// so the clicks after it only choose; the cycle still comes round to the start.
TEST_P(PortCycle, ClicksAloneAfterTheFirstMoveComeRoundToComTwo) {
  MoveServo();
  ExpectOpenedOrReported(2, std::string(1, ServoByte()));
  for (std::int16_t port : {std::int16_t{3}, std::int16_t{4}, std::int16_t{1}, std::int16_t{2}}) {
    Click("Command4");
    EXPECT_TRUE(ShowsInTheBox("COM " + std::to_string(port))) << BoxText("Text2");
    EXPECT_EQ(panel.MSComm1().CommPort(), port);
  }
  EXPECT_EQ(panel.Form().State().PortIndex, 2);
  MoveServo();
  ExpectOpenedOrReported(2, std::string(1, ServoByte()));
}

INSTANTIATE_TEST_SUITE_P(Boards, PortCycle, ::testing::ValuesIn(kConfigurations),
                         [](const auto& test) { return std::string(test.param.name); });

// The line of COM 2 hangs up, and its notice says it opens again by itself; the user moves on to
// COM 3, which is not taken up again for COM 2: the notice goes with the port it was about, rather
// than promising what will not happen over COM 3's readings.
struct MovingOff : ::testing::Test, PanelOnBoards {};

TEST_F(MovingOff, AHungUpPortsNoticeGoesWithThePortLeft) {
  PtyPair& com2 = Plug(2);
  PtyPair& com3 = Plug(3);
  ASSERT_TRUE(Start());
  MoveServo();
  ASSERT_EQ(com2.Read(1), std::string(1, ServoByte()));
  com2.HangUp();
  ASSERT_TRUE(PumpEventsUntil([&] { return NoticeShows("COM 2") && NoticeShows("by itself"); }))
      << Notice()->text().toStdString();

  Click("Command4");
  ASSERT_TRUE(PumpEventsUntil([&] { return BoxText("Text2") == "COM 3"; }));
  EXPECT_FALSE(Notice()->isVisible()) << Notice()->text().toStdString();
  MoveServo();
  EXPECT_EQ(com3.Read(1), std::string(1, ServoByte()));
  PumpEventsFor(300ms);
  EXPECT_FALSE(Notice()->isVisible()) << Notice()->text().toStdString();
}
