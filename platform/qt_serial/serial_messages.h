#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt_serial/com_port_map.h"
#include "platform/qt_serial/device_access.h"

// What the user is told when the serial line fails, each text naming the port and the device.

enum class OpenFailure { NoSuchDevice, PermissionDenied, HeldByAnother, Other };

// "COM 2 (/dev/ttyS1)"
std::string PortAndDevice(std::int16_t port, const ComPortDevice& device);

// COM n's device is not there: which device that is, the devices that are (`present`, one line
// each, the first few) and how to choose one of them.
std::string NoSuchDeviceMessage(std::int16_t port, const ComPortDevice& device,
                                const std::vector<std::string>& present);
// The device that this user bound COM n to has gone, and the port waits for it to come back.
std::string MissingBoundDeviceMessage(std::int16_t port, const ComPortDevice& device);
// This user may not use the device: what would give access, by who the device belongs to.
std::string PermissionDeniedMessage(std::int16_t port, const ComPortDevice& device,
                                    const std::optional<DeviceOwnership>& ownership);
// `detail` says who holds the port's lock file for HeldByAnother, the system's words for Other.
// NoSuchDevice reads as NoSuchDeviceMessage with no device present, PermissionDenied as
// PermissionDeniedMessage with the owners unknown.
std::string OpenFailureMessage(std::int16_t port, const ComPortDevice& device, OpenFailure failure,
                               std::string_view detail);
std::string HangUpMessage(std::int16_t port, const ComPortDevice& device);
std::string LineFailureMessage(std::int16_t port, const ComPortDevice& device,
                               std::string_view detail);
std::string NotOpenMessage(std::int16_t port);
std::string RefusedValueMessage(std::string_view property, int value, std::string_view rule);
