#include "platform/qt_window/panel_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QShortcut>

#include "panel/control_roles.h"
#include "platform/qt_window/accessible_displays.h"
#include "platform/qt_window/accessible_names.h"
#include "platform/qt_window/form_controls.h"
#include "platform/qt_window/form_text_box.h"
#include "platform/qt_window/form_window.h"
#include "platform/qt_window/notice_banner.h"
#include "platform/qt_window/panel_canvas.h"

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

QAccessibleInterface* PanelFactory(const QString& class_name, QObject* object) {
  // A frame, as a tool names a top-level window, rather than a filler.
  if (auto* window = dynamic_cast<FormWindow*>(object))
    return new QAccessibleWidget(window, QAccessible::Window);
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
