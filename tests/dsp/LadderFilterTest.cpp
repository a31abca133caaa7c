/*
 * Drives QVLLadderFilter with noise, impulses and control sweeps and compares its output with a
 * closed-form magnitude, a second ladder or stored digests. A test typically builds a ladder, has
 * jumpTo() land the controls at once, then pushes samples through run(), which overwrites them in
 * place. Setters called later without a reset start ramps instead, and the ramp, sweep and
 * draining tests rest on that difference. Where addResonance() is used, it follows process() on
 * the same block. Results that must agree bit for bit are compared exactly, the others within a
 * tolerance.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/dsp/LadderTestSupport.h"
#include "tests/support/BitDigest.h"
#include "tests/support/SignalMeasures.h"
#include "vector/QVLSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ladder_filter_test {

namespace
{

using namespace laddertest;
using namespace measures;

// Largest absolute gap between samples of equal index. The loop runs over a alone, so b must be at
// least as long; two empty vectors give 0.
double maxDifference(std::vector<double> const& a, std::vector<double> const& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

/** Bin of an n-point spectrum nearest to hz. */
size_t binOf(double hz, double sampleRate, size_t n)
{
    // Bin k lies at k × sampleRate / n, so this inverts that and rounds: 12000 Hz at 48 kHz with
    // 16384 points gives bin 4096.
    return static_cast<size_t>(std::lround(hz * static_cast<double>(n) / sampleRate));
}

// Settled response --------------------------------------------------------------

TEST(LadderFilter, ZeroSettingsPassTheSignalUnchanged)
{
    // Slope 0 means order 0 and resonance 0 needs neither peak nor make-up gain, so the output
    // must equal the input exactly, not just closely. The 2000 samples make seven blocks of 256
    // and a last one of 208, which covers a short block too.
    for (bool highpass : {false, true})
    {
        auto ladder = makeLadder(highpass, 48000.0, 256, 2);
        jumpTo(*ladder, {highpass, 1000.0, 0.0, 0.0});
        std::vector<std::vector<double>> x = {uniformNoise(2000, 1), uniformNoise(2000, 2)};
        // The copy has to be taken before run(), which writes the output over x.
        auto const input = x;
        run(*ladder, x, true);
        EXPECT_EQ(x, input) << (highpass ? "high-pass" : "low-pass");
    }
}

// One setting to hold against the closed form. The name becomes part of the test's name, so it
// must be unique in the suite and free of spaces and punctuation.
struct ModelCase
{
    std::string name;
    Settings settings;
    double sampleRate;
};

class LadderModel : public ::testing::TestWithParam<ModelCase>
{
};

// The impulse goes through the per-sample path (first block after the jump)
// and the block path (the rest), so both must match the closed form. The
// second channel, fed a later impulse, must answer alike on its own state.
TEST_P(LadderModel, MeasuredResponseMatchesClosedFormMagnitude)
{
    auto const& p = GetParam();
    constexpr size_t n = 16384;
    // Shorter than the 512-sample block, so the second channel's impulse also falls into the first
    // block, where the per-sample path runs.
    constexpr size_t delay = 300;
    auto ladder = makeLadder(p.settings.highpass, p.sampleRate, 512, 2);
    jumpTo(*ladder, p.settings);
    // The extra delay samples leave the second channel a full n samples of response after its own
    // impulse, so both responses have equal length.
    std::vector<std::vector<double>> x(2, std::vector<double>(n + delay, 0.0));
    x[0][0] = 1.0;
    x[1][delay] = 1.0;
    run(*ladder, x);
    std::vector<double> const first(x[0].begin(), x[0].begin() + n);
    std::vector<double> const second(x[1].begin() + delay, x[1].end());
    // Agreement this close also shows that the jump has landed by sample 0: coefficients still
    // moving between samples 0 and 300 would give the two impulses different answers.
    EXPECT_LT(maxDifference(first, second), 1e-12);

    auto const measured = magnitudeSpectrum(first);
    int compared = 0;
    for (size_t k = 0; k < measured.size(); ++k)
    {
        double const hz = static_cast<double>(k) * p.sampleRate / static_cast<double>(n);
        double const expected = modelMagnitude(p.settings, p.sampleRate, hz);
        // Deep in the stopband the comparison would ask too much: at −80 dB the gain is 1e-4, and
        // 0.01 dB of it is only about 1e-7 in absolute terms.
        if (toDb(expected) <= -80.0)
            continue;
        ++compared;
        ASSERT_NEAR(toDb(measured[k]), toDb(expected), 0.01) << "at " << hz << " Hz";
    }
    // Without this count a model that was below −80 dB everywhere would skip each bin and pass.
    EXPECT_GT(compared, 100);
}

