/*
 * Filters Qt's accessibility events through one process-wide hook. Handle asks the linked paces in
 * turn and forwards an event none of them holds back. Held events are dropped, not queued: Tick
 * rereads every paced object, compares it with the text last told, and has Tell send one event for
 * the difference. Forward steps around the hook, so a told event is not filtered again.
 */
#include "platform/qt_window/accessible_pace.h"

#include <QLineEdit>
#include <QWidget>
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

AccessiblePace::AccessiblePace(QObject* parent, int interval_ms, int focused_ticks)
    : QObject(parent), focused_ticks_(focused_ticks) {
  tick_.setInterval(interval_ms);
  QObject::connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
  // Only the first pace installs the hook: a second installation would save Handle itself as the
  // platform's handler, and Forward would then call back into Handle without end.
  if (newest == nullptr) platform = QAccessible::installUpdateHandler(&AccessiblePace::Handle);
  older_ = newest;
  newest = this;
  QAccessible::installActivationObserver(this);
  // An observer hears only of changes, so a tool already listening is picked up here.
  accessibilityActiveChanged(QAccessible::isActive());
}

AccessiblePace::~AccessiblePace() {
  QAccessible::removeActivationObserver(this);
  // Walking by the address of each link makes unlinking the newest pace and one further down the
  // same step, so windows may close in any order.
  AccessiblePace** link = &newest;
  while (*link != this) link = &(*link)->older_;
  *link = older_;
  if (newest == nullptr) QAccessible::installUpdateHandler(platform);
}

void AccessiblePace::PaceText(QObject* line_edit) {
  paced_.push_back({line_edit, nullptr, {}, 0});
  paced_.back().told = Now(paced_.back());
}

void AccessiblePace::PaceValue(QAccessibleInterface* display) {
  paced_.push_back({nullptr, display, {}, 0});
  paced_.back().told = Now(paced_.back());
}

void AccessiblePace::Mute(QObject* object) {
  muted_.push_back(object);
}

// Without a listening tool nothing is told, and the tick would only wake the program.
void AccessiblePace::accessibilityActiveChanged(bool active) {
  if (!active) {
    tick_.stop();
    return;
  }
  // What changed while nobody listened counts as told, so a tool that starts up gets no burst of
  // old changes.
  for (Paced& paced : paced_) paced.told = Now(paced);
  tick_.start();
}

void AccessiblePace::Handle(QAccessibleEvent* event) {
  for (AccessiblePace* pace = newest; pace != nullptr; pace = pace->older_)
    if (pace->HoldsBack(*event)) return;
  Forward(*event);
}

bool AccessiblePace::HoldsBack(const QAccessibleEvent& event) {
  if (event.object() != nullptr &&
      std::find(muted_.begin(), muted_.end(), event.object()) != muted_.end())
    return true;
  // Outside a Writing scope everything but muted objects passes, typing included.
  if (writing_ == 0 || !IsContentChange(event.type())) return false;
  const bool held = std::any_of(paced_.begin(), paced_.end(), [&event](const Paced& paced) {
    return paced.object != nullptr && paced.object == event.object();
  });
  held_ |= held;
  return held;
}

void AccessiblePace::Tick() {
  // With ticks of 125 ms, a last write 25 ms after a tick still finds held_ set at the next one,
  // and is told at the one after, 225 ms after the write.
  const bool stopped = !held_;
  held_ = false;
  for (Paced& paced : paced_) {
    const QString now = Now(paced);
    ++paced.ticks;
    if (now != paced.told && (stopped || (HasFocus(paced) && paced.ticks >= focused_ticks_)))
      Tell(paced, now);
  }
}

bool AccessiblePace::HasFocus(const Paced& paced) {
  const auto* box = qobject_cast<const QWidget*>(paced.object);
  return box != nullptr && box->hasFocus();
}

QString AccessiblePace::Now(const Paced& paced) const {
  if (paced.display != nullptr) return paced.display->text(QAccessible::Value);
  if (const auto* edit = qobject_cast<const QLineEdit*>(paced.object)) return edit->text();
  // An object that is no line edit always reads as empty, equal to its told text, and so is never
  // told.
  return {};
}

void AccessiblePace::Tell(Paced& paced, const QString& now) {
  if (paced.display != nullptr) {
    // Told as a new description, which says the value in words: told as a new value, a bar
    // graph is taken by Orca for a progress bar whose percentage it says every so often, between
    // the readings and behind them in its queue.
    QAccessibleEvent changed(paced.display, QAccessible::DescriptionChanged);
    Forward(changed);
  } else {
    QAccessibleTextUpdateEvent changed(paced.object, 0, paced.told, now);
    Forward(changed);
  }
  paced.told = now;
  paced.ticks = 0;
}

void AccessiblePace::Forward(QAccessibleEvent& event) {
  // Qt calls whichever handler is installed, so the platform's takes the hook's place for this one
  // call.
  QAccessible::installUpdateHandler(platform);
  QAccessible::updateAccessibility(&event);
  QAccessible::installUpdateHandler(&AccessiblePace::Handle);
}
