#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "panel/serial_port.h"
#include "test_support/call_log.h"

// A SerialPort that keeps its properties, logs every call, hands out queued input one
// character per Input read and can be told to refuse opening (which also fails a move of the
// open port to another number, leaving it closed).
class RecordingSerialPort : public SerialPort {
 public:
  explicit RecordingSerialPort(CallLog& log) : log_(log) {}

  void SetCommPort(std::int16_t port) override {
    log_.push_back("CommPort " + std::to_string(port));
    comm_port = port;
    // An open port moves to the new number at once, as the real one does.
    if (open && open_failure) {
      open = false;
      throw SerialPortError(port, *open_failure);
    }
  }
  std::int16_t CommPort() const override { return comm_port; }
  void SetSettings(std::string_view s) override {
    log_.push_back("Settings " + std::string(s));
    settings = std::string(s);
  }
  void SetRThreshold(std::int16_t n) override { log_.push_back("RThreshold " + std::to_string(n)); }
  void SetInBufferSize(std::int16_t n) override {
    log_.push_back("InBufferSize " + std::to_string(n));
  }
  void SetInputLen(std::int16_t n) override { log_.push_back("InputLen " + std::to_string(n)); }
  bool PortOpen() const override {
    log_.push_back(std::string("PortOpen? ") + (open ? "1" : "0"));
    return open;
  }
  void SetPortOpen(bool o) override {
    log_.push_back(std::string("PortOpen ") + (o ? "1" : "0"));
    if (o && open_failure) throw SerialPortError(comm_port, *open_failure);
    open = o;
  }
  void SetOutput(std::string_view chars) override {
    std::string line = "Output";
    for (char c : chars) line += " " + std::to_string(static_cast<unsigned char>(c));
    log_.push_back(line);
    output += chars;
  }
  std::string Input() override {
    log_.push_back("Input");
    input_quiet_ms = 0;
    if (input.empty()) return {};
    std::string one(1, input.front());
    input.pop_front();
    if (!quiet_ms.empty()) {
      input_quiet_ms = quiet_ms.front();
      quiet_ms.pop_front();
    }
    return one;
  }
  std::int32_t InputQuietMs() const override {
    log_.push_back("InputQuietMs");
    return input_quiet_ms;
  }
  void SetOnComm(std::function<void()> handler) override { on_comm = std::move(handler); }

  // Queues bytes as the line would deliver them and raises OnComm once for each.
  void Receive(const std::string& bytes) {
    for (char b : bytes) input.push_back(b);
    for (std::size_t i = 0; i < bytes.size(); ++i) on_comm();
  }

  // Queues bytes that come after the line was quiet for `ms`: the first is told so, the rest come
  // right behind it.
  void QueueAfterQuiet(std::int32_t ms, std::initializer_list<int> bytes) {
    quiet_ms.resize(input.size(), 0);
    std::int32_t quiet = ms;
    for (int b : bytes) {
      quiet_ms.push_back(quiet);
      input.push_back(static_cast<char>(b));
      quiet = 0;
    }
  }

  bool open = false;
  std::int16_t comm_port = 0;
  std::string settings;
  std::string output;
  std::deque<char> input;
  // The quiet before each queued byte, where a test gives it; 0 for the rest.
  std::deque<std::int32_t> quiet_ms;
  std::int32_t input_quiet_ms = 0;
  std::optional<std::string> open_failure;
  std::function<void()> on_comm;

 private:
  CallLog& log_;
};