// The slopes are chosen by the order they give: −1 gives (25 − 1) / 3 = 8, −0.5 gives (5 − 1) / 3
// = 1.33, which mixes two taps, and 0.5 gives −2, which is two 6 dB shelves and two idle ones.
// Resonance 18 dB sits where the make-up gain is still 1, while 20 dB already takes 2 dB off.
INSTANTIATE_TEST_SUITE_P(
    Settings, LadderModel,
    ::testing::Values(ModelCase{"LowPassEightPoles", {false, 1000.0, 0.0, -1.0}, 48000.0},
                      ModelCase{"LowPassFractionalOrder", {false, 1000.0, 12.0, -0.5}, 48000.0},
                      ModelCase{"LowPassFullResonance", {false, 2000.0, 24.0, -0.3}, 48000.0},
                      ModelCase{"LowPassMakeUpStarts", {false, 700.0, 20.0, -0.8}, 44100.0},
                      ModelCase{"LowPassNegativeResonanceShelf", {false, 500.0, -12.0, 0.5}, 48000.0},
                      ModelCase{"LowPassFullShelf", {false, 3000.0, 20.0, 1.0}, 44100.0},
                      ModelCase{"LowPassCornerBeyondNyquist", {false, 20000.0, 6.0, -0.5}, 48000.0},
                      ModelCase{"HighPassEightPoles", {true, 200.0, 0.0, -1.0}, 48000.0},
                      ModelCase{"HighPassAtMakeUpThreshold", {true, 300.0, 18.0, -0.5}, 96000.0},
                      ModelCase{"HighPassShelf", {true, 1000.0, 24.0, 0.25}, 48000.0},
                      ModelCase{"HighPassNegativeResonance", {true, 150.0, -24.0, -0.75}, 44100.0}),
    [](auto const& info) { return info.param.name; });

struct SlopeCase
{
    bool highpass;
    double frequency;
    double lowerHz, upperHz; // an octave apart, far beyond the corner
};

// Eight first-order sections lose about 6 dB per octave each. For the low-pass the corner is
// 160.86 Hz and the readings are taken at 8 and 16 times that, where an analogue section falls by
// 10 × log10(257 / 65) = 5.97 dB and eight of them by 47.8 dB. The tolerance of 1 dB covers this
// shortfall and the rounding to a bin.
TEST(LadderFilter, SlopeMinusOneFallsFortyEightDecibelsPerOctave)
{
    // Corner fsel = 1.6086 × f (low-pass) or f / 1.6086 (high-pass) at zero resonance.
    for (auto const& c : {SlopeCase{false, 100.0, 8 * 160.86, 16 * 160.86},
                          SlopeCase{true, 8000.0, 8000.0 / 1.6086 / 16, 8000.0 / 1.6086 / 8}})
    {
        constexpr double rate = 48000.0;
        constexpr size_t n = 32768;
        auto ladder = makeLadder(c.highpass, rate);
        jumpTo(*ladder, {c.highpass, c.frequency, 0.0, -1.0});
        auto const m = magnitudeSpectrum(impulseResponse(*ladder, n));
        double const lower = toDb(m[binOf(c.lowerHz, rate, n)]);
        double const upper = toDb(m[binOf(c.upperHz, rate, n)]);
        // A high-pass rises with frequency below its corner, so the difference is turned round to
        // come out positive for both types.
        double const perOctave = c.highpass ? upper - lower : lower - upper;
        EXPECT_NEAR(perOctave, 48.0, 1.0) << (c.highpass ? "high-pass" : "low-pass");
        // The passband ends at the lowest bin for the low-pass and at the highest for the
        // high-pass. With zero resonance no peaking row or make-up gain shifts the level there.
        double const passband = toDb(c.highpass ? m.back() : m.front());
        EXPECT_NEAR(passband, 0.0, 1e-9);
    }
}

