#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "panel/control_roles.h"
#include "platform/qt_window/notice_banner.h"
#include "platform/qt_window/notice_text.h"
#include "tests/view/shown_form1.h"
#include "tests/view/window_probe.h"

namespace {

const WindowDesign& Design() {
  return Form1Design();
}

// Lets the pending refresh show every write.
void Settle() {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Every shape lit, every box holding text, so that a notice over any of them would show.
struct EverythingShown : ShownForm1 {
  EverythingShown() {
    for (const ShapeDesign& shape : Design().shapes) view.SetVisible(shape.name, true);
    view.SetText(kSonarBox, "65535");
    view.SetText(kInfraredBox, "255");
    view.SetText(kPulseBox, "255");
    Settle();
  }
  QLabel* Notice() { return Find<QLabel>("Notice"); }
  QLabel* Details() { return Find<QLabel>("NoticeDetails"); }
  WindowPicture Picture() {
    Settle();
    return Grab(view.Window());
  }
  // The inner height as the window opens, less what a window manager's frame of `frame` pixels
  // would take: the window keeps its size fixed, so a frame takes from it.
  void UnderAFrameOf(int frame) {
    view.Window().setFixedHeight(opened_height - frame);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.Window().height(), opened_height - frame);
  }
  const int opened_height = view.Window().height();
};

// No frame, and a title bar with its border.
constexpr int kFrames[] = {0, 24};

void Click(QWidget* widget) {
  const QPointF inside = QRectF(widget->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, inside, widget->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
}

// The whole text, as the lines were written or joined into running text.
bool IsWhole(const QString& shown, const std::string& report) {
  const QString whole = QString::fromStdString(report);
  return shown == whole || shown == JoinLines(whole.split('\n'));
}

// What the design draws, probed where it shows: each shape's centre, every pixel of each text
// box, each line's band.
struct Probe {
  std::string what;
  std::vector<QPointF> points;
};

std::vector<Probe> DesignProbes() {
  std::vector<Probe> probes;
  for (const ShapeDesign& shape : Design().shapes)
    probes.push_back({"centre of Shape" + std::to_string(static_cast<int>(shape.name)),
                      {TwipBox(shape.box).center()}});
  const WindowPicture layout{QImage(1, 1, QImage::Format_RGB32), 1, {}};
  for (const TextBoxDesign& box : Design().text_boxes)
    probes.push_back(
        {"Text" + std::to_string(static_cast<int>(box.name)), layout.PixelsIn(TwipBox(box.box))});
  for (const LineDesign& line : Design().lines)
    probes.push_back({std::string(line.name), {LineProbe(Design(), line)}});
  return probes;
}

void ExpectLooksAsWithout(const WindowPicture& without, const WindowPicture& with) {
  for (const Probe& probe : DesignProbes()) {
    int differing = 0;
    for (QPointF p : probe.points)
      if (with.At(p) != without.At(p)) ++differing;
    EXPECT_EQ(differing, 0) << probe.what << " changed under the notice";
  }
}

// Every area of the design that a notice must leave alone, with a pixel to spare.
std::vector<QRectF> DesignAreas() {
  std::vector<QRectF> areas = CoveredAreas(Design());
  for (const ShapeDesign& shape : Design().shapes)
    areas.push_back(TwipBox(shape.box).adjusted(-1, -1, 1, 1));
  return areas;
}

const std::vector<std::string> kReports = {
    "COM 2 (/dev/ttyS1): no such device.",
    "COM 2 (/dev/ttyUSB0): permission denied. The device belongs to group dialout: to get "
    "access, join it (sudo usermod -aG dialout $USER), then log out and in again.",
    "COM 3 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0): the line hung up "
    "(board unplugged?). The port is closed; the next servo move opens it again.",
    "COM 4 (/dev/ttyS3): no such device.\nSerial devices present:\n/dev/ttyUSB0 FTDI FT232R\n"
    "/dev/ttyACM0 Arduino Uno\nRight-click the port box to choose one for COM 4.",
    std::string(600, 'x') + " and the end of a report too long for any strip",
};

}  // namespace

// Outside the notice's boxes nothing changed at all; inside each, the notice shows.
void ExpectOnlyTheNoticeChanged(EverythingShown& shown, const WindowPicture& without,
                                const WindowPicture& with, const std::vector<QRectF>& boxes) {
  ExpectLooksAsWithout(without, with);
  int differing = 0;
  for (QPointF p : without.PixelsIn(shown.view.Window().rect())) {
    bool in_a_box = false;
    for (const QRectF& box : boxes) in_a_box = in_a_box || box.contains(p);
    if (!in_a_box && with.At(p) != without.At(p)) ++differing;
  }
  EXPECT_EQ(differing, 0);
  for (const QRectF& box : boxes) {
    EXPECT_TRUE(QRectF(shown.view.Window().rect()).contains(box));
    for (const QRectF& area : DesignAreas()) EXPECT_FALSE(area.intersects(box)) << "overlaps";
    EXPECT_NE(with.At(box.center() + QPointF(0, box.height() / 2 - 2)),
              without.At(box.center() + QPointF(0, box.height() / 2 - 2)));
  }
}

// The strip, and the whole text a click on it shows, at the designed height and under a frame.
TEST(NoticePicture, AReportHidesNoShapeTextBoxOrLineOfTheDesign) {
  EverythingShown shown;
  for (int frame : kFrames) {
    shown.UnderAFrameOf(frame);
    const WindowPicture without = shown.Picture();
    for (const std::string& report : kReports) {
      SCOPED_TRACE("frame " + std::to_string(frame) + " " + report.substr(0, 40));
      shown.view.ShowPortNotice(2, report);
      ASSERT_TRUE(shown.Notice()->isVisible());
      const QRectF notice = shown.Notice()->geometry();
      ExpectOnlyTheNoticeChanged(shown, without, shown.Picture(), {notice});
      if (shown.Notice()->toolTip().isEmpty()) continue;

      Click(shown.Notice());
      ASSERT_TRUE(shown.Details()->isVisible());
      ExpectOnlyTheNoticeChanged(shown, without, shown.Picture(),
                                 {notice, shown.Details()->geometry()});
    }
    shown.view.WithdrawPortNotice(2);
    EXPECT_FALSE(shown.Details()->isVisible()) << "the whole text goes with its notice";
  }
}

// Legible means the window's font, or a smaller one down to the least size, laid out whole in
// its box.
void ExpectLegible(const QLabel& label, const QWidget& window) {
  EXPECT_EQ(label.font().family(), window.font().family());
  EXPECT_LE(label.font().pointSize(), window.font().pointSize());
  EXPECT_GE(label.font().pointSize(), NoticeBanner::kLeastPoints);
  const QRect needed = label.fontMetrics().boundingRect(
      label.contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, label.text());
  EXPECT_LE(needed.height(), label.contentsRect().height()) << label.text().toStdString();
  EXPECT_LE(needed.width(), label.contentsRect().width()) << label.text().toStdString();
}

TEST(NoticePicture, TheWholeReportIsReadableInTheStripOrAClickAway) {
  EverythingShown shown;
  const QWidget& window = shown.view.Window();
  for (int frame : kFrames) {
    shown.UnderAFrameOf(frame);
    for (const std::string& report : kReports) {
      SCOPED_TRACE("frame " + std::to_string(frame) + " " + report.substr(0, 40));
      shown.view.ShowNotice(report);
      QLabel* notice = shown.Notice();
      ExpectLegible(*notice, window);
      if (IsWhole(notice->text(), report)) {
        EXPECT_TRUE(notice->toolTip().isEmpty());
        Click(notice);
        EXPECT_FALSE(notice->isVisible()) << "a click takes a whole notice away";
        continue;
      }
      // A part, which says so; the whole is in the tooltip, and a click shows it.
      EXPECT_TRUE(notice->text().endsWith(QString::fromUtf16(kMoreMark)));
      const QString whole = QString::fromStdString(report);
      EXPECT_TRUE(notice->toolTip().contains(whole.toHtmlEscaped().replace('\n', "<br>")));
      Click(notice);
      QLabel* details = shown.Details();
      ASSERT_TRUE(details->isVisible());
      EXPECT_TRUE(notice->isVisible());
      ExpectLegible(*details, window);
      if (report.size() < 400) {
        EXPECT_TRUE(IsWhole(details->text(), report)) << details->text().toStdString();
      }

      // A second click, on either, takes both away.
      Click(report.size() % 2 ? notice : details);
      EXPECT_FALSE(notice->isVisible());
      EXPECT_FALSE(details->isVisible());
    }
  }
  // A short report keeps the window's own font.
  shown.UnderAFrameOf(0);
  shown.view.ShowNotice(kReports[0]);
  EXPECT_EQ(shown.Notice()->font().pointSize(), window.font().pointSize());
  EXPECT_EQ(shown.Notice()->text().toStdString(), kReports[0]);
}

// What to do about a missing device shows in the strip itself, whatever the device's name.
TEST(NoticePicture, TheRemedyForAMissingDeviceShowsInTheStrip) {
  const std::string remedy = "Right-click the port box to choose one for COM 2.";
  const std::vector<std::string> missing = {
      "COM 2 (/dev/ttyS1): no such device.\nSerial devices present:\n/dev/ttyUSB0 FTDI FT232R\n"
      "/dev/ttyACM0 Arduino Uno\n/dev/ttyACM1 Arduino Mega 2560\n/dev/ttyUSB1 CH340\n(and 3 "
      "more)\n" +
          remedy,
      "COM 2 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0): no such device. "
      "COM 2 points there through ~/.config/servo-panel/com2.\nSerial devices present:\n"
      "/dev/ttyACM0 Arduino Uno\n" +
          remedy,
  };
  EverythingShown shown;
  for (int frame : kFrames) {
    shown.UnderAFrameOf(frame);
    for (const std::string& report : missing) {
      SCOPED_TRACE("frame " + std::to_string(frame) + " " + report.substr(0, 40));
      shown.view.ShowPortNotice(2, report);
      const std::string strip = shown.Notice()->text().toStdString();
      EXPECT_NE(strip.find("COM 2 ("), std::string::npos) << strip;
      EXPECT_NE(strip.find("): no such device."), std::string::npos) << strip;
      EXPECT_NE(strip.find(remedy), std::string::npos) << strip;
      ExpectLegible(*shown.Notice(), shown.view.Window());
    }
  }
}

// Lines joined into running text keep the punctuation that tells them apart.
TEST(NoticeText, JoinedLinesKeepTheirPunctuation) {
  const struct {
    QString lines, joined;
  } cases[] = {
      {"COM 4 (/dev/ttyS3): no such device.\nSerial devices present:\n/dev/ttyUSB0 FTDI FT232R\n"
       "/dev/ttyACM0 Arduino Uno\nRight-click the port box.",
       "COM 4 (/dev/ttyS3): no such device. Serial devices present: /dev/ttyUSB0 FTDI FT232R; "
       "/dev/ttyACM0 Arduino Uno. Right-click the port box."},
      {"Present:\na\nb\n(and 2 more)\nChoose one.", "Present: a; b; (and 2 more). Choose one."},
      {"One line, as it is.", "One line, as it is."},
      {"Asked?\nDone!\nlast", "Asked? Done! last"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinLines(c.lines.split('\n')), c.joined);
}

TEST(NoticePicture, AReportIsPlainTextEvenWhereItLooksLikeMarkup) {
  EverythingShown shown;
  const std::string report = "COM 2 (<h1>x</h1><img src=y>): no such device.";
  shown.view.ShowPortNotice(2, report);
  QLabel* notice = shown.Notice();
  EXPECT_EQ(notice->textFormat(), Qt::PlainText);
  EXPECT_EQ(notice->text().toStdString(), report);
  // A heading would need a taller line than the text of the report itself.
  shown.view.ShowPortNotice(2, std::string(400, 'y') + "<h1>" + std::string(400, 'z'));
  EXPECT_TRUE(notice->toolTip().contains("&lt;h1&gt;"));
  EXPECT_FALSE(notice->toolTip().contains("<h1>"));
}

TEST(NoticePicture, APortReportGoesWhenThatPortOpensAndOnlyThen) {
  EverythingShown shown;
  shown.view.ShowPortNotice(4, "COM 4 (/dev/ttyS3): no such device.");
  shown.view.WithdrawPortNotice(1);
  EXPECT_TRUE(shown.Notice()->isVisible()) << "another port opened";
  shown.view.WithdrawPortNotice(4);
  EXPECT_FALSE(shown.Notice()->isVisible());

  shown.view.ShowNotice("InputLen -1 is refused: it must be 0 (everything waiting) or more.");
  shown.view.WithdrawPortNotice(2);
  EXPECT_TRUE(shown.Notice()->isVisible()) << "a report about no port stays";
}
