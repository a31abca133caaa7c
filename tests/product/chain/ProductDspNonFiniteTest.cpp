// A NaN or an infinity from the host, through the DSP host with the product
// engine: the output stays finite and, once the chain has forgotten the
// sample, equals a render that never had it. A non-finite output of the
// engine restarts it on the audio thread without building anything there.

#include "tests/product/chain/EngineTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include "dsp/fir/QVLFIRDesignQueue.h"
#include "engine/host/QVLPublicDSP.h"
#include "product/chain/QVL0047EngineFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace product_dsp_non_finite_test {

namespace P = QVL0047ParameterIndex;

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr size_t kFaultAt = 20 * kBlock + 100;
/** Well beyond every memory of the chain: compressor release, tape dynamics, filters and fades. */
constexpr double kMemorySeconds = 2.0;
constexpr double kRenderSeconds = 3.0;

/** A sine through every stage, HQ off or on; sample kFaultAt of channel 0 replaced when a replacement is given. */
EngineSignal render(bool hq, std::optional<float> replacement)
{
    QVLPublicDSP host(engineConfig(kRate, 2, 2, kBlock), hq, qvl0047EngineFactory());
    host.reset();
    for (auto [index, value] : {std::pair{P::drive, 30.0f}, {P::optoAmount, 80.0f}, {P::tubeNoise, 20.0f},
                                {P::tapeNoise, 20.0f}, {P::filterTilt, 2.0f}, {P::emphasisTilt, 3.0f}})
        host.setParameter(index, value, false);
    auto input = engineSine(2, static_cast<size_t>(kRenderSeconds * kRate), kRate, 441.0, 0.5f);
    if (replacement)
        input.data[0][kFaultAt] = *replacement;
    return runHost(host, input, 2, kBlock);
}

class ProductDspNonFiniteInput : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(ProductDspNonFiniteInput, LeavesTheOutputFiniteAndIsForgotten)
{
    bool const hq = GetParam();
    auto const clean = render(hq, std::nullopt);
    size_t const forgotten = kFaultAt + static_cast<size_t>(kMemorySeconds * kRate);
    float const infinity = std::numeric_limits<float>::infinity();
    for (float value : {std::numeric_limits<float>::quiet_NaN(), infinity, -infinity})
    {
        SCOPED_TRACE(testing::Message() << value);
        auto const faulted = render(hq, value);
        for (uint32_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < faulted.length(); ++i)
                ASSERT_TRUE(std::isfinite(faulted.data[c][i])) << "channel " << c << " sample " << i;
            for (size_t i = forgotten; i < faulted.length(); ++i)
                ASSERT_NEAR(faulted.data[c][i], clean.data[c][i], 1e-6f) << "channel " << c << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HostRateAndHq, ProductDspNonFiniteInput, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Hq" : "HostRate"; });

namespace
{

/** The product engine, whose next block puts out a NaN when asked (audio thread). */
class PoisonableEngine : public QVL0047DSP
{
public:
    PoisonableEngine(HostConfig const& config, uint32_t factor, bool& poison)
        : QVL0047DSP(config, factor), mPoison(poison)
    {
    }

    void process(QVLAudioBuffer<float> const* input, QVLAudioBuffer<float>* output, QVLAudioBuffer<float> const* aux,
                 uint32_t n, bool auxFlag) noexcept override
    {
        QVL0047DSP::process(input, output, aux, n, auxFlag);
        if (std::exchange(mPoison, false))
            output->channels[0][n / 2] = std::numeric_limits<float>::quiet_NaN();
    }

private:
    bool& mPoison;
};

/**
    A job ahead of every stage's on the process's design queue that holds the
    design thread while closed, so that what a stage asks of that thread
    waits for as long as a test needs.
*/
class DesignThreadGate : public QVLFIRDesignQueue::Job
{
public:
    DesignThreadGate() { QVLFIRDesignQueue::process().addJob(*this); }
    ~DesignThreadGate() override
    {
        open();
        QVLFIRDesignQueue::process().removeJob(*this);
    }

    /** Returns once the design thread is held here, ahead of every other job; false after 20 s. */
    bool close()
    {
        std::unique_lock<std::mutex> lock(mLock);
        mClosed = true;
        mHeld = false;
        QVLFIRDesignQueue::process().wake();
        return mChanged.wait_for(lock, std::chrono::seconds(20), [this] { return mHeld; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mClosed = false;
        }
        mChanged.notify_all();
    }
    void runJob() noexcept override
    {
        std::unique_lock<std::mutex> lock(mLock);
        mHeld = mClosed;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mClosed; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mClosed = false;
    bool mHeld = false;
};

/** The DSP host with poisonable product engines, behind a gate that it outlives by none of its blocks. */
struct GatedHost
{
    GatedHost()
        : host(engineConfig(kRate, 2, 2, kBlock), false,
               [this](QVLAbstractDSP::HostConfig const& config, uint32_t factor) {
                   return std::make_shared<PoisonableEngine>(config, factor, poison);
               })
    {
    }
    // The gate opens before the host goes, so its design thread can stop.
    ~GatedHost() { gate.open(); }

    QVL0047AnalogTape::Tape const& tape() const { return static_cast<QVL0047DSP&>(host.activeEngine()).mTape; }

    DesignThreadGate gate;
    bool poison = false;
    QVLPublicDSP host;
};

bool allFinite(EngineSignal const& s)
{
    for (auto const& channel : s.data)
        for (float x : channel)
            if (!std::isfinite(x))
                return false;
    return true;
}

} // namespace

// "Tape Mode" choice 7 runs mode 9 on the eight-track machine, which an
// instance builds only when a mode asks for it, on the design thread. A
// fault while the switch waits for it must not build it on the audio thread.
TEST(ProductDspNonFiniteOutput, RestartsWithoutBuildingTheMachineASwitchWaitsFor)
{
    constexpr uint32_t kEightTrackMode = 9;
    GatedHost rig;
    rig.host.reset();
    auto input = engineSine(2, kBlock, kRate, 441.0, 0.5f);
    auto output = EngineSignal(2, kBlock);
    auto in = input.view();
    auto out = output.view();
    auto block = [&] { rig.host.process(in, out, kBlock, false); };
    for (int b = 0; b < 20; ++b)
        block();

    ASSERT_TRUE(rig.gate.close());
    rig.host.setParameter(P::tapeMode, 7.0f, false);
    block();
    ASSERT_NE(rig.tape().soundingMode(), kEightTrackMode) << "the machine came before the fault";
    rig.poison = true;
    {
        AllocationCounter::Scope scope;
        block();
        EXPECT_EQ(scope.allocations(), 0);
        EXPECT_EQ(scope.deallocations(), 0);
    }
    EXPECT_TRUE(allFinite(output));
    EXPECT_NE(rig.tape().soundingMode(), kEightTrackMode);

    // The switch completes once the design thread has built the machine.
    rig.gate.open();
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((rig.tape().soundingMode() != kEightTrackMode || rig.tape().isSwitchingMode())
           && std::chrono::steady_clock::now() < deadline)
    {
        block();
        ASSERT_TRUE(allFinite(output));
    }
    ASSERT_EQ(rig.tape().soundingMode(), kEightTrackMode);
    ASSERT_FALSE(rig.tape().isSwitchingMode());
    for (int b = 0; b < 20; ++b)
        block();
    EXPECT_TRUE(allFinite(output));
    float peak = 0.0f;
    for (float x : output.data[0])
        peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.05f);
}

} // namespace product_dsp_non_finite_test
