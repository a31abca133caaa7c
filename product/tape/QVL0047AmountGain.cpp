/*
 * Derives a level-dependent boost and a DC offset from one eased amount, both brought in by a fade
 * after a restart. computeBoost() must run first in each block: it advances the amount and the
 * fade, and process() only reads them. Both use the offset buffer as working space.
 */
#include "product/tape/QVL0047AmountGain.h"

#include "vector/QVLSIMD.h"
#include "vector/vQVL.h"

#include <algorithm>
#include <cmath>

namespace
{

// 3 dB in nepers: the boost is exp(this × (amount × fade)² × level).
constexpr double kBoostNepers = 0.3453877639491066;

void configureUnitEasing(QVLEasingFloat<double>& easing, double sampleRate)
{
    easing.setClamps(0.0, 1.0);
    easing.setRange(1.0);
    // Allows the full range in no less than a quarter of a second, the same time restartFade()
    // asks for.
    easing.setMaxStep(4.0 / sampleRate);
}

} // namespace

QVL0047AmountGain::QVL0047AmountGain(uint32_t blockSize, double sampleRate)
    : amount(QVLAudioConfig{blockSize, sampleRate, nullptr}),
      fade(QVLAudioConfig{blockSize, sampleRate, nullptr}),
      boost(blockSize, true),
      offset(blockSize, true)
{
    configureUnitEasing(amount, sampleRate);
    configureUnitEasing(fade, sampleRate);
    restartFade();
}

void QVL0047AmountGain::restartFade() noexcept
{
    fade.jumpTo(0.0);
    fade.setTarget(1.0, 0.25);
}

double const* QVL0047AmountGain::computeBoost(QVLEasingFloat<double> const& level, uint32_t n) noexcept
{
    amount.process(n);
    fade.process(n);

    boostIsPerSample = amount.isEasing() || level.isEasing() || fade.isEasing();
    // With everything settled only boost[0] is written, and boostIsPerSample tells the reader so.
    // The fade is left out because restartFade() ramps it to 1.
    if (!boostIsPerSample)
    {
        boost[0] = std::pow(kFullBoost, std::min(level.output, 1.0) * amount.output * amount.output);
        return boost.data();
    }

    double* b = boost.data();
    vQVL_vMul(amount.block.data(), fade.block.data(), b, n);
    // The square covers amount and fade but not the level: amount 0.5 with fade and level at 1
    // gives 0.75 dB.
    vQVL_vSq(b, n);
    vQVL_vsMin(level.block.data(), 1.0, offset.data(), n);
    vQVL_vMul(offset.data(), b, n);
    vQVL_currentSIMD->vsMul(b, kBoostNepers, b, n);
    vQVL_vExp(b, b, n);
    return b;
}

void QVL0047AmountGain::process(double* signal, uint32_t n) noexcept
{
    double const span = high - low;
    if (!amount.isEasing() && !fade.isEasing())
    {
        // The fade scales the whole offset, including low, so a restart begins without a DC step.
        double const scalar = (low + span * amount.output) * fade.output;
        if (scalar != 0.0)
            vQVL_vsAdd(signal, scalar, signal, n);
        return;
    }

    double* o = offset.data();
    vQVL_vsMulsAdd(amount.block.data(), span, low, o, n);
    if (fade.isEasing())
        vQVL_vMul(fade.block.data(), o, n);
    else if (fade.output != 1.0)
        vQVL_currentSIMD->vsMul(o, fade.output, o, n);
    vQVL_vAdd(o, signal, n);
}
