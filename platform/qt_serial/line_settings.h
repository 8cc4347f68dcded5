#pragma once

#include <cstdint>
#include <string_view>

// The line settings that a Settings text such as "9600,n,8,1" names.
enum class Parity : std::uint8_t { None, Even, Odd, Mark, Space };
enum class StopBits : std::uint8_t { One, OneAndHalf, Two };

struct LineSettings {
  std::int32_t baud = 9600;
  Parity parity = Parity::None;
  std::int8_t data_bits = 8;
  StopBits stop_bits = StopBits::One;

  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Reads "baud,parity,data bits,stop bits": a baud rate of the component's list, parity
// n/e/o/m/s (either case), 5 to 8 data bits, 1, 1.5 or 2 stop bits. Anything else throws
// SerialPortError saying which field is wrong.
LineSettings ParseLineSettings(std::string_view text);
