#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "platform/qt_window/design_drawing.h"
#include "tests/view/paint_watch.h"
#include "tests/view/shown_form1.h"
#include "tests/view/window_probe.h"

namespace {

// Handlers that only note what was raised, and what the window looked like at Load.
struct NotedEvents : FormEvents {
  explicit NotedEvents(QtPanelView& watched) : view(watched) {}
  void Load() override {
    noted.push_back("Load");
    shown_at_load = view.Window().isVisible();
    controls_at_load = view.Window().findChildren<QWidget*>().size();
  }
  void Click(CommandName button) override {
    noted.push_back("Click Command" + std::to_string(static_cast<int>(button)));
  }
  void Change(ScrollBarName) override {
    noted.push_back("Change SERVO " + std::to_string(view.Value(ScrollBarName::SERVO)));
  }
  void Closed() override { noted.push_back("Closed"); }
  QtPanelView& view;
  std::vector<std::string> noted;
  bool shown_at_load = true;
  qsizetype controls_at_load = 0;
};

const ShapeDesign& ShapeOf(ShapeName name) {
  for (const ShapeDesign& shape : Form1Design().shapes)
    if (shape.name == name) return shape;
  throw std::logic_error("no such shape in the design");
}

QRect ShapeArea(ShapeName name) {
  return TwipBox(ShapeOf(name).box).toAlignedRect();
}

// The shape painted alone on the window's back colour, at a pixel ratio, over its box and a
// logical pixel or two around it.
QImage PaintedAlone(const ShapeDesign& shape, OutlineKind kind, DesignColour fill, double dpr) {
  const QRect around = TwipBox(shape.box).toAlignedRect().adjusted(-2, -2, 2, 2);
  QImage image(QSize(around.right() + 1, around.bottom() + 1) * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(ScreenColour(Form1Design().window.back_colour));
  QPainter painter(&image);
  PaintShape(painter, TwipBox(shape.box), kind, ScreenColour(fill),
             shape.fill_style == FillStyle::Solid, dpr);
  return image;
}

// How many logical pixels that show one look and another differently a region leaves out.
int DifferencesLeftOut(const QImage& one, const QImage& other, const QRegion& region) {
  const double dpr = one.devicePixelRatio();
  int left_out = 0;
  for (int y = 0; y < one.height(); ++y)
    for (int x = 0; x < one.width(); ++x)
      if (one.pixel(x, y) != other.pixel(x, y) &&
          !region.contains(QPoint(static_cast<int>(x / dpr), static_cast<int>(y / dpr))))
        ++left_out;
  return left_out;
}

// Lets pending updates through: the window is exposed and every queued event handled.
void Settle(QWidget& window) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// The view shows changes at most once per screen refresh (16 ms); running the event loop for
// a few refreshes lets a wrong second showing of the same writes come through.
void PassSomeRefreshes() {
  QTest::qWait(50);
}

// The colour the screen shows at a logical point of the window: what the repaints so far left
// there, where a grab of the widget would paint it afresh from its present state.
QString ShownHexAt(QWidget& window, QPointF logical) {
  const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
  const double dpr = static_cast<double>(shown.width()) / window.width();
  return Hex(
      shown.pixelColor(static_cast<int>(logical.x() * dpr), static_cast<int>(logical.y() * dpr)));
}

}  // namespace

TEST(Form1Start, RaisesLoadOnceBeforeShowingThenFocusesServo) {
  QtPanelView view(Form1Design());
  NotedEvents events(view);
  view.Start(events);
  EXPECT_EQ(events.noted, std::vector<std::string>{"Load"});
  EXPECT_FALSE(events.shown_at_load);
  EXPECT_GE(events.controls_at_load, 8);  // 4 text boxes, 2 buttons, SERVO, the canvas
  EXPECT_TRUE(view.Window().isVisible());
  EXPECT_EQ(view.Window().windowTitle(), "Form1");
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view.Window()));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "SERVO");
}

TEST(Form1Start, TabGoesThroughTheControlsInDesignOrder) {
  ShownForm1 shown;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.view.Window()));
  std::vector<std::string> order;
  for (int i = 0; i < 7; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    order.push_back(focus->objectName().toStdString());
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  order.push_back(QApplication::focusWidget()->objectName().toStdString());
  EXPECT_EQ(order, (std::vector<std::string>{"SERVO", "Command2", "Command4", "Text2", "Text1",
                                             "Text3", "Text4", "SERVO"}));
}

