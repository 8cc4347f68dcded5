#pragma once

#include <exception>
#include <functional>
#include <list>

#include "panel/shown_frame.h"

// Whoever follows the frames the window shows (the log, a plot): each is told every shown
// frame, in order, subscribers in the order they came. A subscriber may come or go from inside
// a call; one that comes then is told from the next frame on. One that fails keeps no other from
// the frame.
class ShownFrameSubscribers {
 public:
  using Subscriber = std::function<void(const ShownFrame&)>;

 private:
  struct Entry {
    Subscriber tell;
    bool dropped = false;
  };

 public:
  // Told until it is dropped; the subscribers must outlive it.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();

   private:
    friend class ShownFrameSubscribers;
    Subscription(ShownFrameSubscribers* list, std::list<Entry>::iterator entry)
        : list_(list), entry_(entry) {}
    void Drop();

    ShownFrameSubscribers* list_ = nullptr;
    std::list<Entry>::iterator entry_;
  };

  ShownFrameSubscribers() = default;
  ShownFrameSubscribers(const ShownFrameSubscribers&) = delete;
  ShownFrameSubscribers& operator=(const ShownFrameSubscribers&) = delete;

  [[nodiscard]] Subscription Subscribe(Subscriber subscriber);
  using FailureReport = std::function<void(const std::exception&)>;
  void Tell(const ShownFrame& frame, const FailureReport& report);
  // Nobody to tell: the frame need not even be read back.
  bool Empty() const { return subscribers_.empty(); }

 private:
  class Telling;
  void Remove(std::list<Entry>::iterator entry);

  // A list, so that an entry stays where it is while others come and go. One dropped while a
  // frame is being told is marked then and erased after.
  std::list<Entry> subscribers_;
  bool telling_ = false;
  bool dropped_while_telling_ = false;
};
