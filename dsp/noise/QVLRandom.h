#pragma once

#include "dsp/noise/QVLRandomGeneric.h"

#include <array>
#include <cstddef>
#include <cstdint>

/**
    The 32-bit Mersenne Twister (MT19937) behind QVLRandomGeneric (lives on
    the thread of its owner). Words are regenerated one at a time as they are
    drawn, so each draw costs the same; the output sequence for a seed is the
    reference one.
*/
class QVLRandom : public QVLRandomGeneric
{
public:
    explicit QVLRandom(uint32_t s) noexcept { seed(s); }

    /** a + ((x2 · 2^32 + x1) · 2^−64) · (b − a) from the next two words x1, x2. */
    double uniform(double a, double b) noexcept override;
    void fill(double* out, unsigned int n, double a, double b) noexcept override;
    void seed(uint32_t s) noexcept override;

    /** The next tempered 32-bit output. */
    uint32_t next() noexcept;

private:
    static constexpr std::size_t kWords = 624;

    std::array<uint32_t, kWords> state{};
    /** The word the next draw regenerates. */
    std::size_t index = 0;
};