TEST(Form1Controls, ServoRunsFrom0To100InStepsOf1AndRaisesChange) {
  QtPanelView view(Form1Design());
  NotedEvents events(view);
  view.Start(events);
  auto* servo = view.Window().findChild<QScrollBar*>("SERVO");
  ASSERT_NE(servo, nullptr);
  EXPECT_EQ(servo->orientation(), Qt::Horizontal);
  EXPECT_EQ(servo->minimum(), 0);
  EXPECT_EQ(servo->maximum(), 100);
  EXPECT_EQ(view.Value(ScrollBarName::SERVO), 50);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view.Window()));
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Up,
                      Qt::Key_Down, Qt::Key_Home, Qt::Key_End})
    QTest::keyClick(servo, key);
  servo->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // at the end already: no change
  EXPECT_EQ(events.noted,
            (std::vector<std::string>{"Load", "Change SERVO 51", "Change SERVO 50",
                                      "Change SERVO 51", "Change SERVO 50", "Change SERVO 49",
                                      "Change SERVO 50", "Change SERVO 0", "Change SERVO 100"}));
}

TEST(Form1Controls, ButtonsRaiseOneClickPerPress) {
  QtPanelView view(Form1Design());
  NotedEvents events(view);
  view.Start(events);
  auto* select = view.Window().findChild<QPushButton*>("Command4");
  auto* quit = view.Window().findChild<QPushButton*>("Command2");
  ASSERT_NE(select, nullptr);
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(select->text(), "SELECT COM");
  EXPECT_EQ(quit->text(), "QUIT");
  QTest::mouseClick(select, Qt::LeftButton);
  QTest::mouseClick(select, Qt::LeftButton);
  QTest::mouseClick(quit, Qt::LeftButton);
  EXPECT_EQ(events.noted, (std::vector<std::string>{"Load", "Click Command4", "Click Command4",
                                                    "Click Command2"}));
}

TEST(Form1Controls, TextBoxesAreCentredBlueEditableAndHoldTheirDesignTexts) {
  ShownForm1 shown;
  const std::vector<std::pair<TextBoxName, const char*>> boxes = {{TextBoxName::Text1, "00"},
                                                                  {TextBoxName::Text2, "COM 2"},
                                                                  {TextBoxName::Text3, "000"},
                                                                  {TextBoxName::Text4, "00"}};
  for (const auto& [name, text] : boxes) {
    const std::string object = "Text" + std::to_string(static_cast<int>(name));
    auto* box = shown.Find<QLineEdit>(object.c_str());
    ASSERT_NE(box, nullptr) << object;
    EXPECT_EQ(shown.view.Text(name), text);
    EXPECT_EQ(box->text().toStdString(), text);
    EXPECT_EQ(box->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(box->isReadOnly());
    EXPECT_TRUE(box->hasFrame());
    EXPECT_EQ(Hex(box->palette().color(QPalette::Text)), "#0000ff");
  }
}

TEST(Form1Text, AStormOfWritesCostsOneSetTextAndTextReadsTheLastAtOnce) {
  ShownForm1 shown;
  auto* text3 = shown.Find<QLineEdit>("Text3");
  ASSERT_NE(text3, nullptr);
  QSignalSpy shown_texts(text3, &QLineEdit::textChanged);
  for (int i = 0; i <= 5000; ++i) {
    shown.view.SetText(TextBoxName::Text3, std::to_string(i));
    ASSERT_EQ(shown.view.Text(TextBoxName::Text3), std::to_string(i));
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return text3->text() == "5000"; }));
  EXPECT_EQ(shown_texts.count(), 1);
  // Nothing written since: nothing more to show.
  PassSomeRefreshes();
  EXPECT_EQ(shown_texts.count(), 1);
}

TEST(Form1Text, TextReadsWhatTheUserTyped) {
  ShownForm1 shown;
  auto* text2 = shown.Find<QLineEdit>("Text2");
  ASSERT_NE(text2, nullptr);
  text2->selectAll();
  QTest::keyClicks(text2, "COM 9");
  EXPECT_EQ(shown.view.Text(TextBoxName::Text2), "COM 9");
  shown.view.SetText(TextBoxName::Text2, "COM 3");
  EXPECT_EQ(shown.view.Text(TextBoxName::Text2), "COM 3");
  EXPECT_TRUE(QTest::qWaitFor([&] { return text2->text() == "COM 3"; }));
}

