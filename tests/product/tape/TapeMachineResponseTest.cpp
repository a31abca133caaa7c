// The machine equaliser of both tape kernels: the response handed to it is the
// mode's response mapped from its 96 kHz design grid onto the equaliser's
// points (linear in frequency below the first point, in log frequency above),
// scaled by mix and amount (steeper above 100 %) and, in the two-track and
// cassette kernel only, smoothed along frequency; it is taken up again from
// the mode's response whenever amount, mix or mode change, and not on a bias
// change. A small signal through the whole kernel then shows that response
// as the kernel's magnitude response.

#include "product/tape/AnalogTapeI.h"
#include "product/tape/AnalogTapeII.h"
#include "product/tables/ChainTables.h"
#include "tests/product/tape/TapeKernelFixture.h"
#include "tests/support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tape_machine_response_test {

namespace
{

using QVL0047AnalogTape::AnalogTapeI;
using QVL0047AnalogTape::AnalogTapeII;
using tapetest::runBlock;
using tapetest::SharedBlocks;
using tapetest::silence;
using Setting = tapetest::KernelCase;

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

/**
    The mode's response on the equaliser's n points (point i at i · rate / (2n)),
    interpolated between the design grid's points (j · 48000 / 8191 Hz):
    linearly in frequency between its first two points, in log2 frequency above.
*/
std::vector<double> mappedResponse(int mode, size_t n, double rate)
{
    auto const& source = *tapeModeStages().at(static_cast<size_t>(mode)).responseDb;
    auto const sourceHz = [](size_t j) { return static_cast<double>(j) * 48000.0 / 8191.0; };
    std::vector<double> out(n);
    size_t p = 0;
    for (size_t i = 0; i < n; ++i)
    {
        double const hz = static_cast<double>(i) * (rate / 2.0) / static_cast<double>(n - 1);
        while (sourceHz(p) < hz)
            ++p;
        double t = 0.0;
        if (p == 1)
            t = hz / sourceHz(1);
        else if (p >= 2)
            t = (std::log2(hz) - std::log2(sourceHz(p - 1))) /
                (std::log2(sourceHz(p)) - std::log2(sourceHz(p - 1)));
        out[i] = p == 0 ? source[0] : source[p - 1] + t * (source[p] - source[p - 1]);
    }
    return out;
}

/** The amount as the response reads it: 1.70346… · a − 0.70346… above 100 %. */
double responseAmount(double a)
{
    return a > 1.0 ? 1.7034609349399998 * a - 0.7034609349399998 : a;
}

/** Kernel I: mapped, scaled by mix and amount, then a one-pole pass along frequency (10 % of the lower neighbour). */
std::vector<double> expectedResponseI(int mode, size_t n, float amount, float mix)
{
    std::vector<double> r(n, 0.0);
    if (amount * mix <= 0.0f)
        return r;
    r = mappedResponse(mode, n, kRate);
    for (double& v : r)
        v *= static_cast<double>(mix) * responseAmount(amount);
    for (size_t k = 1; k < n; ++k)
        r[k] = r[k] + 0.09999999999999998 * (r[k - 1] - r[k]);
    return r;
}

/** Kernel II: mapped and scaled, not smoothed. */
std::vector<double> expectedResponseII(int mode, size_t n, float amount, float mix)
{
    std::vector<double> r = mappedResponse(mode, n, kRate);
    for (double& v : r)
        v *= static_cast<double>(mix) * responseAmount(amount);
    return r;
}

template <typename Response>
void expectResponse(Response const& response, std::vector<double> const& expected, const char* what)
{
    ASSERT_EQ(response.size(), expected.size());
    tapetest::WorstDeviation deviation;
    for (size_t k = 0; k < expected.size(); ++k)
        deviation.note(response[k], expected[k], k);
    // Positions in log2 frequency differ by rounding only (about 1e-12 of a
    // point near the top), a change of a scale or of the smoothing moves the
    // response by far more than 1e-9 dB.
    EXPECT_LT(deviation.worst, 1e-9) << what << ": worst at point " << deviation.worstAt;
}

/** A kernel that has taken a setting over, with the buffer it runs on. */
template <typename Kernel>
struct Started
{
    explicit Started(Setting const& s) : blocks(kBlock, kRate, 1), kernel(blocks.config, false), buffer(1, kBlock)
    {
        tapetest::start(kernel, blocks, buffer, s);
    }

    /** Sets a parameter record and runs a silent block, in which the kernel takes it up. */
    void change(int key, float value)
    {
        kernel.setParameter(key, value);
        silence(buffer, kBlock);
        runBlock(kernel, blocks, buffer, kBlock);
    }

