#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <optional>
#include <string>

#include "panel/control_roles.h"
#include "tests/view/shown_form1.h"
#include "tests/view/window_probe.h"

namespace {

constexpr int kDesignPoints = 18;

void Settle() {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The columns of a box's picture, inside its frame, where the text has ink (the design's blue).
struct Ink {
  int left = -1;   // first inked column, from the inside of the frame
  int right = -1;  // last inked column
  int width = 0;   // of the inside of the frame
};

Ink InkOf(QLineEdit& box) {
  QStyleOptionFrame frame;
  frame.initFrom(&box);
  frame.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &box);
  const QRect inside = box.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &box);
  const QImage image = box.grab().toImage();
  const double dpr = image.devicePixelRatio();
  Ink ink;
  ink.width = inside.width();
  for (int x = inside.left(); x <= inside.right(); ++x) {
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      const QColor c = image.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
      if (c.blue() > 150 && c.red() < 120 && c.green() < 120) {
        if (ink.left < 0) ink.left = x - inside.left();
        ink.right = x - inside.left();
        break;
      }
    }
  }
  return ink;
}

// Types each character as a key of its own, whatever its script.
void TypeInto(QLineEdit& box, const QString& text) {
  for (const QChar character : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(&box, &press);
  }
}

}  // namespace

TEST(TextBoxes, AKeyPressedBeforeTheRefreshEditsTheTextLastWritten) {
  ShownForm1 shown;
  auto* box = shown.Find<QLineEdit>("Text2");
  box->setFocus();
  box->end(false);
  shown.view.SetText(kPortBox, "COM 3");
  QTest::keyClick(box, Qt::Key_X);  // before any refresh
  EXPECT_EQ(box->text().toStdString(), "COM 3x");
  EXPECT_EQ(shown.view.Text(kPortBox), "COM 3x");
  Settle();
  EXPECT_EQ(box->text().toStdString(), "COM 3x") << "the edit stands after the refresh";
}

// A box holds short texts in place and longer ones elsewhere: whatever it held before, a text
// written or typed, of any length and in any script, is what Text reads and what the box shows.
TEST(TextBoxes, TextReadsExactlyWhatWasWrittenOrTypedWhateverItsLength) {
  ShownForm1 shown;
  auto* box = shown.Find<QLineEdit>("Text2");
  const std::string texts[] = {"",
                               "7",
                               "COM 3",
                               "12345678",
                               "123456789",
                               "0123456789abcde",
                               "0123456789abcdef",
                               "a port name far longer than any reading",
                               "Zähler 9",
                               "7"};
  for (const std::string& before : texts) {
    for (const std::string& text : texts) {
      shown.view.SetText(kPortBox, before);
      shown.view.SetText(kPortBox, text);
      EXPECT_EQ(shown.view.Text(kPortBox), text) << "written over \"" << before << "\"";
      Settle();
      EXPECT_EQ(box->text().toStdString(), text) << "written over \"" << before << "\"";
    }
    box->setFocus();
    box->selectAll();
    TypeInto(*box, QString::fromStdString(before + "+x"));
    EXPECT_EQ(shown.view.Text(kPortBox), before + "+x");
    box->clearFocus();
  }
}

TEST(TextBoxes, AClickBeforeTheRefreshPlacesTheCaretInTheTextLastWritten) {
  ShownForm1 shown;
  auto* box = shown.Find<QLineEdit>("Text3");
  shown.view.SetText(kSonarBox, "456");
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
  QTest::keyClick(box, Qt::Key_7);
  EXPECT_EQ(box->text().toStdString(), "4567");
  EXPECT_EQ(shown.view.Text(kSonarBox), "4567");
}

TEST(TextBoxes, WritesBetweenRefreshesStillReachTheBoxOnceARefresh) {
  ShownForm1 shown;
  auto* box = shown.Find<QLineEdit>("Text3");
  QSignalSpy shown_texts(box, &QLineEdit::textChanged);
  for (int reading = 100; reading < 200; ++reading)
    shown.view.SetText(kSonarBox, std::to_string(reading));
  Settle();
  EXPECT_EQ(box->text().toStdString(), "199");
  EXPECT_LE(shown_texts.count(), 2) << "every write went to the widget";
}

// Every sonar reading shows whole and centred; those a real sonar gives keep the window's font.
TEST(TextBoxes, TheSonarBoxShowsEveryReadingWholeSteppingItsFontDownOnlyWhenItMust) {
  ShownForm1 shown;
  auto* box = shown.Find<QLineEdit>("Text3");
  const struct {
    const char* reading;
    std::optional<bool> design_font;  // none: whichever fits
  } readings[] = {{"0", true},   {"300", true},    {"999", true},         {"65535", false},
                  {"300", true}, {"12345", false}, {"9999", std::nullopt}};
  for (const auto& r : readings) {
    SCOPED_TRACE(r.reading);
    shown.view.SetText(kSonarBox, r.reading);
    Settle();
    EXPECT_EQ(box->text().toStdString(), r.reading);
    if (!r.design_font) {
      EXPECT_LE(box->font().pointSize(), kDesignPoints);
    } else if (*r.design_font) {
      EXPECT_EQ(box->font().pointSize(), kDesignPoints);
    } else {
      EXPECT_LT(box->font().pointSize(), kDesignPoints);
      EXPECT_GE(box->font().pointSize(), 6);
    }
    const Ink ink = InkOf(*box);
    ASSERT_GE(ink.left, 0) << "no text shows";
    EXPECT_GE(ink.left, 2) << "cut at the front";
    EXPECT_LE(ink.right, ink.width - 3) << "cut at the end";
    EXPECT_LE(std::abs(ink.left - (ink.width - 1 - ink.right)), 4) << "not centred";
  }
}
