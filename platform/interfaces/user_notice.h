#pragma once

#include <string_view>

// Where the window tells the user about a failure: one notice at a time, each replacing the
// last, without a dialog or waiting for an answer.
class UserNotice {
 public:
  virtual ~UserNotice() = default;
  virtual void ShowNotice(std::string_view message) = 0;
};
