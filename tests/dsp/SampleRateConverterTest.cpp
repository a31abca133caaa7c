// The sample-rate converter: its designs, its failures, output counts and
// stream alignment on every path, measured stop bands, independence from the
// way the input is cut into blocks, silence skip, and allocation-free
// processing.

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalMeasures.h"
#include "dsp/resampling/QVLSRC.h"

#include "vector/vQVL_FFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

/** Test-only access to the converter's design and ring, to read the design and to reach states the sizing rules out. */
struct QVLSRCTestAccess
{
    template <typename T>
    static uint32_t kernelLength(QVLSRC<T> const& src)
    {
        return src.kernelLength;
    }
    template <typename T>
    static double beta(QVLSRC<T> const& src)
    {
        return src.beta;
    }
    template <typename T>
    static QVLCompactingFifo<T>& ring(QVLSRC<T>& src)
    {
        // The converter keeps ownership, and a write through this reference changes what its next
        // processSrc call finds.
        return *src.mSourceCirc;
    }
    template <typename T>
    static void markFractional(QVLSRC<T>& src)
    {
        // Contradicts the design on purpose when the rates are equal, which is how
        // ProcessingRefusals reaches that error.
        src.fractional = true;
    }
};

namespace sample_rate_converter_test {

namespace
{

using Signal = std::vector<std::vector<float>>;
using Access = QVLSRCTestAccess;

/** A converter set up from its largest source block: the double form linear or minimum phase, the float form linear. */
template <typename T>
std::unique_ptr<QVLSRC<T>> makeSrc(uint32_t block, uint32_t channels, int32_t quality, double sourceRate, double destRate,
                                   int32_t phaseMode = 0)
{
    auto src = std::make_unique<QVLSRC<T>>();
    // The two set-up functions take different parameters, so the branch has to be chosen at
    // compile time. The float form has no phase mode and ignores the argument.
    if constexpr (std::is_same_v<T, double>)
        src->setup(&block, nullptr, channels, quality, phaseMode, sourceRate, destRate);
    else
        src->setup(&block, channels, quality, sourceRate, destRate);
    return src;
}

/** Feeds the signal in blocks of the given sizes (repeated) and gathers every output; counts receives each call's output count. */
template <typename T>
Signal stream(QVLSRC<T>& src, Signal const& input, std::vector<uint32_t> const& cuts, std::vector<uint32_t>* counts = nullptr)
{
    auto const channels = static_cast<uint32_t>(input.size());
    // The buffers follow the converter's own limits. A cut longer than maxSourceLength would
    // overrun the input buffer before processSrc could refuse it.
    QVLAudioBuffer<float> in(channels, src.maxSourceLength);
    QVLAudioBuffer<float> out(channels, src.maxDestLength);
    Signal result(channels);
    size_t position = 0;
    // The cuts repeat until the input is used up and the last one is shortened: 200 samples cut by
    // {64, 7} go in as 64, 7, 64, 7 and 58. The list must not be empty, and cuts of nothing but
    // zeros would loop forever.
    for (size_t call = 0; position < input[0].size(); ++call)
    {
        auto const n = static_cast<uint32_t>(std::min<size_t>(cuts[call % cuts.size()], input[0].size() - position));
        for (uint32_t c = 0; c < channels; ++c)
            std::copy_n(input[c].begin() + static_cast<long>(position), n, in.channels[c]);
        uint32_t produced = 0;
        src.processSrc(in, n, out, &produced);
        // The outputs are gathered right away because the next call reuses the same buffer.
        for (uint32_t c = 0; c < channels; ++c)
            result[c].insert(result[c].end(), out.channels[c], out.channels[c] + produced);
        if (counts)
            counts->push_back(produced);
        position += n;
    }
    return result;
}

// A fixed seed gives the same signal on each run. One generator fills the channels in turn, so
// they differ from each other and a mix-up between channels shows.
Signal noise(uint32_t channels, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    Signal s(channels, std::vector<float>(n));
    for (auto& channel : s)
        for (auto& x : channel)
            x = dist(rng);
    return s;
}

Signal sine(double frequency, double rate, size_t n)
{
    Signal s(1, std::vector<float>(n));
    for (size_t i = 0; i < n; ++i)
        s[0][i] = static_cast<float>(measures::sineAt(frequency, 1.0, rate, static_cast<double>(i)));
    return s;
}

/** |H| in dB at bins 0 … n/2 of h zero-padded to n points. */
std::vector<double> magnitudesDb(std::vector<double> h, unsigned n)
{
    // Pads with zeros up to n points; a longer h would be cut off, so n must be at least its
    // length.
    h.resize(n);
    vQVL_FFT::Fwd_RtoC<double> fft(n);
    std::vector<double> re(n / 2), im(n / 2), db(n / 2 + 1);
    fft.execute(h.data(), re.data(), im.data());
    // The transform packs the purely real bin n/2 into im[0]. Both end bins are therefore taken
    // out by hand, and the loop below covers only the bins that have a real and an imaginary part.
    db[0] = std::abs(re[0]);
    db[n / 2] = std::abs(im[0]);
    for (unsigned k = 1; k < n / 2; ++k)
        db[k] = std::hypot(re[k], im[k]);
    // The tiny addend keeps the logarithm finite: a bin of exactly 0 becomes −6000 dB instead of
    // minus infinity.
    for (auto& v : db)
        v = 20.0 * std::log10(v + 1e-300);
    return db;
}

// Passes only if the call throws std::runtime_error with exactly this text. Other exception types
// are not caught here and go on to the test framework.
void expectRuntimeError(std::function<void()> const& call, std::string const& text)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// ------------------------------------------------------------------ design

struct DesignCase
{
    char const* name;
    bool doublePrecision;
    int32_t quality;
    int32_t phaseMode;
    double sourceRate;
    double destRate;
    uint32_t length;
    double beta; // NaN: not checked
    // Counted in output samples: the delay (L − 1)/2 divided by the down factor of the ratio.
    // Length 261 at 2x up gives 130, length 33 at 2x down gives 16/2 = 8, and length 3823 at
    // 160/147 gives 1911/147 = 13. Minimum phase reports 0.
    double latency;
};

constexpr double kUnchecked = std::numeric_limits<double>::quiet_NaN();

template <typename T>
void checkDesign(DesignCase const& c, QVLSRC<T> const& src)
{
    // A failed ASSERT leaves this function only, so the caller goes on with its next case.
    ASSERT_TRUE(src.mSetupSuccess);
    EXPECT_EQ(Access::kernelLength(src), c.length);
    if (!std::isnan(c.beta))
    {
        // The expected values carry five decimals, so the tolerance is half a unit in the last
        // one.
        EXPECT_NEAR(Access::beta(src), c.beta, 5e-6);
    }
    EXPECT_EQ(src.getLatency(), c.latency);
}

// Quality 8 keeps 10 kHz of pass band but never more than 0.93 of the lower
// Nyquist frequency, so its length stays finite at low rates.
TEST(SampleRateConverter, DesignsFollowTheQualityAndRates)
{
    // The limit on the pass band shows in the rows for quality 8. At 20 kHz the Nyquist frequency
    // is 10 kHz and 0.93 of it is 9.3 kHz, so the limit applies and the length is 289, as at the
    // lower rates. At 22.05 kHz it would be 10.25 kHz, so the 10 kHz band stands and the length
    // falls to 229.
    DesignCase const cases[] = {
        {"q0 2x", true, 0, 0, 44100, 88200, 261, 13.58766, 130},
        {"q0 2x float, rate floored", false, 0, 0, 44100.7, 88200, 261, 13.58766, 130},
        {"q8 16x", false, 8, 0, 44100, 705600, 385, 10.06126, 192},
        {"q8 2x at 96k", false, 8, 0, 96000, 192000, 33, kUnchecked, 16},
        {"q8 2x down at 96k", false, 8, 0, 192000, 96000, 33, kUnchecked, 8},
        {"q8 2x at 8k", false, 8, 0, 8000, 16000, 289, 10.06126, 144},
        {"q8 2x at 11.025k", false, 8, 0, 11025, 22050, 289, kUnchecked, 144},
        {"q8 2x at 16k", false, 8, 0, 16000, 32000, 289, kUnchecked, 144},
        {"q8 2x at 20k", false, 8, 0, 20000, 40000, 289, kUnchecked, 144},
        {"q8 2x at 22.05k", false, 8, 0, 22050, 44100, 229, kUnchecked, 114},
        {"q2", false, 2, 0, 44100, 88200, 481, 16.89366, 240},
        {"q9 is q2", false, 9, 0, 44100, 88200, 481, 16.89366, 240},
        {"q0 minimum phase", true, 0, 1, 44100, 88200, 285, 14.91006, 0},
        {"q8 44.1 to 48k", false, 8, 0, 44100, 48000, 3823, kUnchecked, 13},
        {"q8 48 to 44.1k", false, 8, 0, 48000, 44100, 3841, kUnchecked, 12},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the double form receives the phase mode, so a minimum-phase row must set
        // doublePrecision.
        if (c.doublePrecision)
            checkDesign(c, *makeSrc<double>(64, 1, c.quality, c.sourceRate, c.destRate, c.phaseMode));
        else
            checkDesign(c, *makeSrc<float>(64, 1, c.quality, c.sourceRate, c.destRate));
    }
}

TEST(SampleRateConverter, CustomDesignReplacesThePreset)
{
    QVLSRC<float> src;
    // The custom fields must be in place before setup, because a second setup is refused.
    src.useCustomDesign = true;
    src.customAttenuation = 100.0;
    // The edges are fractions of the lower Nyquist frequency: 20000/44100 of 22050 Hz is 10 kHz,
    // and 1.02 of it is 22491 Hz.
    src.customPassbandEdge = 20000.0 / 44100.0;
    src.customStopbandEdge = 1.02;
    uint32_t block = 64;
    // Asks for quality 0, yet the result must be the length and beta of the quality 8 row at 16x,
    // which shows that the custom fields win.
    src.setup(&block, 1, 0, 44100, 705600);
    // checkDesign reads only the length, beta and latency, so the zeros for quality and rates have
    // no influence.
    checkDesign({"custom", false, 0, 0, 0, 0, 385, 10.06126, 192}, src);
}

struct SizingCase
{
    char const* name;
    double sourceRate, destRate;
    bool sourceGiven;
    uint32_t length;
    uint32_t maxSource, maxDest;
};

TEST(SampleRateConverter, SizesTheOtherSideFromTheGivenLength)
{
    // In the fractional row, 480 outputs correspond to 480 · 44100/48000 = 441 inputs; the
    // expected source limit of 443 leaves two samples more than that.
    SizingCase const cases[] = {
        {"up, source given", 44100, 88200, true, 64, 64, 128},
        {"up, destination given", 44100, 88200, false, 128, 64, 128},
        {"down, source given", 88200, 44100, true, 128, 128, 64},
        {"down, destination given", 88200, 44100, false, 64, 128, 64},
        {"fractional up, destination given", 44100, 48000, false, 480, 443, 480},
        {"same rate", 48000, 48000, false, 100, 100, 100},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        QVLSRC<double> src;
        uint32_t length = c.length;
        // Exactly one of the two length pointers is given, and the converter works out the other
        // side from the rates. A result of 0 means success.
        ASSERT_EQ(src.setup(c.sourceGiven ? &length : nullptr, c.sourceGiven ? nullptr : &length, 1, 0, 0, c.sourceRate,
                            c.destRate),
                  0);
        EXPECT_EQ(src.maxSourceLength, c.maxSource);
        EXPECT_EQ(src.maxDestLength, c.maxDest);
    }
}

// ---------------------------------------------------------------- failures

TEST(SampleRateConverter, SetUpRefusals)
{
    struct RateCase
    {
        double sourceRate, destRate;
        char const* text;
    };
    // A comparison with NaN is false, so a range check that only asks whether the rate is too low
    // or too high would let it through. Both rates are tried with it.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    for (auto c : {RateCase {7999.9, 44100, "QVLSRC: source Sr is out of bounds"},
                   RateCase {nan, 44100, "QVLSRC: source Sr is out of bounds"},
                   RateCase {44100, 7999.9, "QVLSRC: dest Sr is out of bounds"},
                   RateCase {44100, nan, "QVLSRC: dest Sr is out of bounds"}})
    {
        SCOPED_TRACE(c.text);
        QVLSRC<float> src;
        uint32_t block = 64;
        expectRuntimeError([&] { src.setup(&block, 1, 8, c.sourceRate, c.destRate); }, c.text);
        EXPECT_FALSE(src.mSetupSuccess);
        // A refused set-up must not use up the object: the same converter then accepts 8000 Hz,
        // which also shows that the lower bound itself is allowed while 7999.9 is not.
        EXPECT_EQ(src.setup(&block, 1, 8, 8000, 16000), 0);
        EXPECT_TRUE(src.mSetupSuccess);
    }

