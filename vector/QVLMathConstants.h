#pragma once

/**
    Mathematical constants the signal code shares, written out as literals so
    that each keeps exactly the bits the code was built and checked with.

    Each constant is the nearest value of its type unless its comment says
    otherwise. The float constants (suffix F) are float literals, not the
    double constants cast; code that casts a double constant keeps doing so.

    dB and nepers: a gain g is 20·log10(g) dB and ln(g) nepers, so nepers =
    dB · ln(10)/20 and dB = nepers · 20/ln(10).
*/

#include <numbers>

namespace QVLMath
{

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kTwoOverPi = 0.6366197723675814;
inline constexpr double kDegreesPerRadian = 57.29577951308232; // 180 / π
inline constexpr double kLn2 = 0.6931471805599453;
inline constexpr double kSqrt2 = 1.4142135623730951;

/** ln(10) / 20, correctly rounded. */
inline constexpr double kNepersPerDecibel = 0.11512925464970228;
/**
    std::numbers::ln10 / 20 as double arithmetic gives it: the rounded ln(10)
    divided by 20 lands one unit in the last place above kNepersPerDecibel.
*/
inline constexpr double kNepersPerDecibelQuotient = 0.11512925464970229;
/** 20 / ln(10), correctly rounded. */
inline constexpr double kDecibelsPerNeper = 8.685889638065037;
/** ln(2) rounded to float, held in a double. */
inline constexpr double kLn2AtFloatPrecision = 0.6931471824645996;

inline constexpr float kPiF = 3.1415927f;
inline constexpr float kHalfPiF = 1.5707964f;
inline constexpr float kLn2F = 0.6931472f;
inline constexpr float kNepersPerDecibelF = 0.115129255f;
inline constexpr float kDecibelsPerNeperF = 8.685889f;

static_assert(kPiF == std::numbers::pi_v<float> && kHalfPiF == std::numbers::pi_v<float> / 2);
static_assert(kPi == std::numbers::pi && kLn2 == std::numbers::ln2 && kSqrt2 == std::numbers::sqrt2);
static_assert(kNepersPerDecibelQuotient == std::numbers::ln10 / 20.0 && kNepersPerDecibel < kNepersPerDecibelQuotient);
static_assert(kLn2AtFloatPrecision == static_cast<double>(kLn2F) && kLn2F == std::numbers::ln2_v<float>);

} // namespace QVLMath
