#pragma once

#include <sys/types.h>

#include <string>

// A Wayland compositor of the harness's own (weston, headless) for the programs it measures,
// beside the X server of XvfbDisplay: while a WestonSession lasts, children get its
// WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland, and no DISPLAY. Where weston is missing or
// cannot start, Running() is false and nothing is changed.
class WestonDisplay {
 public:
  WestonDisplay();
  ~WestonDisplay();
  WestonDisplay(const WestonDisplay&) = delete;
  WestonDisplay& operator=(const WestonDisplay&) = delete;

  bool Running() const { return pid_ > 0; }
  // "weston headless", or why there is none.
  const std::string& Describe() const { return description_; }

  // The environment of the programs started meanwhile; the one before comes back at its end.
  class Session {
   public:
    explicit Session(const WestonDisplay& display);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    std::string display_;
    std::string platform_;
    std::string runtime_;
  };

 private:
  pid_t pid_ = -1;
  std::string runtime_;
  std::string description_ = "no weston";
};
