#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QCoreApplication>
#include <QFont>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/control_roles.h"
#include "platform/qt_window/form_text_box.h"
#include "tests/view/shown_form1.h"

namespace {

constexpr TextBoxName kSonarBox = TextBoxName::Text3;

void Paint() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The sonar box showing "200" on its face while its line edit still holds "100", as after any
// reading written while nobody works in the box.
struct LaggingBox {
  LaggingBox() {
    box = shown.Find<FormTextBox>("Text3");
    face = shown.Find<QWidget>("Text3Face");
    Show("100");
    shown.view.SetText(kSonarBox, "200");
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->Shown() == "200"; }));
    Paint();
  }

  void Show(const char* text) {
    shown.view.SetText(kSonarBox, text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FormTextBox::TextOf(*box) == text; }));
    Paint();
  }

  QAccessibleInterface& Accessible() const { return *QAccessible::queryAccessibleInterface(box); }

  // A style given to the box, which outlives the window.
  std::unique_ptr<QStyle> style;
  ShownForm1 shown;
  FormTextBox* box = nullptr;
  QWidget* face = nullptr;
};

struct Reader {
  const char* name;
  // Reads the box as that reader does; what it read, where it reads the text itself.
  std::function<QString(LaggingBox&)> read;
};

const Reader kReaders[] = {
    {"focus",
     [](LaggingBox& b) {
       QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
       QCoreApplication::sendEvent(b.box, &focus);
       return QString();
     }},
    {"key",
     [](LaggingBox& b) {
       QTest::keyClick(b.box, Qt::Key_End);
       return QString();
     }},
    {"mouse press",
     [](LaggingBox& b) {
       QTest::mousePress(b.box, Qt::LeftButton, {}, b.box->rect().center());
       QTest::mouseRelease(b.box, Qt::LeftButton, {}, b.box->rect().center());
       return QString();
     }},
    {"context menu",
     [](LaggingBox& b) {
       QContextMenuEvent opening(QContextMenuEvent::Mouse, QPoint(5, 5),
                                 b.box->mapToGlobal(QPoint(5, 5)));
       QCoreApplication::sendEvent(b.box, &opening);
       const QString read = b.box->text();
       for (QMenu* menu : b.box->findChildren<QMenu*>()) menu->close();
       return read;
     }},
    {"drag",
     [](LaggingBox& b) {
       QMimeData data;
       data.setText("9");
       QDragEnterEvent enter(b.box->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, {});
       QCoreApplication::sendEvent(b.box, &enter);
       QDragLeaveEvent leave;
       QCoreApplication::sendEvent(b.box, &leave);
       return QString();
     }},
    {"input method",
     [](LaggingBox& b) {
       QInputMethodQueryEvent query(Qt::ImSurroundingText);
       QCoreApplication::sendEvent(b.box, &query);
       return query.value(Qt::ImSurroundingText).toString();
     }},
    {"palette",
     [](LaggingBox& b) {
       QPalette palette = b.box->palette();
       palette.setColor(QPalette::Base, Qt::yellow);
       b.box->setPalette(palette);
       return QString();
     }},
    {"style",
     [](LaggingBox& b) {
       b.style.reset(QStyleFactory::create(QStringLiteral("Fusion")));
       b.box->setStyle(b.style.get());
       return QString();
     }},
    {"grab of the box alone",
     [](LaggingBox& b) {
       b.box->grab();
       return QString();
     }},
    {"Text", [](LaggingBox& b) { return b.box->Text(); }},
    {"accessible value", [](LaggingBox& b) { return b.Accessible().text(QAccessible::Value); }},
    {"accessible text",
     [](LaggingBox& b) {
       QAccessibleTextInterface* text = b.Accessible().textInterface();
       return text->characterCount() == 3 ? text->text(0, 3) : QString("count");
     }},
    {"accessible word",
     [](LaggingBox& b) {
       int start = 0;
       int end = 0;
       return b.Accessible().textInterface()->textAtOffset(1, QAccessible::WordBoundary, &start,
                                                           &end);
     }},
    {"accessible insert",
     [](LaggingBox& b) {
       b.Accessible().editableTextInterface()->insertText(3, "9");
       return b.box->text() == "2009" ? QString("200") : b.box->text();
     }},
};

}  // namespace