// What a source of bytes hands on at the start of a refresh is shown by that same refresh, and
// it gets the next refresh for as long as it asks, then no more.
TEST(Form1Refresh, WhatTheStartOfARefreshWritesShowsInThatRefresh) {
  ShownForm1 shown;
  auto* text3 = shown.Find<QLineEdit>("Text3");
  ASSERT_NE(text3, nullptr);
  QSignalSpy shown_texts(text3, &QLineEdit::textChanged);
  int starts = 0;
  std::vector<QString> shown_at_start;
  shown.view.SetBeforeRefresh([&] {
    shown_at_start.push_back(text3->text());
    ++starts;
    if (starts <= 3) shown.view.SetText(TextBoxName::Text3, std::to_string(starts));
    return starts < 5;
  });
  shown.view.RequestRefresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return starts == 5; }));
  // Each write is on the box by the start of the next refresh: shown by its own.
  EXPECT_EQ(shown_at_start, (std::vector<QString>{"000", "1", "2", "3", "3"}));
  EXPECT_EQ(shown_texts.count(), 3);
  PassSomeRefreshes();
  EXPECT_EQ(starts, 5) << "no refresh once nothing asks for one";
}

// A new reading repaints the inside of its box, not the box's frame nor anything around it;
// while the user is in the box, a written text still shows, caret and all.
TEST(Form1Text, ANewTextRepaintsOnlyTheInsideOfItsBox) {
  ShownForm1 shown;
  auto* text3 = shown.Find<QLineEdit>("Text3");
  QWidget* canvas = shown.Find<QWidget>("Canvas");
  ASSERT_NE(text3, nullptr);
  ASSERT_NE(canvas, nullptr);
  Settle(shown.view.Window());
  PaintWatch box_paints(text3);
  PaintWatch canvas_paints(canvas);

  shown.view.SetText(TextBoxName::Text3, "12345");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !box_paints.regions.empty(); }));
  PassSomeRefreshes();
  EXPECT_EQ(text3->text(), "12345");
  ASSERT_EQ(box_paints.regions.size(), 1u);
  const QRect painted = box_paints.regions[0].boundingRect();
  EXPECT_TRUE(text3->rect().adjusted(1, 1, -1, -1).contains(painted)) << "the frame stays as it is";
  EXPECT_GT(painted.width(), text3->width() / 2) << "the whole width the text may take";
  for (const QRegion& region : canvas_paints.regions)
    EXPECT_TRUE(text3->geometry().contains(region.boundingRect())) << "nothing around the box";

  text3->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text3->hasFocus(); }));
  shown.view.SetText(TextBoxName::Text3, "7");
  EXPECT_TRUE(QTest::qWaitFor([&] { return text3->text() == "7"; }));
}

TEST(Form1Canvas, ShapeWritesRepaintOnlyTheirBoxesOnceForManyWrites) {
  ShownForm1 shown;
  QWidget* canvas = shown.Find<QWidget>("Canvas");
  ASSERT_NE(canvas, nullptr);
  Settle(shown.view.Window());
  PaintWatch paints(canvas);

  shown.view.SetVisible(ShapeName::Shape4, true);
  shown.view.SetVisible(ShapeName::Shape5, true);
  shown.view.SetVisible(ShapeName::Shape4, false);
  shown.view.SetVisible(ShapeName::Shape4, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }));
  PassSomeRefreshes();
  ASSERT_EQ(paints.regions.size(), 1u);
  const QRect bars = ShapeArea(ShapeName::Shape4).united(ShapeArea(ShapeName::Shape5));
  EXPECT_TRUE(paints.regions[0].contains(bars));
  EXPECT_TRUE((QRegion(ShapeArea(ShapeName::Shape4)) - paints.regions[0]).isEmpty());
  EXPECT_TRUE((QRegion(ShapeArea(ShapeName::Shape5)) - paints.regions[0]).isEmpty());
  EXPECT_TRUE(bars.adjusted(-2, -2, 2, 2).contains(paints.regions[0].boundingRect()));

  paints.regions.clear();
  shown.view.SetVisible(ShapeName::Shape4, true);   // already shown
  shown.view.SetVisible(ShapeName::Shape6, false);  // already hidden
  PassSomeRefreshes();
  EXPECT_TRUE(paints.regions.empty());

  const QRect pulse = ShapeArea(ShapeName::Shape61);
  for (std::int32_t colour = 0; colour < 200; ++colour) {
    shown.view.SetFillColor(ShapeName::Shape61, colour);
    shown.view.SetShape(ShapeName::Shape61, static_cast<std::int16_t>(colour % 6));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }));
  PassSomeRefreshes();
  ASSERT_EQ(paints.regions.size(), 1u);
  EXPECT_TRUE(paints.regions[0].contains(pulse));
  EXPECT_TRUE(pulse.adjusted(-2, -2, 2, 2).contains(paints.regions[0].boundingRect()));
  // QRegion::contains(QRect) asks only for an overlap: every pixel where the last look differs
  // from the first must be in the repaint.
  const ShapeDesign& indicator = ShapeOf(ShapeName::Shape61);
  const double dpr = canvas->devicePixelRatioF();
  EXPECT_EQ(
      DifferencesLeftOut(PaintedAlone(indicator, indicator.kind, indicator.fill_colour, dpr),
                         PaintedAlone(indicator, OutlineKind::Square, 199, dpr), paints.regions[0]),
      0);
}