    SCOPED_TRACE("both or neither length");
    uint32_t a = 64, b = 128;
    // The same answers are required of a pair of rates that needs a filter and of a pair that only
    // copies.
    for (auto rates : {std::pair {44100.0, 88200.0}, std::pair {48000.0, 48000.0}})
    {
        QVLSRC<double> src;
        // Giving both lengths, or neither, is reported by the return value 1, not by an exception.
        EXPECT_EQ(src.setup(&a, &b, 1, 0, 0, rates.first, rates.second), 1);
        EXPECT_EQ(src.setup(nullptr, nullptr, 1, 0, 0, rates.first, rates.second), 1);
        EXPECT_FALSE(src.mSetupSuccess);
        EXPECT_EQ(src.setup(&a, nullptr, 1, 0, 0, rates.first, rates.second), 0);
    }
}

// A second set-up with more channels must not leave a channel count the
// buffers were not made for.
TEST(SampleRateConverter, SecondSetUpIsRefusedAndChangesNothing)
{
    auto src = makeSrc<float>(64, 1, 8, 44100, 88200);
    uint32_t block = 64;
    // Channels, quality and rates all differ from the first set-up, so a partial change would show
    // in the checks that follow.
    expectRuntimeError([&] { src->setup(&block, 4, 0, 48000, 96000); }, "QVLSRC: can't call setup twice");
    EXPECT_EQ(src->numChannels, 1u);
    EXPECT_EQ(src->getLatency(), 24.0);

    Signal const in = noise(4, 64, 1);
    // Four channels are offered to a converter set up for one. It must go on as first set up and
    // return 64 · 2 = 128 outputs.
    QVLAudioBuffer<float> inBuf(4, 64), outBuf(4, 128);
    for (uint32_t c = 0; c < 4; ++c)
        std::copy(in[c].begin(), in[c].end(), inBuf.channels[c]);
    uint32_t produced = 0;
    src->processSrc(inBuf, 64, outBuf, &produced);
    EXPECT_EQ(produced, 128u);
}