// Whatever reads the box, or reaches it, finds the reading its face shows, not the one the line
// edit held when the face took over: the line edit's own text() as well as what the reader
// itself got.
TEST(TextBoxReaders, EveryReaderFindsTheReadingTheFaceShows) {
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    LaggingBox lagging;
    ASSERT_TRUE(lagging.face->isVisible());
    ASSERT_EQ(lagging.box->Shown(), "200");
    ASSERT_EQ(lagging.box->text(), "100") << "the line edit lags, as this is about";
    const QString read = reader.read(lagging);
    if (!read.isNull()) {
      EXPECT_EQ(read, "200");
    }
    if (std::string(reader.name) != "accessible insert") {
      EXPECT_EQ(lagging.box->text(), "200");
    }
  }
}

// A font set from outside stays the box's font: bringing the text up to date does not put back
// the font the box chose for it.
TEST(TextBoxReaders, AFontSetOnTheBoxStaysWhileItsTextCatchesUp) {
  LaggingBox lagging;
  QFont font = lagging.box->font();
  font.setPointSize(font.pointSize() - 3);
  lagging.box->setFont(font);
  EXPECT_EQ(lagging.box->text(), "200");
  EXPECT_EQ(lagging.box->font(), font);
  EXPECT_FALSE(lagging.face->isVisible());
}

