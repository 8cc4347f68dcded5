#pragma once

// The permission test runs this binary again under an unprivileged user id, as
//   serial_port_tests --open-as-child DEVICE
// and the child then only tries to open DEVICE as COM 2 with the start-up settings.
inline constexpr const char* kOpenAsChild = "--open-as-child";

// Prints the refusal's message and returns 0, or prints "opened" and returns 1.
int OpenAsChild(const char* device);