// Slope 1 gives order −4, hence a boost of 24 dB split over four shelves of 6 dB. A shelf has gain
// (1 + e) − e × h1 with e = 0.995: where the section passes (h1 = 1) this is 1, and where it
// blocks (h1 = 0) it is 1.995. So the boost appears on the side the plain filter would cut.
TEST(LadderFilter, SlopePlusOneShelvesUpByTwentyFourDecibels)
{
    constexpr double rate = 48000.0;
    constexpr size_t n = 16384;
    for (bool highpass : {false, true})
    {
        auto ladder = makeLadder(highpass, rate);
        // The corner is set far from the boosted reading, 200 Hz against 12 kHz or 8 kHz against
        // 20 Hz, so that the shelves have nearly reached their full height there.
        jumpTo(*ladder, {highpass, highpass ? 8000.0 : 200.0, 0.0, 1.0});
        auto const m = magnitudeSpectrum(impulseResponse(*ladder, n));
        double const flat = toDb(highpass ? m.back() : m.front());
        double const boosted = toDb(m[binOf(highpass ? 20.0 : 12000.0, rate, n)]);
        double const peak = toDb(*std::max_element(m.begin(), m.end()));
        EXPECT_NEAR(flat, 0.0, 1e-6);
        EXPECT_NEAR(boosted, 24.0, 0.6);
        // Little more than 24 dB may appear at any bin, which rules out an overshoot near the
        // corner that the single reading above would miss.
        EXPECT_LT(peak, 24.05);
    }
}

// With full resonance the peak makes up the cascade's loss at the cutoff, so
// the cutoff lies 24 dB up, less the 6 dB make-up, whatever the slope.
TEST(LadderFilter, FullResonancePeaksEighteenDecibelsAtTheCutoff)
{
    constexpr double rate = 48000.0;
    // One second of response holds exactly 500 periods of the cutoff, so 500 Hz falls on a bin
    // centre.
    constexpr size_t n = 48000; // 1 Hz bins
    // Slopes of whole orders 0, 1 and 8.
    for (double slope : {0.0, -0.43067655807339306, -1.0})
    {
        for (bool highpass : {false, true})
        {
            auto ladder = makeLadder(highpass, rate);
            jumpTo(*ladder, {highpass, 500.0, 24.0, slope});
            std::vector<double> ir = impulseResponse(*ladder, n);
            // One DFT bin at the cutoff.
            std::complex<double> sum = 0.0;
            // Correlates the response with a rotating phasor at 500 Hz. The modulus of the sum is
            // the gain there, without computing the whole spectrum.
            for (size_t i = 0; i < n; ++i)
                sum += ir[i] * std::polar(1.0, -2.0 * kPi * 500.0 * static_cast<double>(i) / rate);
            EXPECT_NEAR(toDb(std::abs(sum)), 18.0, 0.3) << "slope " << slope << (highpass ? " high-pass" : " low-pass");
        }
    }
}

// An empty block moves nothing and must not swallow a pending coefficient update.
TEST(LadderFilter, EmptyBlockKeepsThePendingUpdate)
{
    Settings const s {false, 1000.0, 6.0, -1.0};
    auto plain = makeLadder(false, 48000.0);
    auto withEmptyBlock = makeLadder(false, 48000.0);
    jumpTo(*plain, s);
    jumpTo(*withEmptyBlock, s);
    QVLAudioBuffer<double> empty(1, 16);
    // Comes between the jump and the first real block, while the new coefficients are still
    // waiting to be applied. If the call used them up, the impulse response below would start from
    // the wrong ones.
    withEmptyBlock->process(empty, 0);
    EXPECT_EQ(impulseResponse(*withEmptyBlock, 2048), impulseResponse(*plain, 2048));
}

// Moving controls ------------------------------------------------------------

struct SweepCase
{
    std::string name;
    bool highpass;
    // These three flags pick the controls that move during the sweep; the others stay at the 900
    // Hz, 3 dB and −0.4 set before it.
    bool frequency;
    bool resonance;
    bool slope;
    // Expected digestOf() of the first channel's output followed by the second's.
    uint64_t digest;
};

