#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

class QAccessibleInterface;

// Tells assistive tools of a changing reading at a pace a person can follow. A stream of
// frames rewrites the readings many times a second; a screen reader told of every write queues
// speech it can never catch up on, and the bus traffic alone costs more than the window's own
// work. While a tool listens, the changes the window writes into the paced objects are held back,
// and at each tick every paced object whose value differs from what was last told is told once,
// with its value as the screen shows it then. What the user types still goes out at once.
//
// Qt offers one hook for all accessibility events, a plain function: the paces of all windows
// share it, and the last to go gives it back.
class AccessiblePace final : public QObject, public QAccessible::ActivationObserver {
 public:
  // A tick every `interval_ms`: at most that many changes a second per object, and the last
  // value out within one interval after the stream stops.
  explicit AccessiblePace(QObject* parent, int interval_ms = kIntervalMs);
  ~AccessiblePace() override;
  AccessiblePace(const AccessiblePace&) = delete;
  AccessiblePace& operator=(const AccessiblePace&) = delete;

  // A line edit whose written texts are paced.
  void PaceText(QObject* line_edit);
  // An object whose value (its Value text) is paced; nothing else tells of its changes.
  void PaceValue(QAccessibleInterface* display);

  // Held while the window writes readings into paced line edits: their events wait for a tick.
  class Writing {
   public:
    explicit Writing(AccessiblePace& pace) : pace_(pace) { ++pace_.writing_; }
    ~Writing() { --pace_.writing_; }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

   private:
    AccessiblePace& pace_;
  };

  static constexpr int kIntervalMs = 250;

 private:
  struct Paced {
    QObject* object = nullptr;
    QAccessibleInterface* display = nullptr;
    QString told;
  };

  void accessibilityActiveChanged(bool active) override;
  static void Handle(QAccessibleEvent* event);
  bool HoldsBack(const QAccessibleEvent& event) const;
  void Tick();
  QString Now(const Paced& paced) const;
  void Tell(Paced& paced, const QString& now);
  // Sends an event past the hook, to the platform's bridge.
  static void Forward(QAccessibleEvent& event);

  std::vector<Paced> paced_;
  QTimer tick_;
  int writing_ = 0;
  AccessiblePace* older_ = nullptr;
};