// A shape shows what was written to it while it was hidden once it is shown again, whether
// the refreshes came in between or all of it fell within one; and one hidden and shown again
// within a refresh is left as it is on screen.
TEST(Form1Canvas, AShapeShownAgainShowsWhatWasWrittenWhileItWasHidden) {
  constexpr DesignColour kRed = 0x000000FF;
  constexpr DesignColour kGreen = 0x0000FF00;
  const QString back = Hex(ScreenColour(Form1Design().window.back_colour));
  for (const bool refreshes_between : {true, false}) {
    SCOPED_TRACE(refreshes_between ? "refreshes between the writes" : "all within one refresh");
    ShownForm1 shown;
    QWidget& window = shown.view.Window();
    Settle(window);
    const QPointF centre = ShapeArea(ShapeName::Shape61).center();
    shown.view.SetShape(ShapeName::Shape61, 0);
    shown.view.SetFillColor(ShapeName::Shape61, kRed);
    PassSomeRefreshes();
    ASSERT_EQ(ShownHexAt(window, centre), Hex(ScreenColour(kRed)));

    shown.view.SetVisible(ShapeName::Shape61, false);
    if (refreshes_between) {
      PassSomeRefreshes();
      EXPECT_EQ(ShownHexAt(window, centre), back);
    }
    shown.view.SetFillColor(ShapeName::Shape61, kGreen);
    if (refreshes_between) {
      PassSomeRefreshes();
      EXPECT_EQ(ShownHexAt(window, centre), back);
    }
    shown.view.SetVisible(ShapeName::Shape61, true);
    PassSomeRefreshes();
    EXPECT_EQ(ShownHexAt(window, centre), Hex(ScreenColour(kGreen)));

    PaintWatch paints(shown.Find<QWidget>("Canvas"));
    shown.view.SetVisible(ShapeName::Shape61, false);
    shown.view.SetVisible(ShapeName::Shape61, true);
    PassSomeRefreshes();
    EXPECT_TRUE(paints.regions.empty());
    EXPECT_EQ(ShownHexAt(window, centre), Hex(ScreenColour(kGreen)));
  }
}

TEST(Form1Canvas, ClsRepaintsTheWholeSurfaceInTheBackColour) {
  ShownForm1 shown;
  QWidget* canvas = shown.Find<QWidget>("Canvas");
  ASSERT_NE(canvas, nullptr);
  Settle(shown.view.Window());
  PaintWatch paints(canvas);
  shown.view.Cls();
  QCoreApplication::processEvents();
  ASSERT_EQ(paints.regions.size(), 1u);
  EXPECT_TRUE(paints.regions[0].contains(canvas->rect()));
  EXPECT_EQ(Grab(shown.view.Window()).HexAt(Twips(3000, 1500)), "#c0c0ff");
}

TEST(Form1Window, LoadGivesTheOuterSizeAndTopEdge) {
  ShownForm1 shown;
  QWidget& window = shown.view.Window();
  // Offscreen there is no frame: outer and inner are one.
  EXPECT_EQ(window.frameGeometry().size(), QSize(775, 690));
  EXPECT_EQ(window.frameGeometry().top(), 0);
  // Fixed: window managers offer no resize.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  shown.view.SetWidth(12000);
  shown.view.SetHeight(11250.4f);
  shown.view.SetTop(150);
  EXPECT_EQ(window.frameGeometry().size(), QSize(800, 750));
  EXPECT_EQ(window.frameGeometry().top(), 10);
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  // Asked smaller than the panel, the window still holds all of it and the notice strip.
  shown.view.SetWidth(9000);
  shown.view.SetHeight(6000);
  const QRect quit = shown.Find<QWidget>("Command2")->geometry();
  EXPECT_GE(window.width(), 760);
  EXPECT_GT(window.height(), quit.bottom() + 10);
  EXPECT_THROW(shown.view.SetWidth(-1), std::out_of_range);
}

