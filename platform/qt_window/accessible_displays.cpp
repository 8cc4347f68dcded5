/*
 * Lets a screen reader read a canvas that paints its headings, bar graphs and pulse indicator
 * itself, without a widget for each. AccessibleCanvasFactory gives Qt a CanvasAccessible for the
 * canvas, which makes its children on demand from the constant tables and holds them by their Qt
 * ids. A child works out its text and area when asked, so there is no copy to keep in step with
 * the screen. A heading reaches the display it labels through AccessibleDisplayOf, which goes back
 * through the canvas's interface to the same child that a tool would get.
 */
#include "platform/qt_window/accessible_displays.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "panel/control_roles.h"
#include "platform/qt_window/accessible_names.h"
#include "platform/qt_window/design_drawing.h"
#include "platform/qt_window/panel_canvas.h"

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A bar graph: its bar groups, and the control that shows the reading it stands for.
struct BarGraphRow {
  AccessibleDisplay display;
  std::string_view name;
  std::array<BarGroup, 2> groups;
  std::string_view reading;
};

// kChildren refers to these rows by index, so a change of order here must be made there too. An
// empty second group marks a graph with a single group of bars; Words and Area test for it.
constexpr std::array<BarGraphRow, 3> kBarGraphs = {{
    {AccessibleDisplay::SonarBars, "SONAR DISTANCE bar graph", {kSonarBars, {}}, "Text3"},
    {AccessibleDisplay::InfraredBars, "IR DISTANCE bar graph", {kInfraredBars, {}}, "Text4"},
    {AccessibleDisplay::ServoBars, "SERVO bar graph", {kServoLeftBars, kServoRightBars}, "SERVO"},
}};

// What each heading the canvas paints labels: controls by name, displays by kind.
struct HeadingRow {
  std::string_view label;
  std::string_view control;
  AccessibleDisplay display;
};

// Rows are picked by index from kChildren. An empty control name means that the heading labels
// only the display.
constexpr std::array<HeadingRow, 6> kHeadings = {{
    {"Label1", "SERVO", AccessibleDisplay::ServoBars},
    {"Label2(0)", "Text4", AccessibleDisplay::InfraredBars},
    {"Label3(0)", "", AccessibleDisplay::InfraredBars},
    {"Label2(1)", "Text3", AccessibleDisplay::SonarBars},
    {"Label3(1)", "", AccessibleDisplay::SonarBars},
    {"Label4", "Text1", AccessibleDisplay::PulseIndicator},
}};

// The canvas's children in reading order, panel by panel as the window shows them.
struct ChildRow {
  enum Kind { Heading, BarGraph, Pulse, Summary } kind;
  // An index into kHeadings for a Heading and into kBarGraphs for a BarGraph; the other kinds do
  // not use it.
  std::size_t row = 0;
};

// The position here is the child index that child, indexOfChild and ChildIndexOf share.
constexpr std::array<ChildRow, 11> kChildren = {{
    {ChildRow::Heading, 0},
    {ChildRow::BarGraph, 2},
    {ChildRow::Heading, 1},
    {ChildRow::BarGraph, 1},
    {ChildRow::Heading, 2},
    {ChildRow::Heading, 3},
    {ChildRow::BarGraph, 0},
    {ChildRow::Heading, 4},
    {ChildRow::Heading, 5},
    {ChildRow::Pulse, 0},
    {ChildRow::Summary, 0},
}};

// Headings never match, as they are no display. For SonarBars the scan passes the bar graphs with
// rows 2 and 1 and stops at the one with row 0, which is index 6.
int ChildIndexOf(AccessibleDisplay display) {
  for (std::size_t i = 0; i < kChildren.size(); ++i) {
    const ChildRow& child = kChildren[i];
    const bool match =
        (child.kind == ChildRow::BarGraph && kBarGraphs[child.row].display == display) ||
        (child.kind == ChildRow::Pulse && display == AccessibleDisplay::PulseIndicator) ||
        (child.kind == ChildRow::Summary && display == AccessibleDisplay::Summary);
    if (match) return static_cast<int>(i);
  }
  return -1;
}

