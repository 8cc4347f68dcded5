#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panel/user_notice.h"

// Keeps every notice shown to the user.
struct RecordingNotice : UserNotice {
  void ShowNotice(std::string_view message) override { notices.emplace_back(message); }
  void ShowPortNotice(std::int16_t port, std::string_view message) override {
    notices.emplace_back(message);
    notice_port = port;
  }
  void WithdrawPortNotice(std::int16_t port) override { withdrawn.push_back(port); }

  std::vector<std::string> notices;
  // The port the last port notice was about.
  std::int16_t notice_port = 0;
  std::vector<std::int16_t> withdrawn;
};