/** Runs with the SSE4.1 kernel set installed, whose bits do not depend on the processor. */
class LadderSweep : public ::testing::TestWithParam<SweepCase>
{
protected:
    // Runs before the test body builds its ladder; if the kernel set can't be installed, the body
    // is skipped instead of reporting a wrong digest.
    void SetUp() override { ASSERT_TRUE(vQVL_vSSETestInit(5, false)); }
    // Undoes the selection so that later tests in the same process don't run on it.
    void TearDown() override { ASSERT_TRUE(vQVL_wrapperReset()); }
};

// Chains the hash from value to value, so it depends on the order of the samples as well as on
// their contents. A comparison with a tolerance would not do here, since the sweep test asks for
// identical bits.
uint64_t digestOf(std::vector<double> const& samples)
{
    uint64_t hash = bitdigest::kStart;
    for (double v : samples)
        hash = bitdigest::fnv1a(hash, v);
    return hash;
}

// While controls move, the ladder is redesigned at every sample. The digests
// were taken from the design that recomputed everything at every sample: work
// kept from one sample to the next must leave every output bit as it was.
TEST_P(LadderSweep, KeepsTheBitsOfAFullRedesignAtEverySample)
{
    SweepCase const& c = GetParam();
    // 96000 samples in blocks of 64 make 1500 whole blocks, so no short block occurs and the view
    // can move on by 64 each time.
    auto ladder = makeLadder(c.highpass, 96000.0, 64, 2);
    jumpTo(*ladder, {c.highpass, 900.0, 3.0, -0.4});
    std::vector<std::vector<double>> x(2, std::vector<double>(96000));
    uint32_t noise = 7;
    for (size_t i = 0; i < x[0].size(); ++i)
    {
        // Integer noise that relies on unsigned wrap-around at 32 bits, so it repeats exactly on
        // each run. The top 24 bits scaled by 1e-8 give values from 0 to about 0.168. The stored
        // digests depend on these constants.
        noise = noise * 1664525u + 1013904223u;
        x[0][i] = 0.3 * std::sin(0.0131 * static_cast<double>(i)) + static_cast<double>(noise >> 8) * 1.0e-8;
        x[1][i] = 0.2 * std::sin(0.0077 * static_cast<double>(i));
    }
    QVLAudioBuffer<double> view(2);
    for (size_t start = 0, b = 0; start < x[0].size(); start += 64, ++b)
    {
        // Two triangular sweeps of 750 blocks, or half a second, each. At block 0 tri is 0, giving
        // 200 Hz, −24 dB and slope −1; at block 375 it is 1, giving 8000 Hz, 24 dB and slope 1;
        // then it falls back.
        double const t = std::fmod(static_cast<double>(b) / 750.0, 1.0);
        double const tri = t < 0.5 ? 2.0 * t : 2.0 - 2.0 * t;
        // A new target comes every 64 samples, or 0.67 ms, while a ramp takes at least 0.125 s. A
        // swept control is therefore still moving when its next target arrives, which keeps the
        // redesign busy at each sample.
        if (c.frequency)
            ladder->setFrequency(200.0 * std::pow(40.0, tri));
        if (c.resonance)
            ladder->setResonance(-24.0 + 48.0 * tri);
        if (c.slope)
            ladder->setSlope(-1.0 + 2.0 * tri);
        for (uint32_t ch = 0; ch < 2; ++ch)
            view.channels[ch] = x[ch].data() + start;
        ladder->process(view, 64);
        ladder->addResonance(view, 64);
    }
    std::vector<double> both = x[0];
    both.insert(both.end(), x[1].begin(), x[1].end());
    // On a mismatch the digest found is printed in hexadecimal, the form used in the table below.
    EXPECT_EQ(digestOf(both), c.digest) << std::hex << digestOf(both);
}

