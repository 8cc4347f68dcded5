/*
 * Simulates an open serial line that never runs dry, for code that polls Input(). Settings, output
 * and attempts to close the port have no effect.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "panel/serial_port.h"

// Hands out a prepared buffer one character per Input read, starting over at its end.
class BufferSerialPort : public SerialPort {
 public:
  explicit BufferSerialPort(std::string bytes) : bytes_(std::move(bytes)) {}

  void SetCommPort(std::int16_t) override {}
  std::int16_t CommPort() const override { return 2; }
  void SetSettings(std::string_view) override {}
  void SetRThreshold(std::int16_t) override {}
  void SetInBufferSize(std::int16_t) override {}
  void SetInputLen(std::int16_t) override {}
  bool PortOpen() const override { return true; }
  void SetPortOpen(bool) override {}
  void SetOutput(std::string_view) override {}
  std::string Input() override {
    // The buffer must not be empty, because the index wraps only after the read. "AB" yields A, B,
    // A and so on.
    const char byte = bytes_[next_];
    if (++next_ == bytes_.size()) next_ = 0;
    return std::string(1, byte);
  }
  std::int32_t InputQuietMs() const override { return 0; }
  // The handler is dropped, so no arrival is ever signalled and the caller must ask for input
  // itself.
  void SetOnComm(std::function<void()>) override {}

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};
