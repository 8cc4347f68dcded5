#include "platform/qt_window/accessible_pace.h"

#include <QLineEdit>
#include <algorithm>

namespace {

// The paces of every window, newest first; the hook is theirs while there is one.
AccessiblePace* newest = nullptr;
QAccessible::UpdateHandler platform = nullptr;

bool IsContentChange(QAccessible::Event type) {
  switch (type) {
    case QAccessible::TextUpdated:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::NameChanged:
      return true;
    default:
      return false;
  }
}

}  // namespace

AccessiblePace::AccessiblePace(QObject* parent, int interval_ms) : QObject(parent) {
  tick_.setInterval(interval_ms);
  QObject::connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
  if (newest == nullptr) platform = QAccessible::installUpdateHandler(&AccessiblePace::Handle);
  older_ = newest;
  newest = this;
  QAccessible::installActivationObserver(this);
  accessibilityActiveChanged(QAccessible::isActive());
}

AccessiblePace::~AccessiblePace() {
  QAccessible::removeActivationObserver(this);
  AccessiblePace** link = &newest;
  while (*link != this) link = &(*link)->older_;
  *link = older_;
  if (newest == nullptr) QAccessible::installUpdateHandler(platform);
}

void AccessiblePace::PaceText(QObject* line_edit) {
  paced_.push_back({line_edit, nullptr, {}});
  paced_.back().told = Now(paced_.back());
}

void AccessiblePace::PaceValue(QAccessibleInterface* display) {
  paced_.push_back({nullptr, display, {}});
  paced_.back().told = Now(paced_.back());
}

// Without a listening tool nothing is told, and the tick would only wake the program.
void AccessiblePace::accessibilityActiveChanged(bool active) {
  if (!active) {
    tick_.stop();
    return;
  }
  for (Paced& paced : paced_) paced.told = Now(paced);
  tick_.start();
}

void AccessiblePace::Handle(QAccessibleEvent* event) {
  for (const AccessiblePace* pace = newest; pace != nullptr; pace = pace->older_)
    if (pace->HoldsBack(*event)) return;
  Forward(*event);
}

bool AccessiblePace::HoldsBack(const QAccessibleEvent& event) const {
  if (writing_ == 0 || !IsContentChange(event.type())) return false;
  return std::any_of(paced_.begin(), paced_.end(), [&event](const Paced& paced) {
    return paced.object != nullptr && paced.object == event.object();
  });
}

void AccessiblePace::Tick() {
  for (Paced& paced : paced_) {
    const QString now = Now(paced);
    if (now != paced.told) Tell(paced, now);
  }
}

QString AccessiblePace::Now(const Paced& paced) const {
  if (paced.display != nullptr) return paced.display->text(QAccessible::Value);
  if (const auto* edit = qobject_cast<const QLineEdit*>(paced.object)) return edit->text();
  return {};
}

void AccessiblePace::Tell(Paced& paced, const QString& now) {
  if (QAccessibleValueInterface* value =
          paced.display != nullptr ? paced.display->valueInterface() : nullptr) {
    QAccessibleValueChangeEvent changed(paced.display, value->currentValue());
    Forward(changed);
  } else if (paced.display != nullptr) {
    QAccessibleEvent changed(paced.display, QAccessible::DescriptionChanged);
    Forward(changed);
  } else {
    QAccessibleTextUpdateEvent changed(paced.object, 0, paced.told, now);
    Forward(changed);
  }
  paced.told = now;
}

void AccessiblePace::Forward(QAccessibleEvent& event) {
  QAccessible::installUpdateHandler(platform);
  QAccessible::updateAccessibility(&event);
  QAccessible::installUpdateHandler(&AccessiblePace::Handle);
}
