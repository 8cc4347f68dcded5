#include "platform/qt_window/panel_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QShortcut>
#include <algorithm>
#include <vector>

#include "panel/control_roles.h"
#include "platform/qt_window/accessible_displays.h"
#include "platform/qt_window/accessible_names.h"
#include "platform/qt_window/form_controls.h"
#include "platform/qt_window/form_text_box.h"
#include "platform/qt_window/form_window.h"
#include "platform/qt_window/notice_banner.h"
#include "platform/qt_window/panel_canvas.h"
#include "platform/qt_window/text_box_face.h"

namespace {

// The notice, whatever it says, is an alert: a tool announces it, whole, when it appears.
class NoticeAccessible final : public QAccessibleWidget {
 public:
  explicit NoticeAccessible(NoticeBanner& notice)
      : QAccessibleWidget(&notice, QAccessible::AlertMessage) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name || kind == QAccessible::Description)
      return static_cast<NoticeBanner*>(widget())->Message();
    return QAccessibleWidget::text(kind);
  }
};

// A frame, as a tool names a top-level window, rather than a filler. A text box's face is part
// of the box it draws for, not a child of the window: the box holds and tells its text.
class WindowAccessible final : public QAccessibleWidget {
 public:
  explicit WindowAccessible(FormWindow& window) : QAccessibleWidget(&window, QAccessible::Window) {}

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<QAccessibleInterface*> children = Children();
    return index >= 0 && index < static_cast<int>(children.size())
               ? children[static_cast<std::size_t>(index)]
               : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<QAccessibleInterface*> children = Children();
    const auto found = std::find(children.begin(), children.end(), child);
    return found != children.end() ? static_cast<int>(found - children.begin()) : -1;
  }

 private:
  std::vector<QAccessibleInterface*> Children() const {
    std::vector<QAccessibleInterface*> children;
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
      QAccessibleInterface* child = QAccessibleWidget::child(i);
      if (child != nullptr && dynamic_cast<TextBoxFace*>(child->object()) == nullptr)
        children.push_back(child);
    }
    return children;
  }
};

QAccessibleInterface* PanelFactory(const QString& class_name, QObject* object) {
  if (auto* window = dynamic_cast<FormWindow*>(object)) return new WindowAccessible(*window);
  if (auto* notice = dynamic_cast<NoticeBanner*>(object)) return new NoticeAccessible(*notice);
  return AccessibleCanvasFactory(class_name, object);
}

}  // namespace

PanelAccessibility::PanelAccessibility(const FormControls& controls)
    : controls_(controls), pace_(nullptr) {
  // Qt keeps one list of factories for the whole program: every window is served by one entry.
  static const bool factory_installed = (QAccessible::installFactory(&PanelFactory), true);
  (void)factory_installed;
  NameControls(controls);
  for (QObject* child : controls.canvas->parentWidget()->children())
    if (dynamic_cast<TextBoxFace*>(child) != nullptr) pace_.Mute(child);
  for (TextBoxName box : {kSonarBox, kInfraredBox, kPulseBox})
    pace_.PaceText(controls.boxes[TextBoxIndex(box)]);
  for (AccessibleDisplay display :
       {AccessibleDisplay::SonarBars, AccessibleDisplay::InfraredBars, AccessibleDisplay::ServoBars,
        AccessibleDisplay::PulseIndicator})
    pace_.PaceValue(AccessibleDisplayOf(*controls.canvas, display));
  auto* tell_all = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), controls.canvas->window());
  QObject::connect(tell_all, &QShortcut::activated, this, [this] { TellAllReadings(); });
}

void PanelAccessibility::TellAllReadings() {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* summary =
      AccessibleDisplayOf(*controls_.canvas, AccessibleDisplay::Summary);
  QAccessibleEvent named(summary, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  // A tool speaks an alert as it shows.
  QAccessibleEvent shown(summary, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}
