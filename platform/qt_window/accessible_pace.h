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
// value as the screen shows it then: at the first tick after the window stopped writing, and,
// while the window keeps writing, every few seconds for the box with the focus, since a voice
// takes a second or two to say a reading and a screen reader queues what it is told. The rest is
// told only as the stream stops: a screen reader does not speak it, but asks back about every
// event it hears (beside Orca, the panel cost 1.24x its cost without a bus instead of 1.37x with
// the rest told every 10 s), and whoever reads it meanwhile is answered with what the screen
// shows. What the user types still goes out at once.
//
// Qt offers one hook for all accessibility events, a plain function: the paces of all windows
// share it, and the last to go gives it back.
class AccessiblePace final : public QObject, public QAccessible::ActivationObserver {
 public:
  // A tick every `interval_ms`; while the window writes, a changed box with the focus is told
  // every `focused_ticks` ticks, any other changed object not at all. The last value goes out
  // within two ticks after the stream stops.
  explicit AccessiblePace(QObject* parent, int interval_ms = kIntervalMs,
                          int focused_ticks = kFocusedTicks);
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
  static bool HasFocus(const Paced& paced);
  void Tell(Paced& paced, const QString& now);
  // Sends an event past the hook, to the platform's bridge.
  static void Forward(QAccessibleEvent& event);

  std::vector<Paced> paced_;
  // Guarded: an address a muted object leaves may come back as another object.
  std::vector<QPointer<QObject>> muted_;
  QTimer tick_;
  int focused_ticks_;
  int writing_ = 0;
  // A write was held back since the last tick: the readings still stream.
  bool held_ = false;
  AccessiblePace* older_ = nullptr;
};
