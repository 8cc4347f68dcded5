#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "panel/control_roles.h"
#include "platform/qt_window/form_text_box.h"
#include "tests/view/paint_watch.h"
#include "tests/view/shown_form1.h"
#include "tests/view/window_probe.h"

namespace {

constexpr int kLeastPoints = 6;

// What the window shows on screen: the backing store, as painted so far, not a fresh render.
QImage OnScreen(QWidget& window) {
  return window.screen()->grabWindow(window.winId()).toImage();
}

// Lets the repaints asked for so far through.
void Paint() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QRect TextRoom(QLineEdit& box) {
  QStyleOptionFrame frame;
  frame.initFrom(&box);
  frame.rect = box.contentsRect();
  frame.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &box);
  return box.style()
      ->subElementRect(QStyle::SE_LineEditContents, &frame, &box)
      .marginsRemoved(box.textMargins());
}

// The point size the box showed a text in before it had a face: the window's, stepped down
// while the text with the caret is wider than the line.
int FittingPoints(QLineEdit& box, const QString& text) {
  const int line = TextRoom(box).width() - 4;
  QFont font = box.parentWidget()->font();
  static std::map<int, QFontMetrics> metrics;  // by point size, the window's font being one
  const auto measured = [&] {
    return metrics.try_emplace(font.pointSize(), font).first->second.horizontalAdvance(text);
  };
  while (font.pointSize() > kLeastPoints && measured() + 1 > line)
    font.setPointSize(font.pointSize() - 1);
  return font.pointSize();
}

// Where two pictures differ, for the failure message.
std::string Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  QPoint first;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col)
      if (x.pixel(col, row) != y.pixel(col, row) && count++ == 0) first = QPoint(col, row);
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first.x()) +
         ", " + std::to_string(first.y()) + ")";
}

struct Box {
  TextBoxName name;
  const char* object;
};
constexpr Box kBoxes[] = {{TextBoxName::Text3, "Text3"},
                          {TextBoxName::Text4, "Text4"},
                          {TextBoxName::Text1, "Text1"},
                          {TextBoxName::Text2, "Text2"}};

struct Case {
  const char* text;
  bool on_face;  // drawn by the face; otherwise by the line edit itself
};
constexpr Case kTexts[] = {
    {"0", true},
    {"7", true},
    {"42", true},
    {"255", true},
    {"300", true},
    {"999", true},
    {"1000", true},
    {"4095", true},
    {"12345", true},
    {"65535", true},
    {"COM 1", true},
    {"COM 16", true},
    {" 12 ", true},
    {"", true},
    {"step 1.5 V", true},  // in a smaller font
    {"a reading far too long to fit the box even in the least point size there is", false},
    {"\xc2\xb5s 12", false},  // not ASCII
    {"12\t3", false},
};

}  // namespace

// For every text a box can be given while nobody works in it, the window's pixels are the
// very ones the line edit paints for that text, in the font it would have chosen.
TEST(TextBoxFace, ShowsEveryTextPixelForPixelAsTheLineEditPaintsIt) {
  ShownForm1 shown;
  QWidget& window = shown.view.Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Paint();
  for (const Box& b : kBoxes) {
    auto* box = shown.Find<QLineEdit>(b.object);
    auto* face = shown.Find<QWidget>((std::string(b.object) + "Face").c_str());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(face, nullptr) << b.object;
    for (const Case& c : kTexts) {
      const QString text = QString::fromUtf8(c.text);
      SCOPED_TRACE(std::string(b.object) + " \"" + c.text + "\"");
      shown.view.SetText(b.name, c.text);
      ASSERT_TRUE(QTest::qWaitFor([&] { return box->text() == text; }));
      Paint();
      EXPECT_EQ(box->font().pointSize(), FittingPoints(*box, text));
      EXPECT_EQ(face->isVisible(), c.on_face);
      const QImage written = OnScreen(window);
      // The same box painted by the line edit alone.
      face->hide();
      Paint();
      const QImage plain = OnScreen(window);
      EXPECT_EQ(Difference(written, plain), "");
    }
  }
}