QString OutlineWords(OutlineKind kind) {
  switch (kind) {
    case OutlineKind::Rectangle:
      return "rectangle";
    case OutlineKind::Square:
      return "square";
    case OutlineKind::Oval:
      return "oval";
    case OutlineKind::Circle:
      return "circle";
    case OutlineKind::RoundedRectangle:
      return "rounded rectangle";
    case OutlineKind::RoundedSquare:
      return "rounded square";
  }
  return "shape";
}

// A colour as a person would name it: a hue with "dark" or "light" where it is either, or a
// grey, and its hexadecimal value for whoever needs it exactly.
QString ColourWords(DesignColour colour) {
  const QColor shown = ToQColor(colour);
  const double value = shown.valueF();
  const double saturation = shown.hsvSaturationF();
  QString words;
  // Darkness is tested first, then greyness, because the hue of such a colour says little. QColor
  // gives a hue of -1 for a colour without one, and these two tests keep that out of the table
  // below.
  if (value < 0.12) {
    words = "black";
  } else if (saturation < 0.15) {
    words = value > 0.9 ? "white" : value > 0.6 ? "light grey" : value > 0.3 ? "grey" : "dark grey";
  } else {
    // Each number is the last hue in degrees that takes the name, so the rows must stay in rising
    // order.
    constexpr std::array<std::pair<int, const char*>, 8> kHues = {{
        {15, "red"},
        {45, "orange"},
        {70, "yellow"},
        {160, "green"},
        {200, "cyan"},
        {260, "blue"},
        {300, "purple"},
        {340, "magenta"},
    }};
    const int hue = shown.hsvHue();
    // Red lies at both ends of the hue circle: 350 is past the last bound, 340, and keeps this
    // name.
    words = "red";
    for (const auto& [upto, name] : kHues) {
      if (hue <= upto) {
        words = name;
        break;
      }
    }
    // Dark wins over light when both would fit. #006400 has hue 120 and value 0.39 and becomes
    // "dark green"; #ffc0c0 has hue 0, value 1 and saturation 0.25 and becomes "light red".
    if (value < 0.45)
      words = "dark " + words;
    else if (saturation < 0.5)
      words = "light " + words;
  }
  return words + " (" + shown.name() + ")";
}

// A child of the canvas without a widget of its own: it reads the canvas and the controls.
class CanvasChild : public QAccessibleInterface {
 public:
  explicit CanvasChild(PanelCanvas& canvas) : canvas_(&canvas) {}

  // The QPointer turns null when the canvas is destroyed, so an interface that is still held can
  // tell that it is dead.
  bool isValid() const override { return !canvas_.isNull(); }
  // No QObject stands behind the child, so it cannot be looked up by object; CanvasAccessible
  // keeps track of it by id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return canvas_ ? QAccessible::queryAccessibleInterface(canvas_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = canvas_.isNull() || !canvas_->isVisible();
    return state;
  }
  QRect rect() const override {
    if (canvas_.isNull()) return {};
    const QRect local = Area();
    return QRect(canvas_->mapToGlobal(local.topLeft()), local.size());
  }

 protected:
  PanelCanvas& Canvas() const { return *canvas_; }
  QWidget* Control(std::string_view name) const {
    return canvas_->parentWidget()->findChild<QWidget*>(FromView(name));
  }
  QString ReadingText(std::string_view name) const {
    QWidget* control = Control(name);
    // A missing control or one of another type gives an empty text, since qobject_cast returns
    // null for both. A box named Text3 that holds 35 makes Reading return "SONAR DISTANCE 35".
    if (const auto* box = qobject_cast<QLineEdit*>(control)) return box->text();
    if (const auto* bar = qobject_cast<QScrollBar*>(control)) return QString::number(bar->value());
    return {};
  }
  QString Reading(std::string_view control) const {
    return ReadingName(control) + " " + ReadingText(control);
  }
  // The area in the canvas's pixels.
  virtual QRect Area() const = 0;
  QRect AreaOf(std::span<const ShapeName> shapes) const {
    // The union starts from a null rectangle, which adds nothing, and is rounded outwards only at
    // the end: an extent from 10.4 to 20.6 becomes 10 to 21.
    QRectF area;
    for (ShapeName shape : shapes) area |= PixelRect(Canvas().DesignOf(shape).box);
    return area.toAlignedRect();
  }

 private:
  QPointer<PanelCanvas> canvas_;
};

