#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

#include "panel/control_roles.h"
#include "platform/qt_window/notice_banner.h"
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
  WindowPicture Picture() {
    Settle();
    return Grab(view.Window());
  }
};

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

TEST(NoticePicture, AReportHidesNoShapeTextBoxOrLineOfTheDesign) {
  EverythingShown shown;
  const WindowPicture without = shown.Picture();
  for (const std::string& report : kReports) {
    SCOPED_TRACE(report.substr(0, 40));
    shown.view.ShowPortNotice(2, report);
    const WindowPicture with = shown.Picture();
    ASSERT_TRUE(shown.Notice()->isVisible());
    ExpectLooksAsWithout(without, with);

    const QRectF notice = shown.Notice()->geometry();
    EXPECT_TRUE(QRectF(shown.view.Window().rect()).contains(notice));
    for (const QRectF& area : DesignAreas()) EXPECT_FALSE(area.intersects(notice)) << "overlaps";
    // Outside the notice nothing changed at all; inside it, the notice shows.
    int differing = 0;
    for (QPointF p : without.PixelsIn(shown.view.Window().rect()))
      if (!notice.contains(p) && with.At(p) != without.At(p)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_NE(with.At(notice.center() + QPointF(0, notice.height() / 2 - 2)),
              without.At(notice.center() + QPointF(0, notice.height() / 2 - 2)));
  }
}

TEST(NoticePicture, TheWholeReportIsThereInTheWindowsFontOrALegibleSmallerOne) {
  EverythingShown shown;
  for (const std::string& report : kReports) {
    SCOPED_TRACE(report.substr(0, 40));
    shown.view.ShowNotice(report);
    QLabel* notice = shown.Notice();
    EXPECT_EQ(notice->font().family(), shown.view.Window().font().family());
    EXPECT_LE(notice->font().pointSize(), shown.view.Window().font().pointSize());
    EXPECT_GE(notice->font().pointSize(), NoticeBanner::kLeastPoints);
    const QString whole = QString::fromStdString(report);
    if (notice->text() == whole) {
      // All of it fits the label as laid out.
      const QRect needed = notice->fontMetrics().boundingRect(
          notice->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, whole);
      EXPECT_LE(needed.height(), notice->contentsRect().height());
      EXPECT_TRUE(notice->toolTip().isEmpty());
    } else {
      // Cut short where it shows, whole in the tooltip.
      EXPECT_TRUE(notice->text().endsWith(QChar(0x2026))) << notice->text().toStdString();
      EXPECT_TRUE(notice->toolTip().contains(whole.toHtmlEscaped().replace('\n', "<br>")));
    }
  }
  // A short report keeps the window's own font.
  shown.view.ShowNotice(kReports[0]);
  EXPECT_EQ(shown.Notice()->font().pointSize(), shown.view.Window().font().pointSize());
  EXPECT_EQ(shown.Notice()->text().toStdString(), kReports[0]);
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