namespace {

// Writes a text and lets the refresh that shows it, and its repaint, through.
void Write(ShownForm1& shown, TextBoxName name, QLineEdit& box, const char* text) {
  shown.view.SetText(name, text);
  ASSERT_TRUE(QTest::qWaitFor([&] { return box.text() == QString::fromUtf8(text); }));
  Paint();
}

// The caret shown without blinking while a test compares two pictures of a focused box: a
// blink between the two would tell nothing of the face.
struct SteadyCaret {
  SteadyCaret() { QApplication::setCursorFlashTime(0); }
  ~SteadyCaret() { QApplication::setCursorFlashTime(flash_time); }
  const int flash_time = QApplication::cursorFlashTime();
};

// The window's pixels now, and those the line edit paints itself for the same state.
void ExpectAsTheLineEditPaints(QWidget& window, QWidget& face) {
  const QImage shown = OnScreen(window);
  const bool on_face = face.isVisible();
  face.hide();
  Paint();
  EXPECT_EQ(Difference(shown, OnScreen(window)), "");
  if (on_face) face.show();
  Paint();
}

}  // namespace

// Every reading a box can be given takes the font it took before the face, shows on the face,
// and, for a sample across their range and for every length, shows the line edit's pixels.
TEST(TextBoxFace, EveryReadingTakesItsFontAndTheLineEditsPixels) {
  ShownForm1 shown;
  QWidget& window = shown.view.Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const struct {
    const char* object;
    int last_reading;
  } boxes[] = {{"Text3", 65535}, {"Text4", 255}, {"Text1", 255}};
  for (const auto& b : boxes) {
    auto* box = shown.Find<FormTextBox>(b.object);
    auto* face = shown.Find<QWidget>((std::string(b.object) + "Face").c_str());
    ASSERT_NE(box, nullptr);
    int wrong_fonts = 0;
    int off_face = 0;
    for (int reading = 0; reading <= b.last_reading; ++reading) {
      const QString text = QString::number(reading);
      box->Show(text);
      wrong_fonts += box->font().pointSize() != FittingPoints(*box, text);
      off_face += face->isHidden();
      const bool sample = reading % 997 == 0 || reading % 256 == 255 || reading < 12 ||
                          text.size() != QString::number(reading - 1).size();
      if (!sample) continue;
      SCOPED_TRACE(std::string(b.object) + " " + std::to_string(reading));
      Paint();
      const QRect area = box->geometry().adjusted(-2, -2, 2, 2);
      const QImage written = OnScreenArea(window, area);
      face->hide();
      Paint();
      EXPECT_EQ(Difference(written, OnScreenArea(window, area)), "");
    }
    EXPECT_EQ(wrong_fonts, 0) << b.object;
    EXPECT_EQ(off_face, 0) << b.object;
  }
}

// Readings that follow each other repaint the face alone: not the box, not the canvas.
TEST(TextBoxFace, ReadingsRepaintNothingButTheFace) {
  ShownForm1 shown;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view.Window()));
  auto* box = shown.Find<QLineEdit>("Text3");
  auto* face = shown.Find<QWidget>("Text3Face");
  Write(shown, kSonarBox, *box, "100");
  ASSERT_TRUE(face->isVisible());
  PaintWatch box_paints(box);
  PaintWatch canvas_paints(shown.Find<QWidget>("Canvas"));
  PaintWatch face_paints(face);
  for (int reading = 101; reading <= 120; ++reading)
    Write(shown, kSonarBox, *box, std::to_string(reading).c_str());
  EXPECT_TRUE(box_paints.regions.empty());
  EXPECT_TRUE(canvas_paints.regions.empty());
  ASSERT_FALSE(face_paints.regions.empty());
  for (const QRegion& region : face_paints.regions)
    EXPECT_TRUE(face->rect().contains(region.boundingRect()));
}