TEST(SampleRateConverter, ProcessingRefusals)
{
    // Both buffers are much larger than the calls need, so the refusals below come from the
    // converter's own limits and not from the buffers.
    QVLAudioBuffer<float> in(1, 512), out(1, 8192);
    uint32_t produced = 7;

    SCOPED_TRACE("not set up");
    QVLSRC<float> empty;
    expectRuntimeError([&] { empty.processSrc(in, 1, out, &produced); }, "QVLSRC: mSetupSuccess != true");

    SCOPED_TRACE("block too long");
    auto up = makeSrc<float>(64, 1, 8, 44100, 88200);
    // One sample more than the 64 given at set-up.
    expectRuntimeError([&] { up->processSrc(in, 65, out, &produced); }, "QVLSRC: sourceLength is too big");

    SCOPED_TRACE("fractional at one rate");
    auto same = makeSrc<float>(64, 1, 8, 48000, 48000);
    Access::markFractional(*same);
    expectRuntimeError([&] { same->processSrc(in, 64, out, &produced); }, "QVLSRC: Fractional conversion but not up/down.");

    SCOPED_TRACE("down ring full");
    auto down = makeSrc<float>(64, 1, 8, 88200, 44100);
    auto& downRing = Access::ring(*down);
    // Leaves exactly 63 free places for a block of 64. The fill must be the same afterwards, so
    // the check has to come before anything is written.
    downRing.writeValue(0.0f, downRing.freeSpace() - 63);
    uint32_t const downFill = downRing.fill;
    expectRuntimeError([&] { down->processSrc(in, 64, out, &produced); }, "QVLSRC: processSrc(), mSourceCirc not enough free space");
    EXPECT_EQ(downRing.fill, downFill);

    SCOPED_TRACE("up output over capacity");
    auto& upRing = Access::ring(*up);
    // Two surplus inputs would bring this call to 66 · 2 = 132 outputs, past the 128 allowed for.
    // This error is raised only after the block has entered the ring, hence the expected fill of
    // 64 more.
    upRing.writeValue(0.0f, 2);
    uint32_t const upFill = upRing.fill;
    expectRuntimeError([&] { up->processSrc(in, 64, out, &produced); }, "QVLSRC: processSrc(), destLength too big");
    EXPECT_EQ(upRing.fill, upFill + 64);
}

