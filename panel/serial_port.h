#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// The serial port component as the handlers see it, under the component's own property
// names. A failure (a port that cannot be opened, a refused value, a failed write) is
// thrown as SerialPortError; the handlers let it pass and the window reports it.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Port number n; the next opening uses COM n.
  virtual void SetCommPort(std::int16_t port) = 0;
  virtual std::int16_t CommPort() const = 0;
  // Line settings such as "9600,n,8,1", applied at the next opening.
  virtual void SetSettings(std::string_view settings) = 0;
  // Received characters that raise one OnComm each.
  virtual void SetRThreshold(std::int16_t characters) = 0;
  virtual void SetInBufferSize(std::int16_t characters) = 0;
  // Characters that one read of Input takes.
  virtual void SetInputLen(std::int16_t characters) = 0;

  virtual bool PortOpen() const = 0;
  // True opens port CommPort with Settings; False closes it.
  virtual void SetPortOpen(bool open) = 0;

  // Each character goes out as one byte whose value is its code.
  virtual void SetOutput(std::string_view characters) = 0;
  // Takes up to InputLen received characters; each character's code is the byte's value.
  // Empty when nothing is waiting.
  virtual std::string Input() = 0;
  // How long the line had been quiet before the first character the last Input took, in whole
  // milliseconds, as far as the port could see it: 0 for a character that came in one read with
  // the one before it, or in a read that gathered what had waited (the first after an opening,
  // or one taken at a refresh), since when those arrived is not known.
  virtual std::int32_t InputQuietMs() const = 0;

  // Raised on the window's thread once per received character.
  virtual void SetOnComm(std::function<void()> handler) = 0;
};

// A failure of the serial component, worded for the user ("COM 2 (/dev/ttyS1): ..."), and the
// port it is about, if it is about one.
class SerialPortError : public std::runtime_error {
 public:
  explicit SerialPortError(const std::string& message) : std::runtime_error(message) {}
  SerialPortError(std::int16_t port, const std::string& message)
      : std::runtime_error(message), port_(port) {}

  // COM n, or 0 for a failure that is about no port (a refused setting).
  std::int16_t Port() const { return port_; }

 private:
  std::int16_t port_ = 0;
};
