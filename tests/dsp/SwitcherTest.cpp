/*
 * Checks three ways of changing a processing state without a click, and a small latency pad, by
 * driving them block by block. For the timelines, a trace helper builds the object, makes the
 * scripted calls due before each block, advances or processes it once and writes the resulting
 * state as a line of text; expand() and sameTrace() then compare these lines with the expected
 * runs. Other tests put sines through the switches and bound the largest step between neighbouring
 * samples, or use one-sample blocks to count the exact length of a fade. The last test runs all of
 * them together and counts allocations.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"

#include "dsp/buffers/QVLAudioBuffer.h"
#include "dsp/switching/QVLCrossfaded.h"
#include "dsp/switching/QVLFaded.h"
#include "dsp/buffers/QVLLatencySanitizer.h"
#include "dsp/core/QVLResetter.h"
#include "dsp/switching/QVLSeamlessSwitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace switcher_test {

namespace
{

using measures::largestStep;
using measures::sineAt;

// Timelines run at 1 kHz with 4-sample blocks: a fade of 10 ms lasts 10
// samples and lands on the second sample of its third block.
constexpr double kTraceRate = 1000.0;
constexpr uint32_t kTraceBlock = 4;

/** One scripted call before the block's advance or process. */
struct Event
{
    // Index of the block before which the call is made, counted from 0. Events of the same block
    // are carried out in the order in which they are listed.
    uint32_t block;
    char action; // 's' setState / 'i' setIndex, 'f' setFadeTime, 'r' reset, 'R' reset of the fader
    // Read according to the action: nonzero means true for a bool state, otherwise it is the
    // enumerator's number, the bank index or the fade time in milliseconds. 'R' and the switcher's
    // 'r' ignore it.
    double value;
};

/** `blocks` consecutive blocks that all end in `state`. */
struct Run
{
    int blocks;
    char const* state;
};

// Writes the runs out as one row per block: {2, "a"}, {1, "b"} becomes a, a, b. The number of rows
// also decides how many blocks a timeline test simulates, so lengthening the expectation lengthens
// the run.
std::vector<std::string> expand(std::vector<Run> const& runs)
{
    std::vector<std::string> rows;
    for (auto const& run : runs)
        rows.insert(rows.end(), static_cast<size_t>(run.blocks), run.state);
    return rows;
}