// ------------------------------------------------------------ counts, alignment

struct CountCase
{
    char const* name;
    bool doublePrecision;
    int32_t quality;
    double sourceRate, destRate;
    std::vector<uint32_t> cuts;
    std::vector<uint32_t> counts;
};

TEST(SampleRateConverter, WholeRatiosGiveTheirOutputCountsFromTheFirstCall)
{
    // Inputs left over from one call count towards the next. For {1, 64, 63} at 2x down, 1 input
    // gives nothing, 65 give 32 with one left, and 64 give 32. For {15, 32, 1} at 16x down, 15
    // give nothing, 47 give 2 with 15 left, and 16 give 1.
    CountCase const cases[] = {
        {"up 2x", true, 0, 44100, 88200, {64, 64, 17}, {128, 128, 34}},
        {"up 16x", false, 8, 44100, 705600, {64, 1, 64}, {1024, 16, 1024}},
        {"down 2x", false, 8, 88200, 44100, {64, 64, 64}, {32, 32, 32}},
        {"down 2x, short first block", false, 8, 88200, 44100, {1, 64, 63}, {0, 32, 32}},
        {"down 16x, short first block", true, 0, 705600, 44100, {15, 32, 1}, {0, 2, 1}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t const longest = *std::max_element(c.cuts.begin(), c.cuts.end());
        // The initial value has type size_t, so the sum is formed in that type and not in int.
        Signal const in = noise(1, std::accumulate(c.cuts.begin(), c.cuts.end(), size_t {0}), 2);
        std::vector<uint32_t> counts;
        if (c.doublePrecision)
            stream(*makeSrc<double>(longest, 1, c.quality, c.sourceRate, c.destRate), in, c.cuts, &counts);
        else
            stream(*makeSrc<float>(longest, 1, c.quality, c.sourceRate, c.destRate), in, c.cuts, &counts);
        EXPECT_EQ(counts, c.counts);
    }
}

// The polyphase path keeps P/Q outputs per input on average; its counters
// restart every whole second, which must not disturb the stream.
TEST(SampleRateConverter, RationalRatiosKeepTheirAverageOutputRate)
{
    struct Case
    {
        double sourceRate, destRate;
        uint32_t block;
    };
    for (auto c : {Case {44100, 48000, 441}, Case {48000, 44100, 480}})
    {
        SCOPED_TRACE(c.sourceRate);
        auto src = makeSrc<float>(c.block, 1, 8, c.sourceRate, c.destRate);
        std::vector<uint32_t> counts;
        uint32_t const calls = 130; // past one second, where the counters wrap
        // Only the counts matter here, so a constant signal will do. One second is complete after
        // 100 calls at either rate.
        stream(*src, Signal(1, std::vector<float>(size_t {c.block} * calls, 0.25f)), {c.block}, &counts);
        // Comes to a whole number in both cases: 441 · 48000/44100 = 480 and 480 · 44100/48000 =
        // 441.
        double const perCall = c.block * c.destRate / c.sourceRate;
        double total = 0.0;
        for (uint32_t n = 0; n < calls; ++n)
        {
            EXPECT_LE(std::abs(counts[n] - perCall), 1.0) << "call " << n;
            total += counts[n];
            // A single call may be off by one output, but the running total must stay within two,
            // so small errors cannot add up from call to call.
            ASSERT_LE(std::abs(total - perCall * (n + 1)), 2.0) << "call " << n;
        }
    }
}

struct CutCase
{
    char const* name;
    bool doublePrecision;
    int32_t quality;
    double sourceRate, destRate;
    std::vector<uint32_t> cutsA, cutsB;
    float tolerance; // 0: bit for bit
};

TEST(SampleRateConverter, OutputDoesNotDependOnBlockCuts)
{
    CutCase const cases[] = {
        {"polyphase up", false, 8, 44100, 48000, {441}, {1, 37, 441, 129, 300}, 0.0f},
        {"polyphase down", false, 8, 48000, 44100, {480}, {480, 1, 2, 333, 57}, 0.0f},
        // 8000 then 7999 inputs end a call at 23999 outputs: the counters
        // must drop a whole second of both together.
        {"polyphase across a counter wrap", false, 8, 8000, 12000, {8000, 7999, 100}, {100}, 0.0f},
        {"up 2x double", true, 0, 44100, 88200, {512}, {1, 511, 300, 3, 100}, 1e-6f},
        {"up 16x", false, 8, 44100, 705600, {64}, {1, 63, 17, 64}, 1e-6f},
        {"down 2x", false, 8, 88200, 44100, {64}, {1, 63, 17, 64, 2}, 2e-6f},
        {"down 16x", true, 0, 705600, 44100, {1024}, {16, 1000, 7, 1024}, 2e-6f},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both converters are set up with the longest block of either list, so the cuts are the
        // only difference between the two runs.
        uint32_t longest = std::max(*std::max_element(c.cutsA.begin(), c.cutsA.end()),
                                    *std::max_element(c.cutsB.begin(), c.cutsB.end()));
        // Gives at least four of the longest blocks. The case with the counter wrap gets 4 · 8000
        // = 32000 inputs, four seconds at its source rate.
        Signal const in = noise(2, std::max<size_t>(24000, 4 * longest), 3);
        Signal a, b;
        if (c.doublePrecision)
        {
            a = stream(*makeSrc<double>(longest, 2, c.quality, c.sourceRate, c.destRate), in, c.cutsA);
            b = stream(*makeSrc<double>(longest, 2, c.quality, c.sourceRate, c.destRate), in, c.cutsB);
        }
        else
        {
            a = stream(*makeSrc<float>(longest, 2, c.quality, c.sourceRate, c.destRate), in, c.cutsA);
            b = stream(*makeSrc<float>(longest, 2, c.quality, c.sourceRate, c.destRate), in, c.cutsB);
        }
        // The two runs may end with different output counts, so only their common beginning is
        // compared. The check below keeps a nearly empty comparison from passing: 24000 inputs at
        // 2x must leave more than 43200 outputs.
        size_t const common = std::min(a[0].size(), b[0].size());
        ASSERT_GT(common, in[0].size() * c.destRate / c.sourceRate * 0.9);
        for (uint32_t ch = 0; ch < 2; ++ch)
        {
            a[ch].resize(common);
            b[ch].resize(common);
            // The polyphase rows demand equal samples; the rows for whole ratios allow a small
            // difference.
            if (c.tolerance == 0.0f)
            {
                EXPECT_EQ(a[ch], b[ch]) << "channel " << ch;
                continue;
            }
            for (size_t i = 0; i < common; ++i)
                ASSERT_NEAR(a[ch][i], b[ch][i], c.tolerance) << "channel " << ch << " output " << i;
        }
    }
}

// Up: output j is the stuffed stream filtered at place j + L − 1, so an input
// impulse shows the filter from output R on. Down: output k is the filtered
// input at (k + 1)·R, so an impulse at input (k + 1)·R − (L − 1)/2 peaks at k.
TEST(SampleRateConverter, StreamsAlignAsTheFilterDelaySays)
{
    auto up = makeSrc<float>(64, 1, 8, 44100, 705600);
    Signal impulse(1, std::vector<float>(128, 0.0f));
    impulse[0][0] = 1.0f;
    std::vector<float> const y = stream(*up, impulse, {64})[0];
    auto const peak = std::max_element(y.begin(), y.end()) - y.begin();
    // R is 16, where the response begins, and the filter of length 385 has its centre 192 outputs
    // later.
    EXPECT_EQ(peak, 16 + 192);

    auto down = makeSrc<float>(1024, 1, 8, 705600, 44100);
    impulse[0].assign(2048, 0.0f);
    // This is input 21 · 16 − 192 = 144. With the filter delay of 192 the peak falls at input time
    // 336, which is output 20.
    impulse[0][(20 + 1) * 16 - 192] = 1.0f;
    std::vector<float> const z = stream(*down, impulse, {1024})[0];
    EXPECT_EQ(std::max_element(z.begin(), z.end()) - z.begin(), 20);
}

// Every output reads held samples only (the down path's last product takes
// the place just past them as zero), so audio from before a reset leaves no trace.
TEST(SampleRateConverter, ResetLeavesNoTraceOfEarlierAudio)
{
    struct Case
    {
        char const* name;
        double sourceRate, destRate;
    };
    for (auto c : {Case {"up", 44100, 88200}, Case {"down", 88200, 44100}, Case {"polyphase", 48000, 44100}})
    {
        SCOPED_TRACE(c.name);
        auto used = makeSrc<float>(64, 2, 8, c.sourceRate, c.destRate);
        auto fresh = makeSrc<float>(64, 2, 8, c.sourceRate, c.destRate);
        // Uneven cuts and 3000 samples of other noise leave the converter in mid-stream before the
        // reset.
        stream(*used, noise(2, 3000, 7), {64, 13});
        used->reset(0.0f);
        Signal const in = noise(2, 2000, 8);
        // Comparing the whole signals covers their lengths as well, so the output counts must
        // start afresh along with the audio.
        EXPECT_EQ(stream(*used, in, {64}), stream(*fresh, in, {64}));
    }
}

TEST(SampleRateConverter, EqualRatesCopy)
{
    auto src = makeSrc<float>(64, 2, 8, 48000, 48000);
    EXPECT_EQ(src->getLatency(), 0.0);
    Signal const in = noise(2, 200, 4);
    std::vector<uint32_t> counts;
    EXPECT_EQ(stream(*src, in, {64, 7}, &counts), in);
    EXPECT_EQ(counts, (std::vector<uint32_t> {64, 7, 64, 7, 58}));

    QVLAudioBuffer<float> buffer(2, 64);
    std::copy_n(in[0].begin(), 64, buffer.channels[0]);
    uint32_t produced = 0;
    // Input and output are the same buffer, so copying must also work in place.
    src->processSrc(buffer, 64, buffer, &produced);
    EXPECT_EQ(produced, 64u);
    EXPECT_TRUE(std::equal(in[0].begin(), in[0].begin() + 64, buffer.channels[0]));
}

template <typename T>
void checkSingleChannelReachesEveryChannel()
{
    for (auto rates : {std::pair {44100.0, 88200.0}, std::pair {88200.0, 44100.0}, std::pair {44100.0, 48000.0}})
    {
        SCOPED_TRACE(rates.second);
        Signal const mono = noise(1, 1000, 5);
        auto stereo = makeSrc<T>(100, 2, 8, rates.first, rates.second);
        // The input buffer has one channel although the converter was set up for two.
        QVLAudioBuffer<float> in(1, 100), out(2, stereo->maxDestLength);
        Signal got(2);
        for (size_t pos = 0; pos < 1000; pos += 100)
        {
            std::copy_n(mono[0].begin() + static_cast<long>(pos), 100, in.channels[0]);
            uint32_t produced = 0;
            stereo->processSrc(in, 100, out, &produced);
            for (uint32_t c = 0; c < 2; ++c)
                got[c].insert(got[c].end(), out.channels[c], out.channels[c] + produced);
        }
        // The reference is a converter with a single channel and the same design. Both output
        // channels must equal it exactly.
        std::vector<float> const expected = stream(*makeSrc<T>(100, 1, 8, rates.first, rates.second), mono, {100})[0];
        EXPECT_EQ(got[0], expected);
        EXPECT_EQ(got[1], expected);
    }
}

TEST(SampleRateConverter, SingleChannelInputReachesEveryChannel)
{
    {
        SCOPED_TRACE("double");
        checkSingleChannelReachesEveryChannel<double>();
    }
    {
        SCOPED_TRACE("float");
        checkSingleChannelReachesEveryChannel<float>();
    }
}

// ------------------------------------------------------------ measured filters

struct StopBandCase
{
    char const* name;
    bool doublePrecision;
    int32_t quality;
    double baseRate;
    uint32_t factor;
    double attenuation;
    // A fraction of the base rate's Nyquist frequency. For quality 0 it works out at 20000 ·
    // 0.9771 = 19542 Hz, for quality 8 at 10 kHz.
    double passbandEdge;
};

/** The up-converter's impulse response is its filter: measure stop band and pass-band ripple from it. */
TEST(SampleRateConverter, UpConversionMeetsItsStopBandAndRipple)
{
    StopBandCase const cases[] = {
        {"q0 2x double", true, 0, 44100, 2, 132, 40000.0 / 44100.0 * 0.9771},
        {"q8 16x float", false, 8, 44100, 16, 100, 20000.0 / 44100.0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        Signal impulse(1, std::vector<float>(1024, 0.0f));
        impulse[0][0] = 1.0f;
        std::vector<float> y = c.doublePrecision
                                   ? stream(*makeSrc<double>(64, 1, c.quality, c.baseRate, c.baseRate * c.factor), impulse, {64})[0]
                                   : stream(*makeSrc<float>(64, 1, c.quality, c.baseRate, c.baseRate * c.factor), impulse, {64})[0];
        // The response starts at output R, so the first R outputs are dropped. Dividing by R
        // removes the gain of the up-conversion and puts the pass band at 0 dB, the level against
        // which both limits are measured.
        std::vector<double> h(y.begin() + c.factor, y.end());
        for (auto& v : h)
            v /= c.factor;

        // 65536 points give bins about 1.35 Hz apart at 2x and 10.8 Hz at 16x. The longer response
        // has 1024 · 16 outputs less the first 16, so it fits.
        constexpr unsigned n = 1u << 16;
        std::vector<double> const db = magnitudesDb(h, n);
        double const nyquist = c.baseRate / 2.0;
        double const binHz = c.baseRate * c.factor / n;
        double worstStop = -400.0, ripple = 0.0;
        for (unsigned k = 0; k <= n / 2; ++k)
        {
            // The stop band starts at 1.02 · 22050 = 22491 Hz. Bins between the pass-band edge and
            // this point belong to neither measurement.
            if (k * binHz >= 1.02 * nyquist)
                worstStop = std::max(worstStop, db[k]);
            if (k * binHz <= c.passbandEdge * nyquist)
                ripple = std::max(ripple, std::abs(db[k]));
        }
        // Two decibels are allowed for, so the limits are −130 and −98 dB.
        EXPECT_LE(worstStop, -(c.attenuation - 2.0));
        EXPECT_LT(ripple, 0.001);
    }
}

/** Sines above 1.02 × the lower Nyquist frequency must fold back at least A − 2 dB down. */
TEST(SampleRateConverter, DownConversionRejectsAliases)
{
    struct Case
    {
        char const* name;
        bool doublePrecision;
        int32_t quality;
        double sourceRate, destRate;
        double attenuation;
        std::vector<double> frequencies;
    };
    // 22600 Hz lies just above the 22491 Hz where the stop band begins and would fold to 44100 −
    // 22600 = 21500 Hz. In the polyphase case the sines must also stay below 24 kHz, the Nyquist
    // frequency of the source.
    Case const cases[] = {
        {"q0 2x double", true, 0, 88200, 44100, 132, {22600, 40000}},
        {"q8 16x", false, 8, 705600, 44100, 100, {22600, 100000, 330000}},
        {"q8 48 to 44.1k polyphase", false, 8, 48000, 44100, 100, {22600, 23500}},
    };
    for (auto const& c : cases)
    {
        for (double f : c.frequencies)
        {
            SCOPED_TRACE(testing::Message() << c.name << " at " << f << " Hz");
            constexpr uint32_t block = 1024;
            Signal const in = sine(f, c.sourceRate, 24 * block);
            std::vector<float> const y = c.doublePrecision
                                             ? stream(*makeSrc<double>(block, 1, c.quality, c.sourceRate, c.destRate), in, {block})[0]
                                             : stream(*makeSrc<float>(block, 1, c.quality, c.sourceRate, c.destRate), in, {block})[0];
            EXPECT_LE(measures::sineLevelDb(y, y.size() / 2), -(c.attenuation - 2.0));
        }
    }
}

TEST(SampleRateConverter, MinimumPhaseHasNoDelayToReport)
{
    auto src = makeSrc<double>(256, 1, 0, 44100, 88200, 1);
    EXPECT_EQ(src->getLatency(), 0.0);
    Signal impulse(1, std::vector<float>(512, 0.0f));
    impulse[0][0] = 1.0f;
    std::vector<float> const y = stream(*src, impulse, {256})[0];
    // The linear-phase design peaks at output 2 + 130.
    EXPECT_LT(std::max_element(y.begin(), y.end()) - y.begin(), 2 + 20);
    // The sum of the impulse response is the gain at 0 Hz, which must be 2 when the rate doubles.
    // The 1024 outputs have room for the whole response of 285 taps.
    double sum = 0.0;
    for (float v : y)
        sum += v;
    EXPECT_NEAR(sum, 2.0, 1e-6);
}

// -------------------------------------------------------------- silence skip

struct SilenceCase
{
    char const* name;
    double sourceRate, destRate;
};

// Zeros come out unfiltered only once every held sample is zero, so the
// filter's tail is never cut short; the first non-zero sample restarts it.
TEST(SampleRateConverter, SilenceSkipWaitsUntilTheRingHoldsOnlyZeros)
{
    for (auto c : {SilenceCase {"up", 44100, 88200}, SilenceCase {"down", 88200, 44100}})
    {
        SCOPED_TRACE(c.name);
        constexpr uint32_t block = 16;
        auto skipping = makeSrc<float>(block, 1, 8, c.sourceRate, c.destRate);
        auto reference = makeSrc<float>(block, 1, 8, c.sourceRate, c.destRate);
        skipping->reset(0.0f);
        skipping->skipSilence = true;
        skipping->silent = false;
        // Treats everything the ring holds after the reset as zeros, so the run of zeros begins at
        // its fill.
        skipping->zeroRun = Access::ring(*skipping).fill;

        Signal in = noise(1, block * 40, 6);
        // Block 0 is noise, blocks 1 to 38 are zero, and block 39 has a single non-zero sample at
        // its second place.
        std::fill(in[0].begin() + block, in[0].end(), 0.0f);
        in[0][block * 39 + 1] = 0.25f;

        QVLAudioBuffer<float> inBuf(1, block), outA(1, skipping->maxDestLength), outB(1, reference->maxDestLength);
        uint32_t firstSilentCall = 0;
        bool tailBeforeSilence = false;
        for (uint32_t call = 0; call < 40; ++call)
        {
            SCOPED_TRACE(call);
            // Read before processing, because the call itself consumes samples from the ring.
            uint32_t const fillAfterWrite = Access::ring(*reference).fill + block;
            std::copy_n(in[0].begin() + call * block, block, inBuf.channels[0]);
            uint32_t producedA = 0, producedB = 0;
            skipping->processSrc(inBuf, block, outA, &producedA);
            reference->processSrc(inBuf, block, outB, &producedB);
            ASSERT_EQ(producedA, producedB);

            bool const zeroBlock = call >= 1 && call <= 38;
            // By this call, call · block zeros have followed the noise. The converter may turn
            // silent only when they cover all that the ring holds once the block is written, and
            // must do so at that very call.
            EXPECT_EQ(skipping->silent, zeroBlock && call * block >= fillAfterWrite);
            std::vector<float> const a(outA.channels[0], outA.channels[0] + producedA);
            std::vector<float> const b(outB.channels[0], outB.channels[0] + producedB);
            // Skipping may save work but must not change a sample: the converter that always
            // filters gives the same values.
            EXPECT_EQ(a, b);
            bool const sounding = std::any_of(b.begin(), b.end(), [](float v) { return v != 0.0f; });
            // 0 can stand for not yet silent, because call 0 carries noise.
            if (skipping->silent && firstSilentCall == 0)
                firstSilentCall = call;
            // Records that the filter's tail was heard during zero input; without it the test
            // would not show that the tail is kept.
            if (zeroBlock && firstSilentCall == 0)
                tailBeforeSilence = tailBeforeSilence || sounding;
            if (call == 39)
            {
                // The lone sample must be heard in the same call in which it arrives, so leaving
                // silence may not cost a block.
                EXPECT_TRUE(sounding);
            }
        }
        EXPECT_GT(firstSilentCall, 1u);
        EXPECT_TRUE(tailBeforeSilence);
    }
}

// ----------------------------------------------------------------- real time

TEST(SampleRateConverter, ProcessingAndResetAllocateNothing)
{
    struct Case
    {
        char const* name;
        double sourceRate, destRate;
    };
    for (auto c : {Case {"up", 44100, 88200}, Case {"down", 88200, 44100}, Case {"polyphase", 44100, 48000},
                   Case {"same rate", 48000, 48000}})
    {
        SCOPED_TRACE(c.name);
        auto single = makeSrc<float>(256, 2, 8, c.sourceRate, c.destRate);
        auto wide = makeSrc<double>(256, 2, 0, c.sourceRate, c.destRate);
        // One output buffer serves both converters, so it takes the larger of their limits.
        QVLAudioBuffer<float> in(2, 256), out(2, std::max(single->maxDestLength, wide->maxDestLength));
        uint32_t produced = 0;

        // Must come after the converters, the buffers and the trace message, whose own allocations
        // would otherwise be counted.
        AllocationCounter::Scope scope;
        // A full block, a single sample and a partial block, so the uneven cuts are counted as
        // well.
        for (uint32_t n : {256u, 1u, 100u})
        {
            single->processSrc(in, n, out, &produced);
            wide->processSrc(in, n, out, &produced);
        }
        single->reset(0.5f);
        wide->reset(0.5f);
        // The first call after a reset is counted too, so nothing may be put off until then.
        single->processSrc(in, 256, out, &produced);
        wide->processSrc(in, 256, out, &produced);
        EXPECT_EQ(scope.allocations(), 0);
    }
}

} // namespace

} // namespace sample_rate_converter_test
