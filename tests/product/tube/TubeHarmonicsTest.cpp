/*
 * Renders steady sines through a freshly built tube stage and checks how the harmonics respond to
 * amount, mix, input level, bias and oversampling. Each test describes its run as a Setting, which
 * render turns into samples; the measuring helpers then read only the second half of the signal,
 * after the stage has settled. Most checks compare two or more renders with each other, so they
 * pin trends and minimum differences instead of absolute levels.
 */
#include "tests/product/tube/TubeTestSupport.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tube_harmonics_test {

// The curves are the project's own approximations, so these tests check the
// structure of the distortion rather than its exact levels.

namespace
{

using namespace tubetest;
using namespace measures;

constexpr double kTone = 1000.0;
constexpr std::size_t kSettle = 24000;   // 0.5 s
constexpr std::size_t kAnalysed = 24000; // 0.5 s: whole periods of every even frequency in Hz

// The tests fill this by position, so the field order is part of its use: {mode, 2.0f, 0.0f, 1.0f,
// true} means amount 2, no bias, full mix, hq on.
struct Setting
{
    TubeMode mode;
    float amount = 1.0f;
    float bias = 0.0f;
    float mix = 1.0f;
    bool hq = false;
};

// A new rig per call keeps filter and envelope state from leaking between settings. The result
// still contains the settling part, so callers must start measuring at kSettle.
std::vector<double> render(Setting const& s, double frequency, double amplitude)
{
    TubeRig rig(s.hq);
    rig.tube.setMode(s.mode);
    rig.tube.setAmount(s.amount);
    rig.tube.setBias(s.bias);
    rig.tube.setMix(s.mix);
    return rig.run(sine(frequency, amplitude, kRate, kSettle + kAnalysed));
}

double thdOf(Setting const& s, double amplitude)
{
    return thd(render(s, kTone, amplitude), kSettle, kAnalysed, kTone, kRate);
}

// The cast relies on the modes being numbered from 0 without gaps up to kNumTubeModes.
std::vector<TubeMode> allModes()
{
    std::vector<TubeMode> modes;
    for (uint32_t m = 0; m < QVL0047AnalogTube::kNumTubeModes; ++m)
        modes.push_back(static_cast<TubeMode>(m));
    return modes;
}

TEST(TubeHarmonics, NoneAreAddedAtAmountZeroOrMixZero)
{
    for (TubeMode mode : allModes())
    {
        SCOPED_TRACE(static_cast<int>(mode));
        // Exact equality: at amount 0 the measured distortion must match that of the bare sine to
        // the last bit.
        EXPECT_EQ(thdOf({mode, 0.0f}, 0.5), thd(sine(kTone, 0.5, kRate, kSettle + kAnalysed), kSettle,
                                                 kAnalysed, kTone, kRate));
        EXPECT_LT(toDb(thdOf({mode, 2.0f, 1.0f, 0.0f}, 0.5)), -250.0);
    }
}

TEST(TubeHarmonics, DistortionRisesWithInputLevel)
{
    for (TubeMode mode : {TubeMode::powerEL34Hi, TubeMode::powerEL34Lo, TubeMode::preamp12AX7})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        double const quiet = thdOf({mode, 1.0f}, 0.05);
        double const medium = thdOf({mode, 1.0f}, 0.25);
        double const loud = thdOf({mode, 1.0f}, 1.0);
        EXPECT_LT(quiet, medium);
        EXPECT_LT(medium, loud);
    }
}

TEST(TubeHarmonics, DistortionRisesWithAmount)
{
    for (TubeMode mode : allModes())
    {
        SCOPED_TRACE(static_cast<int>(mode));
        // Starting from zero makes the first amount, 0.25, prove that it distorts at all.
        double previous = 0.0;
        for (float amount : {0.25f, 0.5f, 1.0f, 2.0f})
        {
            double const now = thdOf({mode, amount}, 0.25);
            EXPECT_GT(now, previous) << amount;
            previous = now;
        }
    }
}

/** The second harmonic over the fundamental, so the bias's level boost does not count. */
double secondHarmonicDb(Setting const& s)
{
    auto const y = render(s, kTone, 0.25);
    return toDb(amplitudeAt(y, kSettle, kAnalysed, 2 * kTone, kRate) / amplitudeAt(y, kSettle, kAnalysed, kTone, kRate));
}

TEST(TubeHarmonics, TubeBiasChangesTheSecondHarmonicInEveryVoicing)
{
    for (TubeMode mode : allModes())
    {
        SCOPED_TRACE(static_cast<int>(mode));
        double const flat = secondHarmonicDb({mode, 1.0f, 0.0f});
        double const biased = secondHarmonicDb({mode, 1.0f, 1.0f});
        EXPECT_GT(std::abs(biased - flat), 0.3) << flat << " dB, biased " << biased << " dB";
    }
}

/** Level of everything but the tone: with a tone above half the Nyquist frequency every harmonic is an alias. */
double aliasesDb(std::vector<double> const& y, double tone)
{
    double sum = 0.0;
    for (int k = 2; k <= 12; ++k)
    {
        // Folds the harmonic back below half the rate: for 17000 Hz at 48 kHz, k = 2 gives 34000,
        // which lands on 14000, and k = 3 gives 51000, which wraps to 3000.
        double folded = std::fmod(k * tone, kRate);
        if (folded > kRate / 2)
            folded = kRate - folded;
        // With 15000 Hz, k = 8 lands exactly on 24000, half the rate, and is left out.
        if (folded == tone || folded == 0.0 || folded == kRate / 2)
            continue;
        double const a = amplitudeAt(y, kSettle, kAnalysed, folded, kRate);
        sum += a * a;
    }
    // The sum holds squared amplitudes, hence the factor 10 and not 20.
    return 10.0 * std::log10(sum);
}

TEST(TubeHarmonics, OversamplingLowersTheAliasesOfAHighToneByAtLeast20Db)
{
    for (double tone : {15000.0, 17000.0})
    {
        for (TubeMode mode : allModes())
        {
            SCOPED_TRACE(::testing::Message() << tone << " Hz, voicing " << static_cast<int>(mode));
            double const plain = aliasesDb(render({mode, 2.0f}, tone, 0.7), tone);
            double const oversampled = aliasesDb(render({mode, 2.0f, 0.0f, 1.0f, true}, tone, 0.7), tone);
            EXPECT_GT(plain - oversampled, 20.0) << plain << " dB without, " << oversampled << " dB with";
        }
    }
}

} // namespace

} // namespace tube_harmonics_test
