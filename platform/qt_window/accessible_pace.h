#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <vector>

class QAccessibleInterface;

// Tells assistive tools of a changing reading at a pace a person can follow. A stream of
// frames rewrites the readings many times a second; a screen reader told of every write queues
// speech it can never catch up on, and the bus traffic alone costs more than the window's own
// work. While a tool listens, the changes the window writes into the paced objects are held back.
// At each tick a paced object whose value differs from what was last told is told once, with its
// value as the screen shows it then: at the first tick after the window stopped writing, and
// while the window keeps writing only once in a while: every few seconds for the box with the
// focus, since a voice takes a second or two to say a reading and a screen reader queues what it
// is told, and more rarely for the rest, which a screen reader does not speak but asks about. What
// the user types still goes out at once.
//
// Qt offers one hook for all accessibility events, a plain function: the paces of all windows
// share it, and the last to go gives it back.
class AccessiblePace final : public QObject, public QAccessible::ActivationObserver {
 public:
  // A tick every `interval_ms`; while the window writes, a changed box with the focus is told
  // every `focused_ticks` ticks, any other changed object every `unfocused_ticks`. The last value
  // goes out within two ticks after the stream stops.
  explicit AccessiblePace(QObject* parent, int interval_ms = kIntervalMs,
                          int focused_ticks = kFocusedTicks, int unfocused_ticks = kUnfocusedTicks);
  ~AccessiblePace() override;
  AccessiblePace(const AccessiblePace&) = delete;
  AccessiblePace& operator=(const AccessiblePace&) = delete;

  // A line edit whose written texts are paced.
  void PaceText(QObject* line_edit);
  // An object whose value (its Value text, which its description says too) is paced; nothing
  // else tells of its changes.
  void PaceValue(QAccessibleInterface* display);
  // An object a tool never hears of: it is part of another one that the tool is told about.
  void Mute(QObject* object);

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

  // The last value goes out 125 to 250 ms after the last write, well within half a second even
  // when delivery is slow; a tick of 250 ms put it at the half second itself.
  static constexpr int kIntervalMs = 125;
  // Three seconds: Debian's voice (espeak-ng at its default rate) takes 1.8 to 2.3 s to say a
  // reading such as "224" or "1384", and a screen reader queues what it is told, so a told
  // reading is heard out, with time to spare, before the next arrives.
  static constexpr int kFocusedTicks = 24;
  // Ten seconds: Orca asks back about every event, even one it does not speak; told every 3 s,
  // the other displays cost the panel 1.29x its cost without a bus instead of 1.12x.
  static constexpr int kUnfocusedTicks = 80;

 private:
  struct Paced {
    QObject* object = nullptr;
    QAccessibleInterface* display = nullptr;
    QString told;
    // Ticks since the object was last told.
    int ticks = 0;
  };

  void accessibilityActiveChanged(bool active) override;
  static void Handle(QAccessibleEvent* event);
  bool HoldsBack(const QAccessibleEvent& event);
  void Tick();
  QString Now(const Paced& paced) const;
  int TicksBetween(const Paced& paced) const;
  void Tell(Paced& paced, const QString& now);
  // Sends an event past the hook, to the platform's bridge.
  static void Forward(QAccessibleEvent& event);

  std::vector<Paced> paced_;
  // Guarded: an address a muted object leaves may come back as another object.
  std::vector<QPointer<QObject>> muted_;
  QTimer tick_;
  int focused_ticks_;
  int unfocused_ticks_;
  int writing_ = 0;
  // A write was held back since the last tick: the readings still stream.
  bool held_ = false;
  AccessiblePace* older_ = nullptr;
};