::testing::AssertionResult sameTrace(std::vector<std::string> const& actual, std::vector<std::string> const& expected)
{
    std::ostringstream differences;
    // Goes up to the longer of the two lists, so a missing or surplus row is reported as a
    // difference and nothing is read past an end.
    for (size_t b = 0; b < std::max(actual.size(), expected.size()); ++b)
    {
        std::string const a = b < actual.size() ? actual[b] : "(none)";
        std::string const e = b < expected.size() ? expected[b] : "(none)";
        if (a != e)
            differences << "\nblock " << b << "\n  expected: " << e << "\n  actual:   " << a;
    }
    if (differences.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences.str();
}

/** "~" while easing, "=" when settled; then 0, 1 or x (in between). */
template <typename T>
std::string easingState(QVLEasingFloat<T> const& e)
{
    // The comparisons with 0 and 1 are exact. A 10-sample ramp in blocks of 4 therefore reads ~x,
    // ~x, ~1 and then =1: it still counts as easing in the block where it lands, and as settled
    // from the next.
    std::string s = e.isEasing() ? "~" : "=";
    return s + (e.output == T(0) ? "0" : e.output == T(1) ? "1" : "x");
}

// QVLCrossfaded ---------------------------------------------------------------

struct CrossfadedCase
{
    // Becomes part of the test's name through the generator at the end of the suite, so it must be
    // unique there and made of letters and digits only.
    std::string name;
    std::vector<Event> events;
    std::vector<Run> expected;
};

template <typename T>
std::string describe(QVLCrossfaded<T, bool> const& f)
{
    // The flags are bools and print as 0 or 1. Since a row is compared as a whole, a wrong value
    // in any of these fields fails the block.
    std::ostringstream s;
    s << "cur=" << f.current << " req=" << f.requested << " to=" << f.fadeTo << " fading=" << f.fading
      << " pending=" << f.pending << " p" << easingState(f.position);
    return s.str();
}

template <typename T>
std::vector<std::string> crossfadedTrace(std::vector<Event> const& events, size_t blocks)
{
    QVLCrossfaded<T, bool> fade(QVLAudioConfig{kTraceBlock, kTraceRate, nullptr});
    // Set before the first block, so scripts that don't change the fade time work with 10 samples.
    fade.setFadeTime(T(10));
    std::vector<std::string> trace;
    for (uint32_t b = 0; b < blocks; ++b)
    {
        // The whole list is scanned for each block, so events need not be sorted by block. An
        // action letter that has no branch here is passed over silently.
        for (auto const& e : events)
        {
            if (e.block != b)
                continue;
            if (e.action == 's')
                fade.setState(e.value != 0.0);
            else if (e.action == 'f')
                fade.setFadeTime(static_cast<T>(e.value));
            else if (e.action == 'r')
                fade.reset(e.value != 0.0);
        }
        // Called in each block, with or without an event, because this is where a request is taken
        // up, the ramp moves and the swap happens. The row is written afterwards and so shows the
        // state at the end of the block.
        fade.advance(kTraceBlock);
        trace.push_back(describe(fade));
    }
    return trace;
}

void PrintTo(CrossfadedCase const& c, std::ostream* os)
{
    *os << c.name;
}

class CrossfadedTimeline : public ::testing::TestWithParam<CrossfadedCase>
{
};

TEST_P(CrossfadedTimeline, FollowsTheScriptBlockByBlock)
{
    auto const expected = expand(GetParam().expected);
    // One expectation serves both sample types, because the rows hold no rounded intermediate
    // values, only whether the position is exactly 0, exactly 1 or neither.
    EXPECT_TRUE(sameTrace(crossfadedTrace<float>(GetParam().events, expected.size()), expected)) << "float";
    EXPECT_TRUE(sameTrace(crossfadedTrace<double>(GetParam().events, expected.size()), expected)) << "double";
}

char const* const kIdle0 = "cur=0 req=0 to=0 fading=0 pending=0 p=0";
// The position is 0 here too: it measures the way from `current` to `fadeTo`, not from off to on,
// and starts again at 0 after each swap.
char const* const kIdle1 = "cur=1 req=1 to=1 fading=0 pending=0 p=0";

// Rows count from block 0. In OneChange the request comes before block 1; the ramp has covered 4
// and 8 samples after blocks 1 and 2, reaches 1 within block 3 and holds it through block 4, and
// `current` takes the new state in block 5.
INSTANTIATE_TEST_SUITE_P(
    Switchers, CrossfadedTimeline,
    ::testing::Values(
        // Fades for the fade time, holds at 1 one block, then swaps with the position back at 0.
        // A repeated request for the state in effect changes nothing.
        CrossfadedCase{"OneChange",
                       {{1, 's', 1}, {6, 's', 1}},
                       {{1, kIdle0},
                        {2, "cur=0 req=1 to=1 fading=1 pending=0 p~x"},
                        {1, "cur=0 req=1 to=1 fading=1 pending=0 p~1"},
                        {1, "cur=0 req=1 to=1 fading=1 pending=0 p=1"},
                        {2, kIdle1}}},
        // The running fade completes; the request back starts one block after it has ended.
        CrossfadedCase{"RequestBackDuringAFade",
                       {{1, 's', 1}, {2, 's', 0}},
                       {{1, kIdle0},
                        {1, "cur=0 req=1 to=1 fading=1 pending=0 p~x"},
                        {1, "cur=0 req=0 to=1 fading=1 pending=1 p~x"},
                        {1, "cur=0 req=0 to=1 fading=1 pending=1 p~1"},
                        {1, "cur=0 req=0 to=1 fading=1 pending=1 p=1"},
                        {1, "cur=1 req=0 to=1 fading=0 pending=1 p=0"},
                        {2, "cur=1 req=0 to=0 fading=1 pending=0 p~x"},
                        {1, "cur=1 req=0 to=0 fading=1 pending=0 p~1"},
                        {1, "cur=1 req=0 to=0 fading=1 pending=0 p=1"},
                        {1, kIdle0}}},
        // Pending at the very first advance: the armed position jumps; later changes fade.
        CrossfadedCase{"FirstChangeIsInstant",
                       {{0, 's', 1}, {2, 's', 0}},
                       {{1, "cur=0 req=1 to=1 fading=1 pending=0 p=1"},
                        {1, kIdle1},
                        {2, "cur=1 req=0 to=0 fading=1 pending=0 p~x"},
                        {1, "cur=1 req=0 to=0 fading=1 pending=0 p~1"},
                        {1, "cur=1 req=0 to=0 fading=1 pending=0 p=1"},
                        {1, kIdle0}}},
        CrossfadedCase{"ZeroFadeTimeIsInstant",
                       {{1, 'f', 0}, {1, 's', 1}},
                       {{1, kIdle0}, {1, "cur=0 req=1 to=1 fading=1 pending=0 p=1"}, {1, kIdle1}}},
        // A new fade time leaves the running ramp alone; the next change takes 20 samples (5 blocks).
        CrossfadedCase{"NewFadeTimeHoldsFromTheNextChange",
                       {{1, 's', 1}, {2, 'f', 20}, {6, 's', 0}},
                       {{1, kIdle0},
                        {2, "cur=0 req=1 to=1 fading=1 pending=0 p~x"},
                        {1, "cur=0 req=1 to=1 fading=1 pending=0 p~1"},
                        {1, "cur=0 req=1 to=1 fading=1 pending=0 p=1"},
                        {1, kIdle1},
                        {4, "cur=1 req=0 to=0 fading=1 pending=0 p~x"},
                        {1, "cur=1 req=0 to=0 fading=1 pending=0 p~1"},
                        {1, "cur=1 req=0 to=0 fading=1 pending=0 p=1"},
                        {1, kIdle0}}},
        // Reset ends a fade at once and does not arm a jump: the next change fades.
        CrossfadedCase{"ResetStopsAFade",
                       {{1, 's', 1}, {2, 'r', 1}, {4, 's', 0}},
                       {{1, kIdle0},
                        {1, "cur=0 req=1 to=1 fading=1 pending=0 p~x"},
                        {2, kIdle1},
                        {1, "cur=1 req=0 to=0 fading=1 pending=0 p~x"}}}),
    [](auto const& info) { return info.param.name; });

/** The owner's mix: f for `current`, g for `fadeTo`, weighted by the position. */
template <typename T>
void mixCrossfade(QVLCrossfaded<T, bool>& fade, T const* f, T const* g, T* out, uint32_t n)
{
    // `fading` is still true in the block that holds the position at 1, so that block is made of g
    // alone. After the swap g's state is the current one and arrives as f, which is why copying f
    // continues the signal without a jump.
    if (!fade.fading)
    {
        std::copy(f, f + n, out);
        return;
    }
    if (fade.law == 1)
    {
        // The incoming signal g is passed before the outgoing f. The scratch buffer is used for
        // this law only and must hold at least n values.
        fade.position.crossfadeEqualPower(fade.scratch.data(), g, f, out, n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // The per-sample values in `block` belong to a running ramp; once it has settled, `output`
        // is the one value for the whole block. A position of 0 gives f and 1 gives g.
        T const p = fade.position.isEasing() ? fade.position.block[i] : fade.position.output;
        out[i] = f[i] + p * (g[i] - f[i]);
    }
}

class CrossfadedMix : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(CrossfadedMix, SwitchesBackAndForthWithoutAClick)
{
    constexpr uint32_t block = 64;
    constexpr double rate = 48000.0;
    uint32_t const law = GetParam();
    QVLCrossfaded<double, bool> fade(QVLAudioConfig{block, rate, nullptr}, law);
    fade.setFadeTime(50.0);
    // Working memory of one block is set aside for the equal-power law and none for the linear
    // one.
    EXPECT_EQ(fade.scratch.size(), law == 1 ? block : 0u);

    std::vector<double> output;
    std::vector<double> off(block), on(block), out(block);
    // A fade of 50 ms is 2400 samples, or 37.5 blocks. The first runs from block 5 into block 42,
    // the request made at block 20 waits, and the fade back starts about block 45 and is over well
    // before block 200.
    for (uint32_t b = 0; b < 200; ++b)
    {
        if (b == 5)
            fade.setState(true);
        if (b == 20)
            fade.setState(false); // during the fade: waits for it, then fades back
        for (uint32_t i = 0; i < block; ++i)
        {
            // Counts samples over the whole run, so both sines continue across block borders and a
            // step in the output can only come from the mixing.
            uint64_t const k = uint64_t(b) * block + i;
            off[i] = sineAt(100.0, 1.0, rate, k);
            on[i] = sineAt(170.0, 0.8, rate, k + 77);
        }
        fade.advance(block);
        // Has to be read after advance(), which may just have swapped the states. The mix must
        // take f from the state that is current now, or the block after a fade would fall back to
        // the old signal.
        bool const currentOn = fade.current;
        mixCrossfade(fade, currentOn ? on.data() : off.data(), fade.fadeTo ? on.data() : off.data(), out.data(), block);
        output.insert(output.end(), out.begin(), out.end());
    }
    EXPECT_FALSE(fade.current);
    EXPECT_FALSE(fade.fading);
    // The sines alone move by at most 0.018 per sample (0.022 for their equal-power sum);
    // a hard switch would move by up to 1.8.
    EXPECT_LT(largestStep(output), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Switchers, CrossfadedMix, ::testing::Values(0u, 1u),
                         [](auto const& info) { return info.param == 0 ? "Linear" : "EqualPower"; });

// QVLFaded ----------------------------------------------------------------------

enum class Voicing : uint32_t
{
    A,
    B,
    C
};

// Turns the enumerator's number into a letter, so the enumerators have to count up from 0 in
// alphabetical order.
char name(Voicing v)
{
    return static_cast<char>('A' + static_cast<int>(v));
}

struct FadedCase
{
    std::string name;
    bool openedByOwner; // pending and requested set at construction, as the system's owners do
    std::vector<Event> events;
    std::vector<Run> expected;
};

template <typename T>
std::string describe(QVLFaded<T, Voicing> const& f)
{
    // Indexed by the fader's phase number, so the order of these words must match the numbering of
    // its phases.
    static char const* const phases[] = {"out", "in", "closed", "open"};
    // The word after the phase is "wait" when the first party's value is 2 and "sw" otherwise. In
    // the expected rows, "wait" goes together with switched=0 and "sw" with switched=1.
    std::ostringstream s;
    s << "cur=" << name(f.current) << " req=" << name(f.requested) << " fading=" << f.fading
      << " pending=" << f.pending << " switched=" << f.switched << " now=" << f.changedNow << " "
      << phases[f.fader.phase] << " " << (f.fader.parties[0] == 2 ? "wait" : "sw") << " g"
      << easingState(f.fader.gain);
    return s.str();
}

template <typename T>
std::vector<std::string> fadedTrace(FadedCase const& c, size_t blocks)
{
    QVLFaded<T, Voicing> faded(QVLAudioConfig{kTraceBlock, kTraceRate, nullptr});
    faded.setFadeTime(T(10));
    // Writes the fields directly because setState(A) would do nothing on a new object: A is
    // already the requested state, so no request would become pending and the gain would stay
    // closed at 0.
    if (c.openedByOwner)
    {
        faded.pending = true;
        faded.requested = Voicing::A;
    }
    std::vector<std::string> trace;
    for (uint32_t b = 0; b < blocks; ++b)
    {
        // Unlike the crossfade script, this one has 'R', which resets only the fader inside and
        // leaves the current and requested states alone.
        for (auto const& e : c.events)
        {
            if (e.block != b)
                continue;
            if (e.action == 's')
                faded.setState(static_cast<Voicing>(e.value));
            else if (e.action == 'f')
                faded.setFadeTime(static_cast<T>(e.value));
            else if (e.action == 'R')
                faded.fader.reset();
        }
        // Swaps the state when the gain has reached silence, so the row shows `changedNow` for
        // exactly the block in which `current` changed.
        faded.advance(kTraceBlock);
        trace.push_back(describe(faded));
    }
    return trace;
}

void PrintTo(FadedCase const& c, std::ostream* os)
{
    *os << c.name;
}

class FadedTimeline : public ::testing::TestWithParam<FadedCase>
{
};

TEST_P(FadedTimeline, FollowsTheScriptBlockByBlock)
{
    auto const expected = expand(GetParam().expected);
    EXPECT_TRUE(sameTrace(fadedTrace<float>(GetParam(), expected.size()), expected)) << "float";
    EXPECT_TRUE(sameTrace(fadedTrace<double>(GetParam(), expected.size()), expected)) << "double";
}

// The opening block: swap and full gain together. now=1 lasts for this block only, while
// switched=1 stays until the next fade-out starts.
char const* const kOpenedA = "cur=A req=A fading=0 pending=0 switched=1 now=1 open sw g=1";
char const* const kSettledA = "cur=A req=A fading=0 pending=0 switched=1 now=0 open sw g=1";
char const* const kSettledB = "cur=B req=B fading=0 pending=0 switched=1 now=0 open sw g=1";

// In OneChange the request before block 1 closes the gain in block 3, the swap comes in block 4
// and the gain is open again in block 6, so fading=1 covers six blocks. The flag stays 0 when the
// fader opens from its initial silence, as in ClosedUntilAsked, even though the gain is moving
// there.
INSTANTIATE_TEST_SUITE_P(
    Switchers, FadedTimeline,
    ::testing::Values(
        // Out for 10 samples (closed where the gain lands on 0), swap in the next block,
        // in for 10 samples (open where it lands on 1), the change ends one block later.
        FadedCase{"OneChange",
                  true,
                  {{1, 's', 1}},
                  {{1, kOpenedA},
                   {2, "cur=A req=B fading=1 pending=0 switched=0 now=0 out wait g~x"},
                   {1, "cur=A req=B fading=1 pending=0 switched=0 now=0 closed wait g~0"},
                   {1, "cur=B req=B fading=1 pending=0 switched=1 now=1 in sw g~x"},
                   {1, "cur=B req=B fading=1 pending=0 switched=1 now=0 in sw g~x"},
                   {1, "cur=B req=B fading=1 pending=0 switched=1 now=0 open sw g~1"},
                   {2, kSettledB}}},
        // The swap takes the last request; the pending flag then plays one more cycle.
        FadedCase{"TwoRequestsDuringTheFadeOut",
                  true,
                  {{1, 's', 1}, {2, 's', 2}, {3, 's', 2}},
                  {{1, kOpenedA},
                   {1, "cur=A req=B fading=1 pending=0 switched=0 now=0 out wait g~x"},
                   {1, "cur=A req=C fading=1 pending=1 switched=0 now=0 out wait g~x"},
                   {1, "cur=A req=C fading=1 pending=1 switched=0 now=0 closed wait g~0"},
                   {1, "cur=C req=C fading=1 pending=1 switched=1 now=1 in sw g~x"},
                   {1, "cur=C req=C fading=1 pending=1 switched=1 now=0 in sw g~x"},
                   {1, "cur=C req=C fading=1 pending=1 switched=1 now=0 open sw g~1"},
                   {1, "cur=C req=C fading=0 pending=1 switched=1 now=0 open sw g=1"},
                   {2, "cur=C req=C fading=1 pending=0 switched=0 now=0 out wait g~x"},
                   {1, "cur=C req=C fading=1 pending=0 switched=0 now=0 closed wait g~0"},
                   {1, "cur=C req=C fading=1 pending=0 switched=1 now=1 in sw g~x"},
                   {1, "cur=C req=C fading=1 pending=0 switched=1 now=0 in sw g~x"},
                   {1, "cur=C req=C fading=1 pending=0 switched=1 now=0 open sw g~1"},
                   {1, "cur=C req=C fading=0 pending=0 switched=1 now=0 open sw g=1"}}},
        // A request during the fade-in waits for the fade-in to end, then runs its own cycle.
        FadedCase{"RequestDuringTheFadeIn",
                  true,
                  {{1, 's', 1}, {5, 's', 0}},
                  {{1, kOpenedA},
                   {2, "cur=A req=B fading=1 pending=0 switched=0 now=0 out wait g~x"},
                   {1, "cur=A req=B fading=1 pending=0 switched=0 now=0 closed wait g~0"},
                   {1, "cur=B req=B fading=1 pending=0 switched=1 now=1 in sw g~x"},
                   {1, "cur=B req=A fading=1 pending=1 switched=1 now=0 in sw g~x"},
                   {1, "cur=B req=A fading=1 pending=1 switched=1 now=0 open sw g~1"},
                   {1, "cur=B req=A fading=0 pending=1 switched=1 now=0 open sw g=1"},
                   {2, "cur=B req=A fading=1 pending=0 switched=0 now=0 out wait g~x"},
                   {1, "cur=B req=A fading=1 pending=0 switched=0 now=0 closed wait g~0"},
                   {1, "cur=A req=A fading=1 pending=0 switched=1 now=1 in sw g~x"},
                   {1, "cur=A req=A fading=1 pending=0 switched=1 now=0 in sw g~x"},
                   {1, "cur=A req=A fading=1 pending=0 switched=1 now=0 open sw g~1"},
                   {1, kSettledA}}},
        // Built and asked before the first block: swapped and at full gain in that block.
        FadedCase{"AskedBeforeTheFirstBlock",
                  false,
                  {{0, 's', 1}},
                  {{1, "cur=B req=B fading=0 pending=0 switched=1 now=1 open sw g=1"}, {1, kSettledB}}},
        // Never asked: silent. Asked later: swaps at once (already silent) and fades in.
        FadedCase{"ClosedUntilAsked",
                  false,
                  {{3, 's', 1}},
                  {{3, "cur=A req=A fading=0 pending=0 switched=0 now=0 closed wait g=0"},
                   {1, "cur=B req=B fading=0 pending=0 switched=1 now=1 in sw g~x"},
                   {1, "cur=B req=B fading=0 pending=0 switched=1 now=0 in sw g~x"},
                   {1, "cur=B req=B fading=0 pending=0 switched=1 now=0 open sw g~1"},
                   {1, kSettledB}}},
        FadedCase{"ZeroFadeTimeIsInstant",
                  true,
                  {{1, 'f', 0}, {1, 's', 1}},
                  {{1, kOpenedA},
                   {1, "cur=A req=B fading=1 pending=0 switched=0 now=0 closed wait g=0"},
                   {1, "cur=B req=B fading=1 pending=0 switched=1 now=1 open sw g=1"},
                   {1, kSettledB}}},
        // A reset of the fader arms its gain: the next fade-out jumps, the fade-in still fades.
        FadedCase{"FaderResetMakesTheNextFadeOutInstant",
                  true,
                  {{1, 'R', 0}, {1, 's', 1}},
                  {{1, kOpenedA},
                   {1, "cur=A req=B fading=1 pending=0 switched=0 now=0 closed wait g=0"},
                   {1, "cur=B req=B fading=1 pending=0 switched=1 now=1 in sw g~x"},
                   {1, "cur=B req=B fading=1 pending=0 switched=1 now=0 in sw g~x"},
                   {1, "cur=B req=B fading=1 pending=0 switched=1 now=0 open sw g~1"},
                   {1, kSettledB}}}),
    [](auto const& info) { return info.param.name; });

TEST(FadedSwitch, ChangesTheStateAtSilenceWithoutAClick)
{
    constexpr uint32_t block = 64;
    constexpr double rate = 48000.0;
    QVLFaded<double, Voicing> faded(QVLAudioConfig{block, rate, nullptr});
    // Applies to each half: 2400 samples out and 2400 in, or 37.5 blocks each.
    faded.setFadeTime(50.0);
    faded.fader.gain.addTransform(5); // square root, as the tube stage uses it
    faded.pending = true;
    faded.requested = Voicing::A;

    // Two different sines and a constant, so a swap at any gain other than 0 would leave a visible
    // step. The constant in particular would show an offset jump.
    auto const signal = [rate](Voicing v, uint64_t k) {
        return v == Voicing::A   ? sineAt(100.0, 1.0, rate, k)
               : v == Voicing::B ? sineAt(170.0, 0.8, rate, k + 50)
                                 : -0.6;
    };
    std::vector<double> output;
    for (uint32_t b = 0; b < 300; ++b)
    {
        // The fade-out started here lasts into block 47, so the request for C at block 30 replaces
        // B before any swap and B is never heard. The change to C is followed by one more cycle
        // for the pending request, and both end well within the 300 blocks.
        if (b == 10)
            faded.setState(Voicing::B);
        if (b == 30)
            faded.setState(Voicing::C); // during the fade-out
        faded.advance(block);
        auto const& gain = faded.fader.gain;
        for (uint32_t i = 0; i < block; ++i)
        {
            // As with the crossfade position, the values per sample are there only while the gain
            // is easing; otherwise `output` applies to the whole block.
            double const g = gain.isEasing() ? gain.block[i] : gain.output;
            // Uses the state after advance(). A new state appears first in the block whose gain
            // rises from 0, so its signal begins at silence.
            output.push_back(signal(faded.current, uint64_t(b) * block + i) * g);
        }
    }
    EXPECT_EQ(faded.current, Voicing::C);
    EXPECT_FALSE(faded.fading);
    EXPECT_EQ(output.front(), signal(Voicing::A, 0)); // audible from the first block
    EXPECT_LT(largestStep(output), 0.03);
}

TEST(FadedSwitch, TakesATupleOfEnumerationsAsItsState)
{
    enum class Order : uint32_t { TubeFirst, TapeFirst };
    enum class Place : uint32_t { Pre, Post };
    using Chain = std::tuple<Order, Place, Place>;
    // Shows that the state can be any value that can be compared and copied; here three choices
    // change together in one fade.
    QVLFaded<double, Chain> faded(QVLAudioConfig{kTraceBlock, kTraceRate, nullptr});
    faded.setFadeTime(0.0);
    // Equals the state the object starts with, so no request is recorded.
    faded.setState(Chain{});
    EXPECT_FALSE(faded.pending);

    Chain const next{Order::TubeFirst, Place::Pre, Place::Post};
    // Differs from the current state in its last element alone, which must be enough to make a
    // request pending.
    faded.setState(next);
    EXPECT_TRUE(faded.pending);
    // The fader has not been opened yet and is silent, so the swap needs no fade-out and happens
    // in this very block.
    faded.advance(kTraceBlock);
    EXPECT_TRUE(faded.changedNow);
    EXPECT_EQ(faded.current, next);
}

// QVLSeamlessSwitcher -------------------------------------------------------------

using TraceSwitcher = QVLSeamlessSwitcher<double, int&>;

struct SwitcherCase
{
    std::string name;
    std::vector<Event> events;
    std::vector<Run> expected;
};

/** `just` is what the owner reads before process(); the rest is read after it. */
std::string describe(TraceSwitcher const& s, bool justBefore, int ran)
{
    std::ostringstream out;
    out << "idx=" << s.currentIndex << " pending=";
    // The pending index has no value until the first setIndex() and is then kept after the switch
    // is complete. `switching` is the field that tells whether a change is still running.
    if (s.pendingIndex.isValid())
        out << s.pendingIndex.get();
    else
        out << "-";
    out << " switching=" << s.switching << " just=" << justBefore << " ran=";
    // −1 is the starting value set by the trace and means that no bank function was called in the
    // block.
    if (ran < 0)
        out << "-";
    else
        out << ran;
    out << " g" << easingState(s.gain);
    return out.str();
}

std::vector<std::string> switcherTrace(std::vector<Event> const& events, size_t blocks)
{
    // Out in 6 samples (lands on the second sample of the second block), in in 10.
    TraceSwitcher switcher(QVLAudioConfig{kTraceBlock, kTraceRate, nullptr}, 6.0, 10.0);
    // Each entry reports its own number through the int reference, which process() hands on to the
    // function it calls. This shows which function really ran, as distinct from the index held
    // after the block.
    for (int i = 0; i < 3; ++i)
        switcher.bank.push_back([i](QVLAudioBuffer<double>&, uint32_t, int& ran) { ran = i; });
    QVLAudioBuffer<double> buffer(1, kTraceBlock);
    std::vector<std::string> trace;
    for (uint32_t b = 0; b < blocks; ++b)
    {
        for (auto const& e : events)
        {
            if (e.block != b)
                continue;
            if (e.action == 'i')
                switcher.setIndex(static_cast<uint32_t>(e.value));
            else if (e.action == 'r')
                switcher.reset();
        }
        // Must be read before process(). The flag is raised together with the swap at the end of
        // one block and is meant for the block that follows, whose process() call lowers it again.
        bool const just = switcher.justSwitched;
        int ran = -1;
        switcher.process(buffer, kTraceBlock, ran);
        EXPECT_TRUE(switcher.active);
        trace.push_back(describe(switcher, just, ran));
    }
    return trace;
}

void PrintTo(SwitcherCase const& c, std::ostream* os)
{
    *os << c.name;
}

class SwitcherTimeline : public ::testing::TestWithParam<SwitcherCase>
{
};

TEST_P(SwitcherTimeline, FollowsTheScriptBlockByBlock)
{
    auto const expected = expand(GetParam().expected);
    EXPECT_TRUE(sameTrace(switcherTrace(GetParam().events, expected.size()), expected));
}

// In OneSwitch the 6 samples of fade-out end within block 2. The index moves at the end of that
// block, although entry 0 still ran in it, and entry 2 runs from block 3. The 10 samples back end
// in block 5, where switching=0 appears at once, not one block later as `fading` does in QVLFaded.
INSTANTIATE_TEST_SUITE_P(
    Switchers, SwitcherTimeline,
    ::testing::Values(
        // Out, swap at the end of the block where the gain is 0, the new function from the
        // next block while the gain comes back; a repeat of the pending index is ignored.
        SwitcherCase{"OneSwitch",
                     {{1, 'i', 2}, {6, 'i', 2}},
                     {{1, "idx=0 pending=- switching=0 just=0 ran=0 g=1"},
                      {1, "idx=0 pending=2 switching=1 just=0 ran=0 g~x"},
                      {1, "idx=2 pending=2 switching=1 just=0 ran=0 g~0"},
                      {1, "idx=2 pending=2 switching=1 just=1 ran=2 g~x"},
                      {1, "idx=2 pending=2 switching=1 just=0 ran=2 g~x"},
                      {1, "idx=2 pending=2 switching=0 just=0 ran=2 g~1"},
                      {2, "idx=2 pending=2 switching=0 just=0 ran=2 g=1"}}},
        // A second index during the fade-out re-plans the ramp to 0 (here 2 samples) and is the one taken.
        SwitcherCase{"NewIndexDuringTheFadeOut",
                     {{1, 'i', 1}, {2, 'i', 2}},
                     {{1, "idx=0 pending=- switching=0 just=0 ran=0 g=1"},
                      {1, "idx=0 pending=1 switching=1 just=0 ran=0 g~x"},
                      {1, "idx=2 pending=2 switching=1 just=0 ran=0 g~0"},
                      {1, "idx=2 pending=2 switching=1 just=1 ran=2 g~x"},
                      {1, "idx=2 pending=2 switching=1 just=0 ran=2 g~x"},
                      {1, "idx=2 pending=2 switching=0 just=0 ran=2 g~1"}}},
        // During the fade-in the gain turns back to 0 and the switch repeats with the new index.
        SwitcherCase{"NewIndexDuringTheFadeIn",
                     {{1, 'i', 1}, {4, 'i', 2}},
                     {{1, "idx=0 pending=- switching=0 just=0 ran=0 g=1"},
                      {1, "idx=0 pending=1 switching=1 just=0 ran=0 g~x"},
                      {1, "idx=1 pending=1 switching=1 just=0 ran=0 g~0"},
                      {1, "idx=1 pending=1 switching=1 just=1 ran=1 g~x"},
                      {1, "idx=2 pending=2 switching=1 just=0 ran=1 g~0"},
                      {1, "idx=2 pending=2 switching=1 just=1 ran=2 g~x"},
                      {1, "idx=2 pending=2 switching=1 just=0 ran=2 g~x"},
                      {1, "idx=2 pending=2 switching=0 just=0 ran=2 g~1"}}},
        SwitcherCase{"IndexBeforeTheFirstProcessTakesEffectAtOnce",
                     {{0, 'i', 1}},
                     {{1, "idx=1 pending=1 switching=0 just=1 ran=1 g=1"},
                      {1, "idx=1 pending=1 switching=0 just=0 ran=1 g=1"}}},
        // Reset completes the running switch; after it a new index is again immediate.
        SwitcherCase{"ResetFinishesTheSwitch",
                     {{1, 'i', 1}, {2, 'r', 0}, {2, 'i', 2}},
                     {{1, "idx=0 pending=- switching=0 just=0 ran=0 g=1"},
                      {1, "idx=0 pending=1 switching=1 just=0 ran=0 g~x"},
                      {1, "idx=2 pending=2 switching=0 just=1 ran=2 g=1"}}}),
    [](auto const& info) { return info.param.name; });

TEST(SeamlessSwitcher, WeightsTheSignalBySineSquaredOfTheGainAroundTheFunction)
{
    // At 1 kHz the 40 ms fades last 40 samples, or 2.5 blocks. Each switch takes three blocks out
    // and three in, so the twelve blocks of the loop hold exactly two switches.
    constexpr uint32_t block = 16;
    // Entry 0 passes the signal, entry 1 is empty, entry 2 adds an offset.
    QVLSeamlessSwitcher<double> switcher(QVLAudioConfig{block, kTraceRate, nullptr}, 40.0, 40.0);
    switcher.bank.push_back([](QVLAudioBuffer<double>&, uint32_t) {});
    // An entry without a function leaves the signal as it is, but the gain is still applied around
    // it, so it has the same expected value as entry 0.
    switcher.bank.push_back(nullptr);
    switcher.bank.push_back([](QVLAudioBuffer<double>& b, uint32_t n) {
        for (uint32_t c = 0; c < b.numChannels; ++c)
            for (uint32_t i = 0; i < n; ++i)
                b.channels[c][i] += 1.0;
    });
    QVLAudioBuffer<double> buffer(2, block);
    // An index set before the first process() would take effect at once; this call makes the
    // switch to entry 1 a real fade.
    switcher.process(buffer, block);
    switcher.setIndex(1);

    bool sawSilence = false;
    for (int b = 0; b < 12; ++b)
    {
        // process() works in place, so the input has to be written again for each block.
        for (uint32_t c = 0; c < 2; ++c)
            std::fill(buffer.channels[c], buffer.channels[c] + block, 1.0);
        if (b == 6)
            switcher.setIndex(2); // switching from the empty entry
        // Taken before process(), because the swap happens at the end of a block: in that block
        // the samples still come from the old entry while currentIndex already names the new one.
        uint32_t const index = switcher.currentIndex;
        switcher.process(buffer, block);
        for (uint32_t i = 0; i < block; ++i)
        {
            double const g = switcher.gain.isEasing() ? switcher.gain.block[i] : switcher.gain.output;
            // The linear gain g becomes a quarter sine: 0 stays 0, 1 stays 1, and 0.5 gives
            // 0.7071.
            double const w = std::sin(g * 1.5707963267948966);
            // The input of 1 is multiplied by w before the function and the result by w again. At
            // g = 0.5 a passing entry gives 0.5, and entry 2, which adds 1 in between, gives
            // (0.7071 + 1) · 0.7071 = 1.2071.
            double const expected = index == 2 ? (w + 1.0) * w : w * w;
            sawSilence |= g == 0.0;
            for (uint32_t c = 0; c < 2; ++c)
                ASSERT_NEAR(buffer.channels[c][i], expected, 1e-12) << "block " << b << " sample " << i;
        }
    }
    EXPECT_TRUE(sawSilence);
}

TEST(SeamlessSwitcher, SwitchesWithoutAClick)
{
    constexpr uint32_t block = 64;
    constexpr double rate = 48000.0;
    QVLSeamlessSwitcher<double> switcher(QVLAudioConfig{block, rate, nullptr});
    uint64_t k = 0;
    switcher.bank.push_back([](QVLAudioBuffer<double>&, uint32_t) {});
    // Holds `k` by reference, so it sees the first sample number of the block being processed. It
    // writes over the input, which leaves only the weighting after the function to hide the
    // change.
    switcher.bank.push_back([&k, rate](QVLAudioBuffer<double>& b, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            b.channels[0][i] = sineAt(170.0, 0.8, rate, k + i + 30);
    });
    QVLAudioBuffer<double> buffer(1, block);
    std::vector<double> output;
    // `k` moves on after the block is done; moving it earlier would shift the function's sine
    // against the input's.
    for (uint32_t b = 0; b < 800; ++b, k += block)
    {
        if (b == 10)
            switcher.setIndex(1);
        // Goes back to the entry that passes the input, so both directions of the switch are heard
        // before the last request.
        if (b == 150)
            switcher.setIndex(0);
        if (b == 250)
            switcher.setIndex(1); // during the fade-in back to 0
        for (uint32_t i = 0; i < block; ++i)
            buffer.channels[0][i] = sineAt(100.0, 1.0, rate, k + i);
        switcher.process(buffer, block);
        output.insert(output.end(), buffer.channels[0], buffer.channels[0] + block);
    }
    EXPECT_EQ(switcher.currentIndex, 1u);
    EXPECT_FALSE(switcher.switching);
    EXPECT_LT(largestStep(output), 0.03);
}

TEST(SeamlessSwitcher, ResetOfASwitchFlaggedWithoutAnIndexKeepsTheFunction)
{
    QVLSeamlessSwitcher<float> switcher(QVLAudioConfig{kTraceBlock, kTraceRate, nullptr});
    // The bank is empty, which does not matter because process() is not called. The fields are set
    // by hand to build a switch that has no pending index.
    switcher.currentIndex = 3;
    switcher.switching = true;
    switcher.reset();
    // With no pending index there is no target to jump to, so reset() must keep the index and end
    // the switch with the gain at 1.
    EXPECT_EQ(switcher.currentIndex, 3u);
    EXPECT_FALSE(switcher.switching);
    EXPECT_FALSE(switcher.justSwitched);
    EXPECT_EQ(switcher.gain.output, 1.0f);
}

// Fade lengths ----------------------------------------------------------------------

struct LengthCase
{
    double milliseconds;
    double rate;
    uint32_t samples; // ceil(ms × rate / 1000)
};

/**
    One-sample blocks: a ramp planned over L samples reports easing after each
    of its L blocks and stops in the next, whatever the sample type rounds its
    last values to.
*/
template <typename T>
uint32_t easingBlocks(QVLEasingFloat<T> const& e, std::function<void()> const& step)
{
    // The step comes before the first check, since a ramp starts only when the object advances.
    // The count leaves out the final step, which finds the ramp stopped, and so equals L. The
    // limit turns a ramp that never ends into a failed comparison.
    uint32_t count = 0;
    for (step(); e.isEasing() && count < 1000000; step())
        ++count;
    return count;
}

void PrintTo(LengthCase const& c, std::ostream* os)
{
    *os << c.milliseconds << " ms at " << c.rate << " Hz";
}

class FadeLengths : public ::testing::TestWithParam<LengthCase>
{
};

template <typename T>
void checkCrossfadedLength(LengthCase const& c)
{
    QVLCrossfaded<T, bool> fade(QVLAudioConfig{1, c.rate, nullptr});
    fade.setFadeTime(static_cast<T>(c.milliseconds));
    // A change requested before the first advance would jump instead of fading, so one idle sample
    // goes first.
    fade.advance(1);
    fade.setState(true);
    EXPECT_EQ(easingBlocks(fade.position, [&] { fade.advance(1); }), c.samples);
    // The stored time must stay as given in milliseconds, although the ramp itself is rounded up
    // to whole samples.
    EXPECT_EQ(fade.fadeTime, static_cast<T>(c.milliseconds));
}

/** Blocks until `done` holds after an advance, counting the block where it first does. */
uint32_t blocksUntil(std::function<void()> const& step, std::function<bool()> const& done)
{
    // Makes at least one step and includes the one that fulfils the condition. easingBlocks()
    // differs in that it excludes the last step.
    uint32_t count = 0;
    do
    {
        step();
        ++count;
    } while (!done() && count < 1000000);
    return count;
}

template <typename T>
void checkFadedLengths(LengthCase const& c)
{
    using Fader = QVLFadeInFadeOut<T>;
    QVLFaded<T, bool> faded(QVLAudioConfig{1, c.rate, nullptr});
    faded.setFadeTime(static_cast<T>(c.milliseconds));
    faded.setState(true);
    faded.advance(1); // opens at once
    // The first measurement below ends with the gain closed, and the second carries on from there,
    // so their order cannot be changed.
    faded.setState(false);
    auto const step = [&] { faded.advance(1); };
    EXPECT_EQ(blocksUntil(step, [&] { return faded.fader.phase == Fader::kClosed; }), c.samples) << "out";
    // The swap block is the first of the fade-in.
    EXPECT_EQ(blocksUntil(step, [&] { return faded.fader.phase == Fader::kOpen; }), c.samples) << "in";
}

template <typename T>
void checkSwitcherLengths(LengthCase const& c)
{
    // Out takes the case's time, in twice that.
    QVLSeamlessSwitcher<T> switcher(QVLAudioConfig{1, c.rate, nullptr}, static_cast<T>(c.milliseconds),
                                    static_cast<T>(2.0 * c.milliseconds));
    QVLAudioBuffer<T> buffer(1, 1);
    // Gets the first process() out of the way, after which setIndex() fades. The bank stays empty,
    // so the test also depends on process() accepting an index without an entry.
    switcher.process(buffer, 1);
    switcher.setIndex(1);
    uint32_t out = 0;
    // The index changes at the end of the block in which the gain reaches 0, so with blocks of one
    // sample the count is the length of the fade-out.
    while (switcher.currentIndex == 0 && out < 1000000)
    {
        switcher.process(buffer, 1);
        ++out;
    }
    uint32_t in = 0;
    // `switching` drops in the block in which the gain arrives at 1, so that sample is counted as
    // well.
    while (switcher.switching && in < 1000000)
    {
        switcher.process(buffer, 1);
        ++in;
    }
    EXPECT_EQ(out, c.samples) << "out";
    // Computed afresh, because doubling the rounded length can be wrong: 3 ms at 22050 Hz is 66.15
    // samples, raised to 67, but 6 ms is 132.3, raised to 133 and not 134. The small subtraction
    // keeps rounding noise from lifting a whole number to the next one.
    auto const inSamples = static_cast<uint32_t>(std::ceil(2.0 * c.milliseconds * c.rate / 1000.0 - 1e-9));
    EXPECT_EQ(in, inSamples) << "in";
}

TEST_P(FadeLengths, LastTheFadeTimeRaisedToWholeSamples)
{
    checkCrossfadedLength<float>(GetParam());
    checkCrossfadedLength<double>(GetParam());
    // Only double: in float a long ramp's last values round to exactly 0 or 1 a few
    // samples early, and the phase follows the gain's value.
    checkFadedLengths<double>(GetParam());
    checkSwitcherLengths<float>(GetParam());
    checkSwitcherLengths<double>(GetParam());
}

// The first three lengths are whole numbers of samples and must not grow by one through rounding.
// The other two are fractions, 308.7 and 66.15, and must be raised.
INSTANTIATE_TEST_SUITE_P(Switchers, FadeLengths,
                         ::testing::Values(LengthCase{50.0, 48000.0, 2400}, LengthCase{100.0, 44100.0, 4410},
                                           LengthCase{125.0, 96000.0, 12000}, LengthCase{7.0, 44100.0, 309},
                                           LengthCase{3.0, 22050.0, 67}));

TEST(FadedSwitch, DefaultChangeLastsTwoHundredMillisecondsPlusUpToTwoBlocks)
{
    constexpr uint32_t block = 100;
    QVLFaded<double, bool> faded(QVLAudioConfig{block, 44100.0, nullptr});
    faded.setState(true);
    // Opens the gain in the first block, so that the change requested next is an ordinary one with
    // a fade-out and a fade-in.
    faded.advance(block);
    faded.setState(false);
    uint32_t blocks = 0;
    // Counts the blocks that end with the change still running. Each half of 4410 samples needs 45
    // blocks of 100, so 90 blocks or 9000 samples are expected, between the limits 8820 and 9020.
    for (faded.advance(block); faded.fading; faded.advance(block))
        ++blocks;
    // 200 ms at 44.1 kHz: 8820 samples.
    EXPECT_GE(blocks * block, 8820u);
    EXPECT_LE(blocks * block, 8820u + 2 * block);
}

// QVLLatencySanitizer -------------------------------------------------------------

struct PadCase
{
    // In the cases below the delay is the smaller of latencyPad and quantum − 1, and 0 for a
    // quantum of 0 or 1. Quantum 0 has its own case because quantum − 1 would wrap around in
    // unsigned arithmetic.
    uint32_t quantum;
    uint32_t latencyPad;
    uint32_t delay; // what comes out
};

void PrintTo(PadCase const& c, std::ostream* os)
{
    *os << "quantum " << c.quantum << ", pad " << c.latencyPad;
}

class LatencyPad : public ::testing::TestWithParam<PadCase>
{
};

TEST_P(LatencyPad, DelaysEveryChannelAndStartsSilentAfterAReset)
{
    constexpr uint32_t block = 8;
    auto const [quantum, pad, delay] = GetParam();
    // Shared with the sanitizer through its configuration, so that the test can reset it by way of
    // the list of modules, as well as hear whether it is in that list.
    auto registry = std::make_shared<QVLResetter>();
    QVLLatencySanitizer<float> sanitizer(QVLAudioConfigM{block, 48000.0, registry, 2}, quantum);
    sanitizer.latencyPad = pad;
    QVLAudioBuffer<float> buffer(2, block);

    // The second pass expects the same output as the first. If the reset did not reach the delay,
    // the last samples of the first pass would come out in place of the leading zeros.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Channel c, sample k of the stream: k + 1 + 100 c.
        uint32_t k = 0;
        // Uneven lengths of at most one block, 20 samples in all. The delayed samples must carry
        // over from one call to the next, also when a call is shorter than the delay.
        for (uint32_t n : {8u, 3u, 8u, 1u})
        {
            // Values start at 1, so no sample can be taken for silence, and the 100 per channel
            // exposes mixed-up channels. They are small whole numbers, which float holds exactly,
            // hence the exact comparison.
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < n; ++i)
                    buffer.channels[c][i] = static_cast<float>(k + i + 1 + 100 * c);
            sanitizer.process(buffer, n);
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < n; ++i)
                {
                    // With a delay of 3, samples 0 to 2 are zero and sample 3 of channel 0 is 1,
                    // the first value that went in.
                    float const expected = k + i < delay ? 0.0f : static_cast<float>(k + i - delay + 1 + 100 * c);
                    ASSERT_EQ(buffer.channels[c][i], expected) << "pass " << pass << " sample " << k + i;
                }
            k += n;
        }
        // Resets through the registry and not by calling the sanitizer, which also proves that it
        // registered itself when a delay has to be cleared.
        for (auto* module : registry->modules)
            module->reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Switchers, LatencyPad,
                         ::testing::Values(PadCase{4, 0, 0}, PadCase{4, 3, 3}, PadCase{2, 1, 1},
                                           PadCase{4, 9, 3},   // beyond the delay's reach: cut to quantum − 1
                                           PadCase{1, 0, 0}, PadCase{1, 2, 0}, // nothing to pad: passes the signal through
                                           PadCase{0, 0, 0}));

// Real time -------------------------------------------------------------------------

TEST(Switchers, ProcessingAndResetAllocateNothing)
{
    constexpr uint32_t block = 32;
    QVLAudioConfig const config{block, 48000.0, nullptr};
    QVLCrossfaded<float, bool> crossfaded(config, 1);
    QVLFaded<double, Voicing> faded(config);
    QVLSeamlessSwitcher<double, int&> switcher(config, 5.0, 5.0);
    for (int i = 0; i < 2; ++i)
        switcher.bank.push_back([](QVLAudioBuffer<double>& b, uint32_t n, int& calls) {
            // Touches the last sample of the length it is given, so the function does real work in
            // the block whatever length process() passes on.
            b.channels[0][n - 1] += 1.0;
            ++calls;
        });
    QVLLatencySanitizer<double> sanitizer(QVLAudioConfigM{block, 48000.0, nullptr, 2}, 4);
    sanitizer.latencyPad = 3;
    QVLAudioBuffer<double> buffer(2, block);
    std::vector<float> f(block, 1.0f), g(block, -1.0f), out(block);
    int calls = 0;

    // Everything that needs memory, such as the bank, the buffers and the switches themselves, is
    // built above this line and so is not counted.
    AllocationCounter::Scope scope;
    for (uint32_t b = 0; b < 200; ++b)
    {
        // The states change at intervals of 20, 15 and 25 blocks, so requests, ramps, swaps and
        // settled blocks of the different switches meet in many combinations.
        crossfaded.setState(b / 20 % 2 == 1);
        crossfaded.advance(block);
        crossfaded.position.crossfadeEqualPower(crossfaded.scratch.data(), g.data(), f.data(), out.data(), block);
        faded.setState(static_cast<Voicing>(b / 15 % 3));
        faded.advance(block);
        switcher.setIndex(b / 25 % 2);
        // The lengths vary from 30 to 32 samples here and from 28 to 32 for the sanitizer, because
        // a host may deliver less than the configured block.
        switcher.process(buffer, block - b % 3, calls);
        sanitizer.process(buffer, block - b % 5);
        // Happens four times, the last in the final block, so the first three resets are each
        // followed by further processing under the count.
        if (b % 50 == 49)
        {
            crossfaded.reset(false);
            faded.reset(Voicing::A);
            faded.fader.reset();
            switcher.reset();
            sanitizer.reset();
        }
    }
    // Read before the assertions, which may allocate memory themselves.
    long const allocations = scope.allocations();
    EXPECT_EQ(allocations, 0);
    // Guards against an empty success: the bank functions must really have been called while
    // allocations were being counted.
    EXPECT_GT(calls, 0);
}

} // namespace

} // namespace switcher_test