// The digests hold for this exact input, block size, sample rate and sweep; changing any of these
// in the test changes them all.
INSTANTIATE_TEST_SUITE_P(LadderFilter, LadderSweep,
                         ::testing::Values(SweepCase {"frequency", false, true, false, false, 0x76ecbf627cc77bf1ull},
                                           SweepCase {"resonance", false, false, true, false, 0x4fbd4a4c92633edcull},
                                           SweepCase {"slope", false, false, false, true, 0xfd4442bd3c4ee7bdull},
                                           SweepCase {"everything", false, true, true, true, 0x51545d711160c0f0ull},
                                           SweepCase {"highpass_resonance", true, false, true, false, 0x5087602b2a35afbcull},
                                           SweepCase {"highpass_everything", true, true, true, true, 0xf9fcb100c0f7c388ull}),
                         [](auto const& info) { return info.param.name; });

// Ramps -----------------------------------------------------------------------

struct RampCase
{
    std::string name;
    // Both settings must name the same filter type, because the two ladders are built from the
    // highpass flag of from.
    Settings from;
    Settings to;
    double seconds; // max(0.125 s, |Δ| / (2 × range))
};

class LadderRamp : public ::testing::TestWithParam<RampCase>
{
};

// The ramping ladder meets one that was at the new settings all along, once
// the ramp has landed and the sections have forgotten the old coefficients.
TEST_P(LadderRamp, OutputArrivesAfterTheRampTime)
{
    auto const& p = GetParam();
    constexpr double rate = 48000.0;
    auto ramping = makeLadder(p.from.highpass, rate, 256);
    auto settled = makeLadder(p.from.highpass, rate, 256);
    jumpTo(*ramping, p.from);
    jumpTo(*settled, p.to);
    // A block of silence works off both jumps, so that the setters below start a ramp. It also
    // leaves the section states at zero, so the ladders differ in their controls alone. The second
    // call can reuse the buffer, as silence stays silence.
    std::vector<std::vector<double>> silence = {std::vector<double>(256, 0.0)};
    run(*ramping, silence);
    run(*settled, silence);

    ramping->setFrequency(p.to.frequency);
    ramping->setResonance(p.to.resonance);
    ramping->setSlope(p.to.slope);
    // The extra 0.15 s leaves room to see the outputs agree after the ramp: a 0.5 s ramp gives
    // 31200 samples.
    auto const length = static_cast<size_t>((p.seconds + 0.15) * rate);
    std::vector<std::vector<double>> a = {uniformNoise(length, 7)};
    std::vector<std::vector<double>> b = a;
    run(*ramping, a);
    run(*settled, b);

    // Ends up one past the last sample that still differs, so a chance agreement in the middle of
    // the ramp doesn't count as arrival.
    size_t arrival = 0;
    for (size_t i = 0; i < length; ++i)
        if (std::abs(a[0][i] - b[0][i]) > 1e-8)
            arrival = i + 1;
    double const measured = static_cast<double>(arrival) / rate;
    // The last steps of a ramp may already differ by less than 1e-8, hence the 10 ms below, and
    // the sections' memory outlasts it, hence the 30 ms above. For 0.125 s the arrival must lie
    // between samples 5520 and 7440.
    EXPECT_GT(measured, p.seconds - 0.01);
    EXPECT_LT(measured, p.seconds + 0.03);
}

// Frequency ramps are timed in ln f: 100 to 10000 Hz is 4.605 of a range of 6.908, so 4.605 /
// 13.816 = 0.333 s. Slope is timed by order, where 0 to −1 covers 8 orders. The step from 1000 to
// 1200 Hz would take 0.013 s and is held at the minimum of 0.125 s, which the 6 dB resonance step,
// 6 / 48, meets exactly.
INSTANTIATE_TEST_SUITE_P(
    Controls, LadderRamp,
    ::testing::Values(
        RampCase{"FrequencyTwoDecades", {false, 100.0, 12.0, -0.5}, {false, 10000.0, 12.0, -0.5}, 4.605170185988092 / (2 * 6.907755278982137)},
        RampCase{"FrequencySmallStep", {true, 1000.0, 12.0, -0.5}, {true, 1200.0, 12.0, -0.5}, 0.125},
        RampCase{"OrderFullRange", {false, 1000.0, 0.0, 0.0}, {false, 1000.0, 0.0, -1.0}, 8.0 / 16.0},
        RampCase{"OrderToShelf", {true, 1000.0, 0.0, 0.0}, {true, 1000.0, 0.0, 1.0}, 4.0 / 16.0},
        RampCase{"ResonanceFullRange", {false, 1000.0, 0.0, 0.0}, {false, 1000.0, 24.0, 0.0}, 24.0 / 48.0},
        RampCase{"ResonanceSmallStep", {false, 1000.0, 0.0, -0.2}, {false, 1000.0, 6.0, -0.2}, 0.125}),
    [](auto const& info) { return info.param.name; });

