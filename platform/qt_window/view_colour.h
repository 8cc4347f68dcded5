#pragma once

#include <QColor>

#include "panel/window_design.h"

// Design colours are 0x00BBGGRR: red in the low byte, blue in the high one.
inline QColor ToQColor(DesignColour colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}