class HeadingAccessible final : public CanvasChild {
 public:
  HeadingAccessible(PanelCanvas& canvas, const HeadingRow& row) : CanvasChild(canvas), row_(row) {}

  QAccessible::Role role() const override { return QAccessible::Heading; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? FromView(Label().caption) : QString();
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> labelled;
    if (!(match & QAccessible::Labelled)) return labelled;
    if (QWidget* control = row_.control.empty() ? nullptr : Control(row_.control))
      labelled.append({QAccessible::queryAccessibleInterface(control), QAccessible::Labelled});
    // The display is a sibling of this heading; the canvas's interface makes it during this call
    // if nobody has asked for it before.
    if (QAccessibleInterface* display = AccessibleDisplayOf(Canvas(), row_.display))
      labelled.append({display, QAccessible::Labelled});
    return labelled;
  }

 private:
  const LabelDesign& Label() const {
    const auto labels = Canvas().Design().labels;
    // The label of the row must be in the design, as the search result is used without comparing
    // it to the end.
    return *std::find_if(labels.begin(), labels.end(),
                         [this](const LabelDesign& label) { return label.name == row_.label; });
  }
  QRect Area() const override { return PixelRect(Label().box).toAlignedRect(); }

  const HeadingRow& row_;
};

class BarGraphAccessible final : public CanvasChild, public QAccessibleValueInterface {
 public:
  BarGraphAccessible(PanelCanvas& canvas, const BarGraphRow& row)
      : CanvasChild(canvas), row_(row) {}

  QAccessible::Role role() const override { return QAccessible::ProgressBar; }
  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name:
        return FromView(row_.name);
      case QAccessible::Value:
      case QAccessible::Description:
        return Words();
      default:
        return {};
    }
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Without this cast Qt would not find the value interface, and the bar count would reach a
    // tool only as words.
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                               : nullptr;
  }

  QVariant currentValue() const override { return Lit(0) + Lit(1); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return Bars(); }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  int Lit(std::size_t group) const {
    const BarGroup bars = row_.groups[group];
    return static_cast<int>(std::count_if(
        bars.begin(), bars.end(), [this](ShapeName bar) { return Canvas().ShownVisible(bar); }));
  }
  int Bars() const { return static_cast<int>(row_.groups[0].size() + row_.groups[1].size()); }
  QString Words() const {
    // A graph with 4 of 10 bars lit and 35 in Text3 says "4 of 10 bars lit, SONAR DISTANCE 35".
    QString words = QString("%1 of %2 bars lit").arg(Lit(0) + Lit(1)).arg(Bars());
    if (!row_.groups[1].empty()) {
      words = QString("%1 left and %2 right of %3 bars lit, centre marker %4")
                  .arg(Lit(0))
                  .arg(Lit(1))
                  .arg(Bars())
                  .arg(Canvas().ShownVisible(kServoCentreMarker) ? "shown" : "hidden");
    }
    return words + ", " + Reading(row_.reading);
  }
  QRect Area() const override {
    QRect area = AreaOf(row_.groups[0]) | AreaOf(row_.groups[1]);
    if (!row_.groups[1].empty()) area |= AreaOf(std::array{kServoCentreMarker});
    return area;
  }

  const BarGraphRow& row_;
};