// A key or click that comes while a written reading waits for its refresh edits that reading,
// in the line edit, with the caret where the click put it; the face is gone till the next
// reading after the user has left the box.
TEST(TextBoxFace, TheUserWorksInTheLineEditAndTheFaceComesBackAfterwards) {
  const SteadyCaret steady;
  ShownForm1 shown;
  QWidget& window = shown.view.Window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* box = shown.Find<QLineEdit>("Text3");
  auto* face = shown.Find<QWidget>("Text3Face");
  Write(shown, kSonarBox, *box, "123");
  ASSERT_TRUE(face->isVisible());

  shown.view.SetText(kSonarBox, "456");  // waits for the refresh
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
  EXPECT_FALSE(face->isVisible());
  QTest::keyClick(box, Qt::Key_7);
  EXPECT_EQ(box->text(), "4567");
  EXPECT_EQ(shown.view.Text(kSonarBox), "4567");
  Paint();
  ExpectAsTheLineEditPaints(window, *face);

  // Readings while the user is in the box show in the line edit, caret and all.
  Write(shown, kSonarBox, *box, "89");
  EXPECT_FALSE(face->isVisible());
  EXPECT_TRUE(box->hasFocus());
  ExpectAsTheLineEditPaints(window, *face);

  shown.Find<QWidget>("SERVO")->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !box->hasFocus(); }));
  Paint();
  Write(shown, kSonarBox, *box, "90");
  EXPECT_TRUE(face->isVisible());
  ExpectAsTheLineEditPaints(window, *face);
}

// While something is dragged over the box, the line edit shows where it would drop, also when
// a reading comes meanwhile; the drop edits the text the box holds.
TEST(TextBoxFace, ADragOverTheBoxShowsItsDropPlaceAndTheDropEditsTheText) {
  const SteadyCaret steady;
  ShownForm1 shown;
  QWidget& window = shown.view.Window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* box = shown.Find<QLineEdit>("Text3");
  auto* face = shown.Find<QWidget>("Text3Face");
  Write(shown, kSonarBox, *box, "123");
  ASSERT_TRUE(face->isVisible());

  QMimeData data;
  data.setText("9");
  const QPoint end(box->width() - 3, box->height() / 2);
  QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(box, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_FALSE(face->isVisible());
  Write(shown, kSonarBox, *box, "456");
  EXPECT_FALSE(face->isVisible()) << "the drop place would be hidden";
  ExpectAsTheLineEditPaints(window, *face);

  QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(box, &drop);
  EXPECT_EQ(box->text(), "4569");
  EXPECT_EQ(shown.view.Text(kSonarBox), "4569");
  Write(shown, kSonarBox, *box, "457");
  EXPECT_TRUE(face->isVisible());
  ExpectAsTheLineEditPaints(window, *face);
}

// The context menu acts on the text last written, with the entries added on top.
TEST(TextBoxFace, TheContextMenuActsOnTheTextLastWritten) {
  ShownForm1 shown;
  QWidget& window = shown.view.Window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* box = shown.Find<QLineEdit>("Text2");
  bool chosen = false;
  shown.view.AddMenuEntries(kPortBox, [&] {
    return std::vector<MenuEntry>{{"COM 5", true, false, [&] { chosen = true; }}};
  });
  Write(shown, kPortBox, *box, "COM 3");
  ASSERT_TRUE(shown.Find<QWidget>("Text2Face")->isVisible());
  shown.view.SetText(kPortBox, "COM 4");  // waits for the refresh
  QContextMenuEvent opening(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(box, &opening);
  auto* menu = window.findChild<QMenu*>("Text2Menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(box->text(), "COM 4");
  const QList<QAction*> actions = menu->actions();
  ASSERT_FALSE(actions.isEmpty());
  EXPECT_EQ(actions.front()->text(), "COM 5");
  QAction* select_all = nullptr;
  for (QAction* action : actions)
    if (action->text().startsWith("Select All")) select_all = action;
  ASSERT_NE(select_all, nullptr);
  select_all->trigger();
  EXPECT_EQ(box->selectedText(), "COM 4");
  actions.front()->trigger();
  EXPECT_TRUE(chosen);
  menu->close();
}
