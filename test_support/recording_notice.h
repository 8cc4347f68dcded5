#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/interfaces/user_notice.h"

// Keeps every notice shown to the user.
struct RecordingNotice : UserNotice {
  void ShowNotice(std::string_view message) override { notices.emplace_back(message); }
  std::vector<std::string> notices;
};
