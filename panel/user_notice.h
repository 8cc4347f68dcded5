#pragma once

#include <cstdint>
#include <string_view>

// Where the window tells the user about a failure: one notice at a time, each replacing the
// last, without a dialog or waiting for an answer, and never over a control of the window.
class UserNotice {
 public:
  virtual ~UserNotice() = default;
  virtual void ShowNotice(std::string_view message) = 0;
  // A failure of COM n; it stands until that port opens, or another port is chosen.
  virtual void ShowPortNotice(std::int16_t port, std::string_view message) = 0;
  // COM n has opened, or is no longer the one chosen: a notice about it no longer holds.
  virtual void WithdrawPortNotice(std::int16_t port) = 0;
};