    SharedBlocks blocks;
    Kernel kernel;
    QVLAudioBuffer<double> buffer;
};

/** What the kernel of the setting's mode should hand its equaliser. */
std::vector<double> expectedResponse(int mode, size_t n, float amount, float mix)
{
    return mode >= 7 ? expectedResponseII(mode, n, amount, mix) : expectedResponseI(mode, n, amount, mix);
}

template <typename Kernel>
void checkHandedResponse(Setting const& s)
{
    Started<Kernel> run(s);
    auto const& response = run.kernel.mResponse;
    size_t const n = response.size();
    expectResponse(response, expectedResponse(s.mode, n, s.amount, s.mix), "take-over");

    // A new amount and mix on a running kernel: taken up afresh, not smoothed twice.
    run.kernel.setParameter(0, 1.25f);
    run.change(4, 0.8f);
    expectResponse(response, expectedResponse(s.mode, n, 1.25f, 0.8f), "amount and mix");

    // A bias change leaves the response alone.
    std::vector<double> const before(response.data(), response.data() + n);
    run.change(3, 0.6f);
    expectResponse(response, before, "bias");

    run.change(0, 0.0f);
    expectResponse(response, expectedResponse(s.mode, n, 0.0f, 0.8f), "amount 0");
}

class MachineResponse : public ::testing::TestWithParam<Setting>
{
};

TEST_P(MachineResponse, IsTheMappedAndScaledModeResponseAndFollowsChanges)
{
    Setting const s = GetParam();
    if (s.mode >= 7)
        checkHandedResponse<AnalogTapeII>(s);
    else
        checkHandedResponse<AnalogTapeI>(s);
}

INSTANTIATE_TEST_SUITE_P(Modes, MachineResponse,
                         ::testing::Values(Setting{"TwoTrackHiHalf", 0, 0.5f, 1.0f},
                                           Setting{"CassetteLoFullDrive", 3, 2.0f, 0.7f},
                                           Setting{"ToyOverdrive", 6, 1.5f, 1.0f},
                                           Setting{"EightTrackLoHalf", 7, 0.5f, 1.0f},
                                           Setting{"EightTrackMedFullDrive", 8, 2.0f, 0.6f},
                                           Setting{"EightTrackHiFull", 9, 1.0f, 1.0f}),
                         tapetest::caseName);

/**
    The kernel's impulse response at −80 dBFS, where both kernels are linear
    (the curves are flat around their centre): the machine equaliser, a
    constant gain and low cuts far below the band looked at. Returns the
    magnitude in dB at the equaliser's points k, relative to the kernel's
    gain at the same level without an equaliser response.
*/
template <typename Kernel>
std::vector<double> measuredResponseDb(Setting const& s, std::vector<size_t> const& points, bool flat)
{
    Started<Kernel> run(s);
    auto& [blocks, kernel, buffer] = run;
    if (flat)
        tapetest::flattenEqualiser(kernel);
    tapetest::runSilence(kernel, blocks, buffer, 100);
    constexpr double level = 1e-4;
    std::vector<double> h;
    for (int b = 0; b < 64; ++b)
    {
        silence(buffer, kBlock);
        if (b == 0)
            buffer.channels[0][0] = level;
        runBlock(kernel, blocks, buffer, kBlock);
        h.insert(h.end(), buffer.channels[0], buffer.channels[0] + kBlock);
    }
    double const pointHz = kRate / (2.0 * static_cast<double>(kernel.mResponse.size()));
    std::vector<double> db;
    for (size_t k : points)
    {
        double const magnitude = measures::amplitudeAt(h, 0, h.size(), k * pointHz, kRate) * h.size() / 2.0;
        db.push_back(measures::toDb(magnitude / level));
    }
    return db;
}

class MachineResponseHeard : public ::testing::TestWithParam<Setting>
{
};

TEST_P(MachineResponseHeard, TheKernelsSmallSignalResponseIsTheHandedResponse)
{
    Setting const s = GetParam();
    bool const eightTrack = s.mode >= 7;
    std::vector<size_t> points;
    for (size_t k = 34; k < 2800; k += 37) // 200 Hz … 16.4 kHz
        points.push_back(k);
    auto const measure = [&](bool flat) {
        return eightTrack ? measuredResponseDb<AnalogTapeII>(s, points, flat)
                          : measuredResponseDb<AnalogTapeI>(s, points, flat);
    };
    std::vector<double> const withResponse = measure(false);
    std::vector<double> const withoutResponse = measure(true);
    std::vector<double> const expected = expectedResponse(s.mode, 4096, s.amount, s.mix);
    for (size_t i = 0; i < points.size(); ++i)
        // The equaliser realises the response with a windowed 8192-tap kernel
        // in single precision: a few thousandths of a dB off where the
        // response is smooth; a wrong scale or a missing hand-over is tenths.
        EXPECT_NEAR(withResponse[i] - withoutResponse[i], expected[points[i]], 0.02)
            << "at " << points[i] * kRate / 8192.0 << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Modes, MachineResponseHeard,
                         ::testing::Values(Setting{"TwoTrackHi", 0, 1.0f, 1.0f},
                                           Setting{"CassetteHiOverdrive", 2, 1.5f, 0.8f},
                                           Setting{"EightTrackLo", 7, 1.0f, 1.0f},
                                           Setting{"EightTrackHiFullDrive", 9, 2.0f, 0.7f}),
                         tapetest::caseName);

} // namespace

} // namespace tape_machine_response_test
