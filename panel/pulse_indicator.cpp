#include "panel/pulse_indicator.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "panel/control_roles.h"
#include "panel/panel_view.h"
#include "panel/text_readings.h"

namespace {

// One outline kind for every 52 of the pulse: 0 rectangle up to 5 rounded square.
constexpr double kPulsePerOutline = 52;
// The fill colour is the pulse times this, taken as 0x00BBGGRR.
constexpr double kColourPerPulse = 300;

// The nearest whole number, halfway going to the even one, as the default rounding mode
// gives it (which the program never changes); the least int64_t when that is out of its range
// or x is not a number. On x86-64 one conversion, which rounds by the mode: nearbyint is a
// call into the maths library, on the way of every received byte.
std::int64_t NearestWhole(double x) {
#if defined(__SSE2__)
  return _mm_cvtsd_si64(_mm_set_sd(x));
#else
  constexpr double kBeyond = 9223372036854775808.0;  // 2^63
  const double nearest = std::nearbyint(x);
  if (!(nearest >= -kBeyond && nearest < kBeyond)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(nearest);
#endif
}

// Nearest whole number, halfway going to the even one, as an Integer; out of its range fails.
template <typename Integer>
Integer RoundHalfToEven(double x) {
  const std::int64_t nearest = NearestWhole(x);
  if (nearest < std::numeric_limits<Integer>::min() ||
      nearest > std::numeric_limits<Integer>::max())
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
