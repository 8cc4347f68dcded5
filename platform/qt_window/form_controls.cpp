#include "platform/qt_window/form_controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/qt_window/design_drawing.h"
#include "platform/qt_window/form_scroll_bar.h"
#include "platform/qt_window/form_text_box.h"
#include "platform/qt_window/notice_banner.h"
#include "platform/qt_window/panel_canvas.h"

namespace {

QString Name(TextBoxName box) {
  return QStringLiteral("Text%1").arg(static_cast<int>(box));
}

QString Name(CommandName button) {
  return QStringLiteral("Command%1").arg(static_cast<int>(button));
}

QFont WindowFont(const FontDesign& design) {
  QFont font(QString::fromUtf8(design.face));
  // Where the face is missing, fall back to another fixed-pitch one.
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(design.points);
  font.setWeight(static_cast<QFont::Weight>(design.weight));
  font.setItalic(design.italic);
  font.setUnderline(design.underline);
  font.setStrikeOut(design.strikethrough);
  // The readings are digits in a fixed-pitch face: no kerning or ligature to shape, and every
  // new reading would otherwise be shaped again.
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

Qt::Alignment ToQtAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Centre:
      return Qt::AlignCenter;
    case TextAlignment::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// The text comes last, once the box has the window's font: a line edit made with its text lays
// that text out first in the application's default font, which costs that font's shaping tables
// at start-up although it never shows.
FormTextBox* CreateTextBox(const TextBoxDesign& design, QWidget& window) {
  auto* box = new FormTextBox(QString(), &window);
  box->setObjectName(Name(design.name));
  box->setAlignment(ToQtAlignment(design.alignment));
  box->setReadOnly(design.read_only);
  QPalette colours = box->palette();
  colours.setColor(QPalette::Base, ToQColor(design.back_colour));
  colours.setColor(QPalette::Text, ToQColor(design.fore_colour));
  box->setPalette(colours);
  box->setText(QString::fromUtf8(design.text));
  return box;
}

// Back and mask colours belong to the graphical style; a standard button ignores them.
QPushButton* CreateButton(const ButtonDesign& design, QWidget& window) {
  auto* button = new QPushButton(QString::fromUtf8(design.caption), &window);
  button->setObjectName(Name(design.name));
  return button;
}

QScrollBar* CreateScrollBar(const ScrollBarDesign& design, QWidget& window) {
  auto* bar = new FormScrollBar(&window);
  bar->setObjectName("SERVO");
  bar->setRange(design.min, design.max);
  bar->setValue(design.value);
  bar->setSingleStep(design.small_change);
  bar->setPageStep(design.large_change);
  // Qt's scroll bars skip the focus by default; this one is first in the tab order.
  bar->setFocusPolicy(Qt::StrongFocus);
  return bar;
}

// Where a notice shows its whole text when asked: inside the servo panel's frame, between its
// heading and the tops of its tallest bars, where the design draws nothing.
constexpr TwipRect kNoticeDetailsBox{240, 690, 5280, 1410};

TwipRect Scaled(const TwipRect& box, double factor) {
  const auto scale = [factor](int twips) { return static_cast<int>(std::lround(twips * factor)); };
  return {scale(box.left), scale(box.top), scale(box.width), scale(box.height)};
}

void SetTabOrder(const WindowDesign& design, const FormControls& controls) {
  std::vector<std::pair<int, QWidget*>> order;
  for (const TextBoxDesign& box : design.text_boxes)
    order.emplace_back(box.tab_index, controls.boxes[TextBoxIndex(box.name)]);
  for (std::size_t i = 0; i < design.buttons.size(); ++i)
    order.emplace_back(design.buttons[i].tab_index, controls.buttons[i]);
  order.emplace_back(design.scroll_bars.front().tab_index, controls.servo);
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1].second, order[i].second);
}

}  // namespace

QSize DesignExtent(const WindowDesign& design) {
  QSize extent;
  const auto reach = [&extent](const TwipRect& box) {
    extent = extent.expandedTo(
        QSize(TwipsToWholePixels(box.left + box.width), TwipsToWholePixels(box.top + box.height)));
  };
  for (const TextBoxDesign& box : design.text_boxes) reach(box.box);
  for (const ButtonDesign& button : design.buttons) reach(button.box);
  for (const ScrollBarDesign& bar : design.scroll_bars) reach(bar.box);
  for (const LabelDesign& label : design.labels) reach(label.box);
  for (const ShapeDesign& shape : design.shapes) reach(shape.box);
  for (const LineDesign& line : design.lines) {
    const double half_width = line.width * kTwipsPerPixel / 2;
    extent = extent.expandedTo(QSize(TwipsToWholePixels(std::max(line.x1, line.x2) + half_width),
                                     TwipsToWholePixels(std::max(line.y1, line.y2) + half_width)));
  }
  return extent;
}

void LayOutFormControls(const WindowDesign& design, double factor, const FormControls& controls,
                        QWidget& window) {
  const QFont font = WindowFont(design.window.font);
  if (window.font() != font) window.setFont(font);
  controls.canvas->LayOut(design);
  for (const TextBoxDesign& box : design.text_boxes)
    controls.boxes[TextBoxIndex(box.name)]->setGeometry(WidgetRect(box.box));
  for (std::size_t i = 0; i < design.buttons.size(); ++i)
    controls.buttons[i]->setGeometry(WidgetRect(design.buttons[i].box));
  controls.servo->setGeometry(WidgetRect(design.scroll_bars.front().box));
  controls.notice->SetPlaces(DesignExtent(design).height(),
                             WidgetRect(Scaled(kNoticeDetailsBox, factor)));
}

FormControls BuildFormControls(const WindowDesign& design, QWidget& window) {
  window.setWindowTitle(QString::fromUtf8(design.window.caption));
  window.setFont(WindowFont(design.window.font));
  window.resize(TwipsToWholePixels(design.window.inner_width),
                TwipsToWholePixels(design.window.inner_height));

  FormControls controls;
  controls.canvas = new PanelCanvas(design, &window);
  controls.canvas->setObjectName("Canvas");
  controls.canvas->setGeometry(window.rect());

  for (const TextBoxDesign& box : design.text_boxes)
    controls.boxes[TextBoxIndex(box.name)] = CreateTextBox(box, window);
  if (std::count(controls.boxes.begin(), controls.boxes.end(), nullptr) != 0)
    throw std::logic_error("the window design lacks a text box");

  if (design.buttons.size() != controls.buttons.size())
    throw std::logic_error("the window design needs exactly two buttons");
  for (std::size_t i = 0; i < design.buttons.size(); ++i) {
    controls.buttons[i] = CreateButton(design.buttons[i], window);
    controls.button_names[i] = design.buttons[i].name;
  }

  if (design.scroll_bars.size() != 1)
    throw std::logic_error("the window design needs exactly one scroll bar");
  controls.servo = CreateScrollBar(design.scroll_bars.front(), window);

  controls.notice = new NoticeBanner(&window);
  LayOutFormControls(design, 1, controls, window);
  SetTabOrder(design, controls);
  return controls;
}
