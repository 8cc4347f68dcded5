#include "plot/window/readings_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <set>
#include <sstream>

#include "tools/board_sim/frame_log_reader.h"

namespace {

using namespace std::chrono;
using Time = FrameHistory::Time;

const Time kStart = sys_days(year(2026) / 12 / 24) + hours(9);
constexpr std::size_t kHour = 240 * 3600;
constexpr ShownFrame kStill{300, 120, 60, 50};
constexpr ShownFrame kSpike{65535, 255, 255, 100};

Time FrameTime(std::size_t k) {
  return kStart + duration_cast<Time::duration>(nanoseconds(std::int64_t(k) * 1'000'000'000 / 240));
}

void Fill(FrameHistory& history, std::size_t from, std::size_t to, std::size_t spike_at) {
  for (std::size_t k = from; k < to; ++k)
    history.Append({FrameTime(k), k == spike_at ? kSpike : kStill});
}

// An hour of still readings with a one-frame spike near the end, on a chart of a fixed size.
class ChartPixels : public testing::TestWithParam<qreal> {
 protected:
  static constexpr std::size_t kSpikeAt = kHour - 600;  // 2.5 s before the last frame

  ChartPixels() : window_(history_) {
    Fill(history_, 0, kHour, kSpikeAt);
    window_.Chart().resize(800, 480);
  }

  // The columns of the strip that hold its ink, and whether any pixel there is neither ink nor
  // the chart's background (a blended edge: a trace that is not crisp).
  struct Inked {
    std::set<int> columns_at_top;
    std::set<int> columns;
    bool blended = false;
  };
  Inked InkOf(const QImage& picture, Reading reading) {
    const QRect strip = window_.Chart().StripPixels(reading, GetParam());
    const QRgb ink = window_.Chart().Ink(reading).rgb();
    const QRgb base = window_.Chart().palette().color(QPalette::Base).rgb();
    Inked inked;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
      for (int x = strip.left(); x <= strip.right(); ++x) {
        const QRgb pixel = picture.pixel(x, y) | 0xFF000000;
        if (pixel == ink) {
          inked.columns.insert(x);
          if (y == strip.top()) inked.columns_at_top.insert(x);
        } else if (pixel != base) {
          inked.blended = true;
        }
      }
    }
    return inked;
  }

  FrameHistory history_;
  ReadingsWindow window_;
};

// At every span the spike reaches the top of each strip, in one column of whole device pixels,
// and the traces have no blended edges.
TEST_P(ChartPixels, ShowTheOneFrameSpikeCrisplyAtEverySpan) {
  const qreal dpr = GetParam();
  const std::optional<seconds> spans[] = {seconds(5), seconds(60), minutes(30), std::nullopt};
  for (const auto& span : spans) {
    // On a dark palette as on the system's light one, with inks of its own.
    QPalette dark = window_.palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, Qt::white);
    window_.Chart().setPalette(span == seconds(60) ? dark : QApplication::palette());
    window_.Chart().SetSpan(span);
    const QImage picture = window_.Chart().Picture(dpr);
    ASSERT_EQ(picture.width(), 800 * dpr);
    for (const Reading reading : kReadings) {
      const Inked inked = InkOf(picture, reading);
      ASSERT_FALSE(inked.columns_at_top.empty()) << static_cast<int>(reading);
      // One column of frames: as wide as one logical pixel, whole device pixels.
      EXPECT_EQ(static_cast<qreal>(inked.columns_at_top.size()), dpr)
          << "reading " << static_cast<int>(reading) << " span " << (span ? span->count() : -1);
      EXPECT_FALSE(inked.blended) << static_cast<int>(reading);
    }
    const QRect sonar = window_.Chart().StripPixels(Reading::kSonar, dpr);
    EXPECT_EQ(picture.pixelColor(sonar.left() + 1, sonar.top() + 1).rgb(),
              window_.Chart().palette().color(QPalette::Base).rgb());
    if (span == seconds(60)) {
      EXPECT_GT(window_.Chart().Ink(Reading::kSonar).lightness(), 128);
    }
  }
}

// The automatic scale fits the span: with the spike out of it, the still reading is drawn in the
// middle of the strip; a fixed scale keeps the spike's reach after the span has moved on.
TEST_P(ChartPixels, ScalesFitTheSpanUnlessFixed) {
  const qreal dpr = GetParam();
  window_.Chart().SetSpan(seconds(60));
  window_.Chart().Picture(dpr);
  window_.Chart().SetAutomatic(Reading::kSonar, false);
  Fill(history_, kHour, kHour + 240 * 70, 0);  // another 70 s: the spike goes out of the span
  history_.Append({FrameTime(kHour + 240 * 70), kStill});
  const QImage picture = window_.Chart().Picture(dpr);
  // Still readings on a scale that still reaches the spike lie near the bottom of the strip...
  const QRect sonar = window_.Chart().StripPixels(Reading::kSonar, dpr);
  EXPECT_TRUE(InkOf(picture, Reading::kSonar).columns_at_top.empty());
  // ...while the infrared, automatic, is drawn across the middle.
  const QRect infrared = window_.Chart().StripPixels(Reading::kInfrared, dpr);
  const QRgb ink = window_.Chart().Ink(Reading::kInfrared).rgb();
  const int x = infrared.left() + infrared.width() / 2;
  int inked_y = -1;
  for (int y = infrared.top(); y <= infrared.bottom(); ++y)
    if ((picture.pixel(x, y) | 0xFF000000) == ink) inked_y = y;
  EXPECT_NEAR(inked_y, infrared.center().y(), 2 * dpr);
  int sonar_y = -1;
  const QRgb sonar_ink = window_.Chart().Ink(Reading::kSonar).rgb();
  for (int y = sonar.top(); y <= sonar.bottom(); ++y)
    if ((picture.pixel(x, y) | 0xFF000000) == sonar_ink) sonar_y = y;
  EXPECT_GT(sonar_y, sonar.bottom() - sonar.height() / 10);
}

INSTANTIATE_TEST_SUITE_P(DevicePixelRatios, ChartPixels, testing::Values(1.0, 2.0));

// Paused, the chart stays where it was while frames go on into the history; run again, it
// shows them.
TEST(ReadingsWindow, PauseHoldsTheViewButKeepsEveryFrame) {
  FrameHistory history;
  ReadingsWindow window(history);
  window.Chart().resize(600, 400);
  window.Chart().SetSpan(seconds(5));
  Fill(history, 0, 2400, 2400);
  window.SetPaused(true);
  const ReadingsChart::Shown held = window.Chart().ShownSpan();
  const QImage before = window.Chart().Picture(1);
  Fill(history, 2400, 4800, 4000);  // a spike while paused
  EXPECT_EQ(history.Size(), 4800u);
  EXPECT_EQ(window.Chart().ShownSpan().end, held.end);
  EXPECT_EQ(window.Chart().Picture(1), before);
  QTest::keyClick(&window.Chart(), Qt::Key_Space);  // run
  EXPECT_FALSE(window.Chart().Paused());
  EXPECT_GT(window.Chart().ShownSpan().end, FrameTime(4799));
  EXPECT_NE(window.Chart().Picture(1), before);
  QTest::keyClick(&window.Chart(), Qt::Key_Space);
  EXPECT_TRUE(window.Chart().Paused());
}

TEST(ReadingsWindow, CrosshairReadsTheFrameUnderItAndMarksGiveTheDifference) {
  FrameHistory history;
  ReadingsWindow window(history);
  window.Chart().resize(600, 400);
  window.Chart().SetSpan(seconds(10));
  for (std::size_t k = 0; k < 2400; ++k)
    history.Append({FrameTime(k), {static_cast<std::uint16_t>(k), 7, 9, 50}});
  const ReadingsChart::Shown shown = window.Chart().ShownSpan();
  const QRect strip = window.Chart().StripPixels(Reading::kSonar, 1);
  // A quarter of the way and three quarters: 2.5 s and 7.5 s into the span.
  const int a = strip.left() + strip.width() / 4;
  const int b = strip.left() + strip.width() * 3 / 4;
  window.Chart().PointAt(a);
  const auto under = window.Chart().UnderCursor();
  ASSERT_TRUE(under);
  EXPECT_LT(abs(under->time - (shown.start + (shown.end - shown.start) / 4)), milliseconds(20));
  EXPECT_TRUE(window.Chart().Readout().contains(QString("sonar %1").arg(under->frame.sonar)));
  window.CopyUnderCursor();
  EXPECT_TRUE(
      QApplication::clipboard()->text().endsWith(QString(",%1,7,9,50").arg(under->frame.sonar)));
  window.Chart().MarkAt(a);
  window.Chart().MarkAt(b);
  const QString readout = window.Chart().Readout();
  EXPECT_TRUE(
      readout.contains(QRegularExpression("\u2192 [0-9:.]+: (4\\.9[89]|5\\.0[0-2])[0-9] s")))
      << readout.toStdString();
  EXPECT_TRUE(readout.contains(QRegularExpression("sonar \\+1(19[0-9]|20[0-9])")))
      << readout.toStdString();
  EXPECT_TRUE(readout.contains("infrared 0"));
}

// A log read in, shown whole and exported: the same rows come out.
TEST(ReadingsWindow, ExportsTheShownSpanAsTheRowsOfTheLog) {
  // The rows carry local time: UTC makes them the same everywhere.
  qputenv("TZ", "UTC");
  tzset();
  const std::string log =
      "time,sonar,infrared,pulse,servo\n"
      "2026-12-23T16:05:09.123+00:00,308,7,100,50\n"
      "2026-12-23T16:05:09.127+00:00,65535,255,255,100\n"
      "2026-12-23T16:05:10.000+00:00,0,0,0,0\n"
      "2026-12-23T16:07:00.004+00:00,12,1,2,3\n";
  std::istringstream in(log);
  FrameHistory history;
  for (const LoggedFrame& row : ReadFrameLog(in).frames) {
    history.Append(
        {Time(duration_cast<Time::duration>(row.time.time_since_epoch())),
         {row.frame.Sonar(), row.frame.infrared_distance, row.frame.infrared_pulse, row.servo}});
  }
  ASSERT_EQ(history.Size(), 4u);
  ReadingsWindow window(history);
  window.Chart().SetSpan(std::nullopt);
  QTemporaryDir folder;
  const QString path = folder.filePath("span.csv");
  EXPECT_EQ(window.ExportCsv(path), "");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), log);

  const QString picture = folder.filePath("chart.png");
  EXPECT_EQ(window.ExportPng(picture), "");
  EXPECT_EQ(QImage(picture).size(), window.Chart().size() * window.Chart().devicePixelRatioF());
  const QString nowhere = folder.filePath("missing/span.csv");
  EXPECT_TRUE(window.ExportCsv(nowhere).startsWith("Cannot write " + nowhere + ": "));
}

}  // namespace