// Switching off beyond the limit frequency ------------------------------------

struct LimitCase
{
    std::string name;
    bool highpass;
    double limit;
    // offHz is at or past the limit on the side that switches off, above it for a low-pass and
    // below it for a high-pass; onHz is on the other side.
    double offHz, onHz;
};

class LadderLimit : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(LadderLimit, BeyondTheLimitTheFilterTurnsTransparentAndComesBack)
{
    auto const& p = GetParam();
    constexpr double rate = 48000.0;
    auto limited = makeLadder(p.highpass, rate, 512, 1, p.limit);
    jumpTo(*limited, {p.highpass, p.offHz, 12.0, -0.5});

    auto const x = uniformNoise(4096, 3);
    std::vector<std::vector<double>> y = {x};
    run(*limited, y);
    // Exact equality despite 12 dB of resonance and a falling slope: switched off, the ladder must
    // not touch the samples at all.
    EXPECT_EQ(y[0], x) << "switched off";

    limited->setFrequency(p.onHz);
    // 0.6 s is longer than the 0.5 s that a ramp over the full range takes, so the frequency has
    // landed at onHz before the comparison.
    std::vector<std::vector<double>> settle = {std::vector<double>(static_cast<size_t>(0.6 * rate), 0.0)};
    run(*limited, settle);
    // Clears what the sections hold from the time before, so that the impulse response starts from
    // rest like that of the new ladder.
    limited->reset();

    auto unlimited = makeLadder(p.highpass, rate);
    jumpTo(*unlimited, {p.highpass, p.onHz, 12.0, -0.5});
    // Equal but for the last bits of the vector and scalar exponentials that turn eased ln f into f.
    EXPECT_LT(maxDifference(impulseResponse(*limited, 4096), impulseResponse(*unlimited, 4096)), 1e-12)
        << "switched back on";
}

// At the limit itself the filter counts as off, while 1 Hz away from it, at 499 or 501 Hz, it is
// on. With a limit of 30000 Hz at a 48 kHz rate, 23800 Hz is already off although it is below the
// limit, and 20000 Hz is on.
INSTANTIATE_TEST_SUITE_P(Limits, LadderLimit,
                         ::testing::Values(LimitCase{"LowPass", false, 500.0, 600.0, 400.0},
                                           LimitCase{"LowPassAtTheLimitItself", false, 500.0, 500.0, 499.0},
                                           LimitCase{"LowPassLimitAboveNyquist", false, 30000.0, 23800.0, 20000.0},
                                           LimitCase{"HighPass", true, 500.0, 400.0, 600.0},
                                           LimitCase{"HighPassAtTheLimitItself", true, 500.0, 500.0, 501.0}),
                         [](auto const& info) { return info.param.name; });

// Resonance path --------------------------------------------------------------

/** What addResonance() adds after each block of x. */
std::vector<double> resonanceContribution(QVLLadderFilter& ladder, std::vector<double> const& x)
{
    std::vector<double> added(x.size());
    std::vector<double> block(ladder.blockSize);
    QVLAudioBuffer<double> view(1);
    view.channels[0] = block.data();
    for (size_t start = 0; start < x.size(); start += ladder.blockSize)
    {
        auto const n = static_cast<unsigned int>(std::min<size_t>(ladder.blockSize, x.size() - start));
        std::copy_n(x.begin() + static_cast<long>(start), n, block.begin());
        ladder.process(view, n);
        // Taken between the two calls, because addResonance() adds to the same buffer. Subtracting
        // it leaves the added part, up to the rounding of the sum.
        std::vector<double> const before(block.begin(), block.begin() + n);
        ladder.addResonance(view, n);
        for (unsigned int i = 0; i < n; ++i)
            added[start + i] = block[i] - before[i];
    }
    return added;
}

