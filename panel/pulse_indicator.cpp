#include "panel/pulse_indicator.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "panel/control_roles.h"
#include "panel/text_readings.h"
#include "platform/interfaces/panel_view.h"

namespace {

// One outline kind for every 52 of the pulse: 0 rectangle up to 5 rounded square.
constexpr double kPulsePerOutline = 52;
// The fill colour is the pulse times this, taken as 0x00BBGGRR.
constexpr double kColourPerPulse = 300;

// From 2^52 up every double is whole.
constexpr double kWholeFrom = 4503599627370496.0;

// Nearest whole number, halfway going to the even one, as nearbyint gives it in the default
// rounding mode, without a call into the maths library: adding 2^52 leaves no fraction bits,
// so the sum is rounded half to even, and taking 2^52 off again is exact.
double NearestWhole(double x) {
  const double size = std::fabs(x);
  if (!(size < kWholeFrom)) return x;  // whole already, infinite, or not a number
  return std::copysign((size + kWholeFrom) - kWholeFrom, x);
}

// Nearest whole number, halfway going to the even one, as an Integer; out of its range fails.
template <typename Integer>
Integer RoundHalfToEven(double x) {
  const double nearest = NearestWhole(x);
  if (!(nearest >= std::numeric_limits<Integer>::min() &&
        nearest <= std::numeric_limits<Integer>::max()))
    throw std::overflow_error("pulse reading out of range");
  return static_cast<Integer>(nearest);
}

}  // namespace

void ShowPulseOutline(PanelView& view, std::string_view pulseText) {
  const double p = ParseNumberStrict(pulseText);
  view.SetShape(kPulseIndicator, RoundHalfToEven<std::int16_t>(p / kPulsePerOutline));
}

void ShowPulseFill(PanelView& view, std::string_view pulseText) {
  const double p = ParseLeadingNumber(pulseText);
  view.SetFillColor(kPulseIndicator, RoundHalfToEven<std::int32_t>(p * kColourPerPulse));
}