TEST(Form1Window, EndProgramClosesTheWindowAtOnce) {
  ShownForm1 shown;
  EXPECT_FALSE(shown.view.Ended());
  shown.view.EndProgram();
  EXPECT_TRUE(shown.view.Ended());
  EXPECT_FALSE(shown.view.Window().isVisible());
}

TEST(Form1Window, QuitButtonEndsTheProgram) {
  ShownForm1 shown;
  auto* quit = shown.Find<QPushButton>("Command2");
  ASSERT_NE(quit, nullptr);
  QTest::mouseClick(quit, Qt::LeftButton);
  EXPECT_TRUE(shown.view.Ended());
  EXPECT_FALSE(shown.view.Window().isVisible());
  EXPECT_FALSE(shown.form.Running());
}

TEST(Form1Window, ClosingFromTheTitleBarEndsTheProgram) {
  ShownForm1 shown;
  EXPECT_TRUE(shown.view.Window().close());
  EXPECT_TRUE(shown.view.Ended());
}

TEST(Form1Notice, ShowsOneNoticeAtATimeInsideTheWindowUntilClicked) {
  ShownForm1 shown;
  shown.view.ShowNotice("COM 2 (/dev/ttyS1): Permission denied");
  shown.view.ShowNotice(
      "COM 3 (/dev/ttyS2): No such file or directory, and a reason long "
      "enough to need a second line in the banner");
  const auto notices = shown.view.Window().findChildren<QLabel*>("Notice");
  ASSERT_EQ(notices.size(), 1);
  QLabel* notice = notices.front();
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(notice->text().startsWith("COM 3"));
  EXPECT_TRUE(notice->wordWrap());
  EXPECT_TRUE(shown.view.Window().rect().contains(notice->geometry()));
  EXPECT_GE(notice->height(), 2 * notice->fontMetrics().height());
  // Above every other control, and no modal dialog.
  EXPECT_EQ(shown.view.Window().children().back(), notice);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(shown.view.Window().childAt(notice->geometry().center()), notice);
  // The buttons stay within reach while it shows.
  for (const char* button : {"Command2", "Command4"}) {
    const auto* widget = shown.view.Window().findChild<QWidget*>(button);
    EXPECT_FALSE(notice->geometry().intersects(widget->geometry())) << button;
  }

  QTest::mouseClick(notice, Qt::LeftButton);
  EXPECT_FALSE(notice->isVisible());
}

TEST(Form1Notice, TakesTheStripOfTheWindowAsItIsWhenShownAndFollowsItWhileShown) {
  ShownForm1 shown;
  QWidget& window = shown.view.Window();
  auto* notice = shown.Find<QLabel>("Notice");
  ASSERT_NE(notice, nullptr);
  // Each step: the window's new size, whether the notice is up then, and what it should span.
  struct Step {
    QSize window;
    bool show;
  };
  const QSize designed = window.size();
  for (const Step& step : std::vector<Step>{{designed + QSize(120, 40), false},
                                            {designed + QSize(120, 40), true},
                                            {designed + QSize(-60, 10), true},
                                            {designed, false},
                                            {designed + QSize(200, 0), false},
                                            {designed + QSize(200, 0), true}}) {
    window.resize(step.window);
    QCoreApplication::processEvents();
    if (step.show && notice->isHidden()) shown.view.ShowNotice("COM 2 (/dev/ttyS1): Busy");
    if (!step.show && !notice->isHidden()) notice->hide();
    if (!step.show) continue;
    const QRect strip = notice->geometry();
    EXPECT_EQ(strip.left(), 1) << step.window.width();
    EXPECT_EQ(strip.width(), window.width() - 2) << step.window.width();
    EXPECT_EQ(strip.bottom(), window.height() - 2) << step.window.height();
    EXPECT_TRUE(window.rect().contains(strip));
    EXPECT_EQ(notice->text(), "COM 2 (/dev/ttyS1): Busy");
  }
}