class PulseAccessible final : public CanvasChild {
 public:
  using CanvasChild::CanvasChild;

  QAccessible::Role role() const override { return QAccessible::Graphic; }
  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name:
        return "IR PULSE indicator";
      case QAccessible::Value:
      case QAccessible::Description:
        // Gives for example "circle outline, filled dark green (#006400), IR PULSE 12".
        return OutlineWords(Canvas().ShownKind(kPulseIndicator)) + " outline, filled " +
               ColourWords(Canvas().ShownFillColour(kPulseIndicator)) + ", " + Reading("Text1");
      default:
        return {};
    }
  }

 private:
  QRect Area() const override { return AreaOf(std::array{kPulseIndicator}); }
};

// Every reading with its name, for a user who asks for them all at once.
class SummaryAccessible final : public CanvasChild {
 public:
  using CanvasChild::CanvasChild;

  QAccessible::Role role() const override { return QAccessible::AlertMessage; }
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name && kind != QAccessible::Value && kind != QAccessible::Description)
      return {};
    QStringList readings;
    for (const AccessibleReading& reading : kAccessibleReadings)
      readings << Reading(reading.control);
    return readings.join(", ");
  }

 private:
  // The summary has no place on the screen; its empty area also keeps childAt from finding it.
  QRect Area() const override { return {}; }
};

class CanvasAccessible final : public QAccessibleWidget {
 public:
  explicit CanvasAccessible(PanelCanvas& canvas)
      : QAccessibleWidget(&canvas, QAccessible::Pane, "readings") {}
  ~CanvasAccessible() override {
    // The children have no object whose end would remove them from Qt's cache, so they are deleted
    // here; an id of 0 is a child never made.
    for (QAccessible::Id id : children_)
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return static_cast<int>(kChildren.size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    QAccessible::Id& id = children_[static_cast<std::size_t>(index)];
    // Made on the first request and registered with Qt's cache, which holds it from then on; later
    // calls find the same one by its id.
    if (id == 0) id = QAccessible::registerAccessibleInterface(Make(index));
    return QAccessible::accessibleInterface(id);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // A child not made yet cannot be the one asked about, so the id is tested first and none is
    // made just to compare.
    for (int i = 0; i < childCount(); ++i)
      if (children_[static_cast<std::size_t>(i)] != 0 && this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (child(i)->rect().contains(x, y)) return child(i);
    return nullptr;
  }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? QStringLiteral("Readings") : QString();
  }

 private:
  QAccessibleInterface* Make(int index) const {
    auto& canvas = *static_cast<PanelCanvas*>(widget());
    const ChildRow& row = kChildren[static_cast<std::size_t>(index)];
    switch (row.kind) {
      case ChildRow::Heading:
        return new HeadingAccessible(canvas, kHeadings[row.row]);
      case ChildRow::BarGraph:
        return new BarGraphAccessible(canvas, kBarGraphs[row.row]);
      case ChildRow::Pulse:
        return new PulseAccessible(canvas);
      case ChildRow::Summary:
        break;
    }
    return new SummaryAccessible(canvas);
  }

  // Mutable because child is const but fills it; 0 stands for a child not made yet.
  mutable std::array<QAccessible::Id, kChildren.size()> children_{};
};

}  // namespace

QAccessibleInterface* AccessibleCanvasFactory(const QString&, QObject* object) {
  // Null for another class tells Qt that this factory has nothing for the object.
  if (auto* canvas = dynamic_cast<PanelCanvas*>(object)) return new CanvasAccessible(*canvas);
  return nullptr;
}

QAccessibleInterface* AccessibleDisplayOf(QObject& canvas, AccessibleDisplay display) {
  QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&canvas);
  // ChildIndexOf gives -1 for a display without a row, and child answers that with null.
  return pane != nullptr ? pane->child(ChildIndexOf(display)) : nullptr;
}