namespace {

// The same box as a plain line edit, beside it in the same window, for Qt's own accessible view
// of a line edit.
std::unique_ptr<QLineEdit> TwinOf(QLineEdit& box) {
  auto twin = std::make_unique<QLineEdit>(box.text(), box.parentWidget());
  twin->setGeometry(box.geometry());
  twin->setFont(box.font());
  twin->setAlignment(box.alignment());
  twin->setPalette(box.palette());
  twin->show();
  return twin;
}

bool SameState(QAccessible::State a, QAccessible::State b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// An assistive tool finds the box as it finds any line edit: the same role, states, texts,
// character places, word boundaries, selection and editing as Qt's own view of a line edit
// holding the same text in the same place.
TEST(TextBoxReaders, AnAssistiveToolSeesTheBoxAsAnyLineEdit) {
  LaggingBox lagging;
  lagging.Show("12 345");
  auto twin = TwinOf(*lagging.box);
  twin->setObjectName("Twin");
  Paint();
  QAccessibleInterface& ours = lagging.Accessible();
  QAccessibleInterface& qts = *QAccessible::queryAccessibleInterface(twin.get());
  ASSERT_NE(&ours, &qts);
  EXPECT_EQ(ours.role(), qts.role());
  EXPECT_TRUE(SameState(ours.state(), qts.state()));
  for (const QAccessible::Text kind :
       {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
    EXPECT_EQ(ours.text(kind), qts.text(kind)) << kind;
  ASSERT_NE(ours.textInterface(), nullptr);
  ASSERT_NE(ours.editableTextInterface(), nullptr);
  QAccessibleTextInterface& our_text = *ours.textInterface();
  QAccessibleTextInterface& qt_text = *qts.textInterface();
  const auto same_text = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(our_text.characterCount(), qt_text.characterCount());
    EXPECT_EQ(our_text.text(0, -1), qt_text.text(0, -1));
    EXPECT_EQ(our_text.text(1, 4), qt_text.text(1, 4));
    EXPECT_EQ(our_text.cursorPosition(), qt_text.cursorPosition());
    EXPECT_EQ(our_text.selectionCount(), qt_text.selectionCount());
    int our_start = -9, our_end = -9, qt_start = -9, qt_end = -9;
    our_text.selection(0, &our_start, &our_end);
    qt_text.selection(0, &qt_start, &qt_end);
    EXPECT_EQ(our_start, qt_start);
    EXPECT_EQ(our_end, qt_end);
    for (int offset = 0; offset < our_text.characterCount(); ++offset) {
      SCOPED_TRACE(offset);
      // Qt's own boundary search can fail to return with a selection or a caret inside.
      const bool caret_at_end =
          our_text.selectionCount() == 0 && our_text.cursorPosition() == our_text.characterCount();
      const std::vector<QAccessible::TextBoundaryType> boundaries =
          caret_at_end ? std::vector{QAccessible::CharBoundary, QAccessible::WordBoundary,
                                     QAccessible::LineBoundary}
                       : std::vector<QAccessible::TextBoundaryType>{};
      for (const auto boundary : boundaries) {
        EXPECT_EQ(our_text.textAtOffset(offset, boundary, &our_start, &our_end),
                  qt_text.textAtOffset(offset, boundary, &qt_start, &qt_end));
        EXPECT_EQ(our_start, qt_start);
        EXPECT_EQ(our_text.textBeforeOffset(offset, boundary, &our_start, &our_end),
                  qt_text.textBeforeOffset(offset, boundary, &qt_start, &qt_end));
        EXPECT_EQ(our_end, qt_end);
        EXPECT_EQ(our_text.textAfterOffset(offset, boundary, &our_start, &our_end),
                  qt_text.textAfterOffset(offset, boundary, &qt_start, &qt_end));
        EXPECT_EQ(our_start, qt_start);
      }
      // The twin lies where the box does: the same places on screen.
      EXPECT_EQ(our_text.characterRect(offset), qt_text.characterRect(offset));
      EXPECT_EQ(our_text.attributes(offset, &our_start, &our_end),
                qt_text.attributes(offset, &qt_start, &qt_end));
    }
    for (int x = 0; x < lagging.box->width(); x += 7) {
      const QPoint at = lagging.box->mapToGlobal(QPoint(x, lagging.box->height() / 2));
      EXPECT_EQ(our_text.offsetAtPoint(at), qt_text.offsetAtPoint(at)) << x;
    }
  };
  same_text("as written");
  our_text.setSelection(0, 1, 4);
  qt_text.setSelection(0, 1, 4);
  same_text("selected");
  our_text.removeSelection(0);
  qt_text.removeSelection(0);
  our_text.setCursorPosition(2);
  qt_text.setCursorPosition(2);
  same_text("caret moved");
  ours.editableTextInterface()->replaceText(0, 2, "98");
  qts.editableTextInterface()->replaceText(0, 2, "98");
  ours.editableTextInterface()->deleteText(3, 4);
  qts.editableTextInterface()->deleteText(3, 4);
  same_text("edited");
  ours.setText(QAccessible::Value, "77");
  qts.setText(QAccessible::Value, "77");
  same_text("value set");
  EXPECT_EQ(lagging.box->text(), "77");
}

namespace {

// What an assistive tool is told of the sonar box while one is active.
std::vector<QString>* told_values = nullptr;

void HearBoxUpdates(QAccessibleEvent* event) {
  if (told_values == nullptr || event->object() == nullptr ||
      event->object()->objectName() != QLatin1String("Text3"))
    return;
  if (event->type() == QAccessible::TextUpdated || event->type() == QAccessible::TextInserted ||
      event->type() == QAccessible::TextRemoved || event->type() == QAccessible::ValueChanged)
    told_values->push_back(event->accessibleInterface()->text(QAccessible::Value));
}

}  // namespace

// A tool that follows a box by the changes it is told of, as screen readers and braille displays
// do, hears every reading the box shows while nobody works in it, not only the next time it asks.
// Qt is active for assistive tools only on an X server with an accessibility bus: the test is run
// so by tests/view/with_accessibility_bus, which sets SERVO_TEST_ACCESSIBILITY_BUS; elsewhere it
// is skipped.
TEST(TextBoxReaders, AnActiveAssistiveToolIsToldOfEveryReading) {
  const bool on_bus = qEnvironmentVariableIsSet("SERVO_TEST_ACCESSIBILITY_BUS");
  ShownForm1 shown;
  if (on_bus) {
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "Qt's accessibility did not come up on the bus";
  }
  if (!QAccessible::isActive()) GTEST_SKIP() << "no accessibility bus";
  auto* box = shown.Find<FormTextBox>("Text3");
  std::vector<QString> told;
  told_values = &told;
  QAccessible::installUpdateHandler(&HearBoxUpdates);
  for (const char* reading : {"100", "200", "300", "4", "65535"}) {
    shown.view.SetText(TextBoxName::Text3, reading);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->Shown() == reading; })) << reading;
    Paint();
    EXPECT_TRUE(shown.Find<QWidget>("Text3Face")->isVisible()) << reading;
    EXPECT_EQ(told.empty() ? QString() : told.back(), reading);
  }
  QAccessible::installUpdateHandler(nullptr);
  told_values = nullptr;
}