// The path is fed from the filter's input: the slope, which changes the
// filter's own output completely, leaves it untouched.
TEST(LadderFilter, FullResonanceAddsAnUndampedPathFedFromTheInput)
{
    auto const x = uniformNoise(8192, 5);
    std::vector<std::vector<double>> contributions;
    for (double slope : {0.0, -1.0})
    {
        auto ladder = makeLadder(false, 48000.0);
        jumpTo(*ladder, {false, 1000.0, 24.0, slope});
        contributions.push_back(resonanceContribution(*ladder, x));
        // With k at zero nothing damps the path, so the bound checked on the next line shows that
        // its state still doesn't grow without limit.
        EXPECT_EQ(ladder->resonancePath.k, 0.0);
        EXPECT_LE(std::abs(ladder->resonancePath.band[0]), kPi / 2);
    }
    // Equal up to the rounding of (y + r) − y.
    EXPECT_LT(maxDifference(contributions[0], contributions[1]), 1e-12);

    double energy = 0.0;
    for (double v : contributions[0])
    {
        ASSERT_TRUE(std::isfinite(v));
        energy += v * v;
    }
    // Two silent contributions would also be equal, so this makes sure that the path really added
    // something.
    EXPECT_GT(energy, 1.0);
}

// 18 dB is the threshold, and a setting right on it must still add exactly nothing. The second
// half checks the way down, where the path may not stop at once.
TEST(LadderFilter, ResonanceAtEighteenDecibelsOrLessAddsNothingAndTheGainDrainsAway)
{
    for (double resonance : {18.0, 12.0, -24.0})
    {
        auto ladder = makeLadder(false, 48000.0, 256);
        jumpTo(*ladder, {false, 1000.0, resonance, 0.0});
        auto const added = resonanceContribution(*ladder, uniformNoise(1024, 9));
        EXPECT_TRUE(std::all_of(added.begin(), added.end(), [](double v) { return v == 0.0; }));
        EXPECT_FALSE(ladder->resonancePath.running) << resonance;
    }

    // From full resonance down to 12 dB: the path keeps integrating while its
    // input gain drains, then stops.
    auto ladder = makeLadder(false, 48000.0, 256);
    jumpTo(*ladder, {false, 1000.0, 24.0, 0.0});
    // Called to drive process() and addResonance() in step and so charge the path; the returned
    // samples aren't needed.
    resonanceContribution(*ladder, uniformNoise(4096, 10));
    // No reset comes first, so resonance ramps: 12 dB at 48 dB per second takes 0.25 s. The path
    // must still be running at that point and have stopped a further 0.25 s later.
    ladder->setResonance(12.0);
    resonanceContribution(*ladder, uniformNoise(static_cast<size_t>(0.25 * 48000.0), 11));
    EXPECT_TRUE(ladder->resonancePath.running) << "still draining after 0.25 s";
    resonanceContribution(*ladder, uniformNoise(static_cast<size_t>(0.25 * 48000.0), 12));
    EXPECT_FALSE(ladder->resonancePath.running) << "stopped after 0.5 s";
    auto const after = resonanceContribution(*ladder, uniformNoise(1024, 13));
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](double v) { return v == 0.0; }));
}

// Real time -------------------------------------------------------------------

TEST(LadderFilter, ProcessingResettingAndSettingAllocateNothing)
{
    // Building the ladder, the first jump and the buffer may allocate, so they come before the
    // counting scope opens.
    auto ladder = makeLadder(false, 48000.0, 128, 2, 15000.0);
    jumpTo(*ladder, {false, 1000.0, 24.0, -0.5});
    QVLAudioBuffer<double> buffer(2, 128);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 128; ++i)
            buffer.channels[c][i] = std::sin(0.1 * i + c);

    AllocationCounter::Scope scope;
    ladder->process(buffer, 128); // per-sample path
    ladder->addResonance(buffer, 128);
    ladder->process(buffer, 128); // block path
    ladder->setFrequency(16000.0); // switches off
    ladder->setSlope(0.7);
    ladder->process(buffer, 64);
    // After a reset the next target is jumped to, so the block that follows covers a jump as well
    // as the ramps started above.
    ladder->reset();
    ladder->setResonance(0.0);
    ladder->process(buffer, 128);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace

} // namespace ladder_filter_test
