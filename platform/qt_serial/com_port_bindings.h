#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// This user's choice of device for COM n, kept from one run to the next and read afresh by
// SystemComPortMap at each opening. Linux and the like: the symbolic link of ComPortLink,
// replaced atomically, the only file written. Windows: the user's settings.

// A binding that could not be written; the text says why, for the user.
class ComPortBindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The device COM n is bound to, as written; nothing when COM n has its default device.
std::optional<std::string> ComPortBinding(std::int16_t port);
void BindComPort(std::int16_t port, const std::string& device);
// Back to the default device.
void UnbindComPort(std::int16_t port);
