#include "dsp/noise/QVLRandom.h"

namespace
{

constexpr std::size_t kShift = 397;
constexpr uint32_t kMatrix = 0x9908b0dfu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7fffffffu;

uint32_t temper(uint32_t y) noexcept
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

} // namespace

double QVLRandom::uniform(double a, double b) noexcept
{
    uint32_t const x1 = next();
    uint32_t const x2 = next();
    double const sum = static_cast<double>(x2) * 4294967296.0 + static_cast<double>(x1);
    return a + (sum * 0x1p-64) * (b - a);
}

void QVLRandom::fill(double* out, unsigned int n, double a, double b) noexcept
{
    for (unsigned int i = 0; i < n; ++i)
        out[i] = uniform(a, b);
}

void QVLRandom::seed(uint32_t s) noexcept
{
    state[0] = s;
    for (std::size_t i = 1; i < kWords; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    index = 0;
}

// Regenerating word i in place reads words i + 1 and i + 397 as the batch
// form of the recurrence would see them: already new below i, still old above.
uint32_t QVLRandom::next() noexcept
{
    std::size_t const i = index;
    uint32_t const y = (state[i] & kUpperBit) | (state[(i + 1) % kWords] & kLowerBits);
    state[i] = state[(i + kShift) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    index = (i + 1) % kWords;
    return temper(state[i]);
}
