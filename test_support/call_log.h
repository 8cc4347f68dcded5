#pragma once

#include <string>
#include <vector>

// The calls that the fakes saw, in order, one readable line each ("Visible Shape4 1").
using CallLog = std::vector<std::string>;
