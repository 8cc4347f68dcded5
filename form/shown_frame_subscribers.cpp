/*
 * Passes each shown frame to the subscribers in turn and takes a subscriber off the list when its
 * Subscription is destroyed or assigned over. A Subscription holds an iterator into the list, so
 * moving it hands over the duty to remove the entry. While Tell runs, Remove only marks entries,
 * and the destructor of Telling sweeps them out.
 */
#include "form/shown_frame_subscribers.h"

#include <utility>

ShownFrameSubscribers::Subscription::Subscription(Subscription&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)), entry_(other.entry_) {}

ShownFrameSubscribers::Subscription& ShownFrameSubscribers::Subscription::operator=(
    Subscription&& other) noexcept {
  if (this != &other) {
    Drop();
    list_ = std::exchange(other.list_, nullptr);
    entry_ = other.entry_;
  }
  return *this;
}

ShownFrameSubscribers::Subscription::~Subscription() {
  Drop();
}

void ShownFrameSubscribers::Subscription::Drop() {
  // The pointer is cleared before Remove runs, so dropping again, or dropping a moved-from
  // Subscription, does nothing.
  if (list_) std::exchange(list_, nullptr)->Remove(entry_);
}

// Marks a frame being told, to the end of the call however it ends (a subscriber may throw).
class ShownFrameSubscribers::Telling {
 public:
  explicit Telling(ShownFrameSubscribers& list) : list_(list) { list_.telling_ = true; }
  ~Telling() {
    list_.telling_ = false;
    if (std::exchange(list_.dropped_while_telling_, false))
      list_.subscribers_.remove_if([](const Entry& entry) { return entry.dropped; });
  }
  Telling(const Telling&) = delete;
  Telling& operator=(const Telling&) = delete;

 private:
  ShownFrameSubscribers& list_;
};

ShownFrameSubscribers::Subscription ShownFrameSubscribers::Subscribe(Subscriber subscriber) {
  return Subscription(this, subscribers_.insert(subscribers_.end(), {std::move(subscriber)}));
}

void ShownFrameSubscribers::Tell(const ShownFrame& frame, const FailureReport& report) {
  const Telling telling(*this);
  // Only those there when the frame came: one subscribed meanwhile is at the end.
  auto entry = subscribers_.begin();
  for (std::size_t left = subscribers_.size(); left > 0; --left, ++entry) {
    // An entry dropped earlier in this frame is still in the list; an empty function would throw
    // if called.
    if (entry->dropped || !entry->tell) continue;
    try {
      entry->tell(frame);
    } catch (const std::exception& failure) {
      report(failure);
    }
  }
}

void ShownFrameSubscribers::Remove(std::list<Entry>::iterator entry) {
  if (telling_) {
    // Erasing now could destroy the function being called and leave Tell's iterator dangling.
    entry->dropped = true;
    dropped_while_telling_ = true;
  } else {
    subscribers_.erase(entry);
  }
}
