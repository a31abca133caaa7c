#include "tests/support/AllocationCounter.h"
#include "engine/handover/MeterMessaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace meter_transport_test {

namespace
{

using SharedMeterTypes::DataArray;
using SharedMeterTypes::QVLAudioBufferMeter;

constexpr std::uint32_t numIds = 12;
constexpr std::uint32_t numChannels = 2;
constexpr std::uint32_t blockSize = 16;
constexpr std::uint32_t calibrationId = 8;

struct Delivery
{
    std::uint32_t id;
    int consumer;
    float value;
    std::uint32_t length;
};

/**
    A transport with recording consumers. Every post carries a running number
    (1, 2, ...) in its first sample or value; consumers record which number
    they got. Consumers are numbered in registration order.
*/
class MeterTransport : public testing::Test
{
protected:
    std::function<void(MeterData const&)> recorder(std::uint32_t id)
    {
        int const consumer = registrations++;
        return [this, id, consumer](MeterData const& data) {
            if (throwOnValue == nextValueSeenBy(data) && consumer == throwingConsumer)
            {
                throwOnValue = -1;
                throw std::runtime_error("consumer failed");
            }
            if (auto const* block = dynamic_cast<QVLAudioBufferMeter<float> const*>(&data))
                delivered.push_back({id, consumer, block->buffer->channels[0][0], block->numSamples});
            else if (auto const* array = dynamic_cast<DataArray<float> const*>(&data))
                delivered.push_back({id, consumer, array->values[0], array->count});
        };
    }

    static float nextValueSeenBy(MeterData const& data)
    {
        if (auto const* block = dynamic_cast<QVLAudioBufferMeter<float> const*>(&data))
            return block->buffer->channels[0][0];
        return static_cast<DataArray<float> const&>(data).values[0];
    }

    void registerConsumer(std::uint32_t id)
    {
        if (id == calibrationId)
            transport.addDataArrayConsumer(id, recorder(id), 2);
        else
            transport.addAudioBufferConsumer(id, recorder(id), numChannels, blockSize);
    }

    void post(std::uint32_t id)
    {
        float const value = static_cast<float>(++posted);
        if (id == calibrationId)
        {
            float const values[2] = {value, static_cast<float>(blockSize)};
            transport.postDataArray(values, 2);
            return;
        }
        std::fill(source.channels[0], source.channels[0] + blockSize, value);
        std::fill(source.channels[1], source.channels[1] + blockSize, value);
        transport.postAudioBuffer(id, &source, blockSize);
    }

    /** What the drain delivered, as "c<consumer>:<value>" grouped by meter id (keys drain in the map's order). */
    std::string takeDeliveries()
    {
        std::stable_sort(delivered.begin(), delivered.end(),
                         [](Delivery const& a, Delivery const& b) { return a.id < b.id; });
        std::string text;
        for (Delivery const& d : delivered)
            text += (text.empty() ? "" : ",") + std::string("c") + std::to_string(d.consumer) + ":" +
                    std::to_string(static_cast<int>(d.value));
        delivered.clear();
        return text;
    }

    /**
        Runs a script: "a<id>" registers a consumer, "o" opens, "d" detaches,
        "p<id>x<n>" posts n blocks to id, "D=<deliveries>" drains and checks what
        was delivered.
    */
    void run(std::string const& script)
    {
        std::istringstream steps(script);
        std::string step;
        while (steps >> step)
        {
            SCOPED_TRACE(step);
            if (step[0] == 'a')
                registerConsumer(static_cast<std::uint32_t>(std::stoul(step.substr(1))));
            else if (step == "o")
                transport.open();
            else if (step == "d")
                transport.detachAll();
            else if (step[0] == 'p')
            {
                auto const x = step.find('x');
                auto const id = static_cast<std::uint32_t>(std::stoul(step.substr(1, x - 1)));
                for (int n = std::stoi(step.substr(x + 1)); n > 0; --n)
                    post(id);
            }
            else if (step[0] == 'D')
            {
                transport.dispatchPending();
                EXPECT_EQ(takeDeliveries(), step.substr(2));
            }
            else
                FAIL() << "unknown step";
        }
    }

    MeterMessaging transport{numIds};
    QVLAudioBuffer<float> source{numChannels, blockSize};
    std::vector<Delivery> delivered;
    int registrations = 0;
    int posted = 0;
    int throwingConsumer = -1;
    float throwOnValue = -1;
};

struct ScriptCase
{
    char const* name;
    char const* script;
};

class MeterTransportScript : public MeterTransport, public testing::WithParamInterface<ScriptCase>
{
};

TEST_P(MeterTransportScript, DeliversWhatTheStateAllows)
{
    run(GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MeterTransportScript,
    testing::Values(
        ScriptCase{"NothingRegisteredAcceptsNoPosts", "o p0x3 D= a0 o D="},
        ScriptCase{"RegisteredButClosedRefusesPosts", "a0 p0x2 D= o p0x1 D=c0:3"},
        ScriptCase{"DeliversEveryRecordOnceOldestFirst", "a0 o p0x3 D=c0:1,c0:2,c0:3 D= p0x1 D=c0:4"},
        ScriptCase{"ConsumersOfOneKeyInRegistrationOrder", "a0 a0 o p0x3 D=c0:1,c1:1,c0:2,c1:2,c0:3,c1:3"},
        ScriptCase{"SecondRegistrationReplacesTheStore", "a0 o p0x2 a0 p0x1 D=c0:3,c1:3"},
        ScriptCase{"FortyFiveFitWithoutOverflow", "a0 o p0x45 D=c0:1,c0:2,c0:3,c0:4,c0:5,c0:6,c0:7,c0:8,c0:9,c0:10,"
                                                  "c0:11,c0:12,c0:13,c0:14,c0:15,c0:16,c0:17,c0:18,c0:19,c0:20,"
                                                  "c0:21,c0:22,c0:23,c0:24,c0:25,c0:26,c0:27,c0:28,c0:29,c0:30,"
                                                  "c0:31,c0:32,c0:33,c0:34,c0:35,c0:36,c0:37,c0:38,c0:39,c0:40,"
                                                  "c0:41,c0:42,c0:43,c0:44,c0:45"},
        // The 46th is dropped; the drain skips to the newest, the next delivers all again.
        ScriptCase{"OverflowDeliversTheNewestOnce", "a0 o p0x46 D=c0:45 p0x2 D=c0:47,c0:48"},
        ScriptCase{"OverflowSkipsInEveryStore", "a0 a1 a8 o p0x46 p1x3 p8x2 D=c0:45,c1:49,c2:51 p1x2 D=c1:52,c1:53"},
        ScriptCase{"AfterDetachDroppedUntilRegisteredAndOpened", "a0 o p0x1 D=c0:1 d p0x1 D= a0 p0x1 D= o p0x1 D=c1:4"},
        // The detached drain leaves the flag set, so the first drain after reopening skips.
        ScriptCase{"DetachedDrainKeepsTheOverflow", "a0 o p0x46 d D= a0 o p0x3 D=c1:49 p0x2 D=c1:50,c1:51"},
        ScriptCase{"IdsAreKeptApart", "a0 a1 a8 o p1x1 p0x2 p8x1 D=c0:2,c0:3,c1:1,c2:4"}),
    [](testing::TestParamInfo<ScriptCase> const& info) { return info.param.name; });

// The change mark says whether a drain would hand the meters anything new:
// raised by a post whose samples differ from the last record stored under
// its id, lowered when a drain begins. A record dropped from a full store
// does not become the reference, so the change it carried is not forgotten.
TEST_F(MeterTransport, TheChangeMarkRisesOnlyForSamplesUnlikeTheStoredOnes)
{
    auto const postSamples = [this](std::uint32_t id, float value, std::uint32_t length, int times) {
        std::fill(source.channels[0], source.channels[0] + blockSize, value);
        std::fill(source.channels[1], source.channels[1] + blockSize, value);
        for (int i = 0; i < times; ++i)
            transport.postAudioBuffer(id, &source, length);
    };
    auto const postArray = [this](float value) {
        float const values[2] = {value, 2.0f};
        transport.postDataArray(values, 2);
    };
    auto const drain = [this] { transport.dispatchPending(); };
    registerConsumer(0);
    registerConsumer(1);
    registerConsumer(calibrationId);

    struct Step
    {
        char const* what;
        std::function<void()> action;
        bool marked;
    };
    std::vector<Step> const steps{
        {"closed: the post is refused", [&] { postSamples(0, 1.0f, blockSize, 1); }, false},
        {"the first record", [&] { transport.open(); postSamples(0, 0.0f, blockSize, 1); }, true},
        {"a drain", drain, false},
        {"the same samples again", [&] { postSamples(0, 0.0f, blockSize, 3); }, false},
        {"new samples", [&] { postSamples(0, 0.5f, blockSize, 1); }, true},
        {"a drain", drain, false},
        {"another id's first record", [&] { postSamples(1, 0.5f, blockSize, 1); }, true},
        {"that id repeats itself", [&] { drain(); postSamples(1, 0.5f, blockSize, 1); }, false},
        {"a shorter block of the same samples", [&] { postSamples(0, 0.5f, 8, 1); }, true},
        {"a drain", drain, false},
        {"a calibration array", [&] { postArray(1.0f); }, true},
        {"the same array again", [&] { drain(); postArray(1.0f); }, false},
        {"repeats that overflow the store", [&] { drain(); postSamples(0, 0.5f, 8, 60); }, false},
        {"new samples dropped from the full store", [&] { postSamples(0, 0.75f, 8, 1); }, true},
        {"a drain", drain, false},
        {"the dropped samples stored at last", [&] { postSamples(0, 0.75f, 8, 1); }, true},
        {"silence", [&] { drain(); postSamples(0, 0.0f, 8, 1); }, true},
        {"a residue below -140 dBFS", [&] { drain(); postSamples(0, 3.0e-28f, 8, 1); }, false},
        {"samples just above it", [&] { postSamples(0, 2.0e-7f, 8, 1); }, true},
    };
    for (auto const& step : steps)
    {
        step.action();
        EXPECT_EQ(transport.hasChangedData(), step.marked) << step.what;
    }
}

/** An element whose handler keeps the block it was given and returns a number, like a level meter's. */
struct BlockKeeper
{
    std::vector<std::vector<float>> channels;

    std::uint32_t handleMeterData(MeterData const& data)
    {
        auto const& record = dynamic_cast<QVLAudioBufferMeter<float> const&>(data);
        channels.clear();
        for (std::uint32_t c = 0; c < record.buffer->numChannels; ++c)
            channels.emplace_back(record.buffer->channels[c], record.buffer->channels[c] + record.numSamples);
        return record.numSamples;
    }
};

// A short mono block reaches a stereo element as its length in both channels,
// and the transport lets go of the element when it is detached.
TEST_F(MeterTransport, ElementGetsTheBlockWithItsLength)
{
    auto element = std::make_shared<BlockKeeper>();
    transport.addElementConsumer(0, &BlockKeeper::handleMeterData, element, numChannels, blockSize);
    transport.open();
    QVLAudioBuffer<float> mono(1, blockSize);
    for (std::uint32_t i = 0; i < blockSize; ++i)
        mono.channels[0][i] = static_cast<float>(i + 1);

    transport.postAudioBuffer(0, &mono, 5);
    transport.dispatchPending();

    std::vector<float> const expected{1, 2, 3, 4, 5};
    EXPECT_EQ(element->channels, (std::vector<std::vector<float>>{expected, expected}));
    transport.detachAll();
    EXPECT_EQ(element.use_count(), 1);
}

/** Drains on another thread, so that a mutex left locked shows as a failure instead of a hang. */
bool drainsOnAnotherThread(MeterMessaging& transport)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([&transport, done] {
        try
        {
            transport.dispatchPending();
        }
        catch (...)
        {
        }
        done->set_value();
    }).detach();
    return finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

struct ThrowCase
{
    char const* name;
    char const* before;   // script up to the failing drain
    int throwingConsumer; // which consumer throws, once
    float throwOnValue;   // on which record
    char const* failed;   // what the failing drain delivered before the throw
    char const* between;  // script between the failing drain and the retry
    char const* retried;  // what the retry delivers
    char const* then;     // script after the retry
};

class MeterTransportThrowingConsumer : public MeterTransport, public testing::WithParamInterface<ThrowCase>
{
};

// A consumer that throws stops the drain with the mutex released; its record
// stays at the front and goes to every consumer of its key at the next drain,
// and an overflow stays set until a drain completes.
TEST_P(MeterTransportThrowingConsumer, KeepsTheRecordAndTheOverflow)
{
    ThrowCase const& c = GetParam();
    run(c.before);
    throwingConsumer = c.throwingConsumer;
    throwOnValue = c.throwOnValue;
    EXPECT_THROW(transport.dispatchPending(), std::runtime_error);
    EXPECT_EQ(takeDeliveries(), c.failed);
    run(c.between);
    ASSERT_TRUE(drainsOnAnotherThread(transport)) << "the drain left the mutex locked";
    EXPECT_EQ(takeDeliveries(), c.retried);
    run(c.then);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeterTransportThrowingConsumer,
    testing::Values(
        // The second consumer fails on record 2: the first got it, both get it again.
        ThrowCase{"SameRecordAgain", "a0 a0 o p0x3", 1, 2, "c0:1,c1:1,c0:2", "", "c0:2,c1:2,c0:3,c1:3", "D="},
        ThrowCase{"SameRecordAgainAfterOverflow", "a0 o p0x46", 0, 45, "", "", "c0:45", "p0x1 D=c0:47"},
        // The retry still skips to the newest, so the flag survived the failure;
        // it is cleared once a drain completes.
        ThrowCase{"OverflowStaysSet", "a0 o p0x46", 0, 45, "", "p0x2", "c0:48", "p0x2 D=c0:49,c0:50"}),
    [](testing::TestParamInfo<ThrowCase> const& info) { return info.param.name; });

// Posting copies into preallocated records: nothing is allocated, whether the
// post is stored, dropped on a full store, refused while closed, or for an id
// that has no store.
TEST_F(MeterTransport, PostingAllocatesNothing)
{
    registerConsumer(0);
    registerConsumer(calibrationId);
    float const values[2] = {1.0f, 2.0f};
    AllocationCounter::Scope scope;
    transport.postAudioBuffer(0, &source, blockSize);
    transport.open();
    for (int i = 0; i < 50; ++i)
    {
        transport.postAudioBuffer(0, &source, blockSize);
        transport.postAudioBuffer(4, &source, blockSize);
        transport.postDataArray(values, 2);
    }
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(scope.deallocations(), 0);
}

// Posts from an audio thread against an editor that keeps closing the
// transport, registering again (which replaces the stores the posts write
// into, also while open) and draining. Every record a consumer sees is whole:
// every sample of both channels holds the same number.
TEST(MeterTransportStress, PostsAgainstDetachRegisterAndOpen)
{
    constexpr int cycles = 300;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MeterMessaging transport(numIds);
    std::atomic<bool> stop{false};

    std::thread audio([&] {
        QVLAudioBuffer<float> block(numChannels, blockSize);
        float values[2] = {0.0f, 0.0f};
        for (float n = 1; !stop.load(std::memory_order_relaxed); ++n)
        {
            for (std::uint32_t c = 0; c < numChannels; ++c)
                std::fill(block.channels[c], block.channels[c] + blockSize, n);
            if (transport.isAttached())
            {
                transport.postAudioBuffer(0, &block, blockSize);
                transport.postAudioBuffer(1, &block, blockSize / 2);
                values[0] = values[1] = n;
                transport.postDataArray(values, 2);
            }
        }
    });

    long records = 0;
    long torn = 0;
    auto audioConsumer = [&](MeterData const& data) {
        auto const& record = dynamic_cast<QVLAudioBufferMeter<float> const&>(data);
        float const first = record.buffer->channels[0][0];
        for (std::uint32_t c = 0; c < numChannels; ++c)
            for (std::uint32_t i = 0; i < record.numSamples; ++i)
                torn += record.buffer->channels[c][i] != first ? 1 : 0;
        ++records;
    };
    auto arrayConsumer = [&](MeterData const& data) {
        auto const& record = dynamic_cast<DataArray<float> const&>(data);
        torn += record.count != 2 || record.values[0] != record.values[1] ? 1 : 0;
        ++records;
    };

    for (int cycle = 0; cycle < cycles && std::chrono::steady_clock::now() < deadline; ++cycle)
    {
        transport.detachAll();
        transport.addAudioBufferConsumer(0, audioConsumer, numChannels, blockSize);
        transport.addAudioBufferConsumer(1, audioConsumer, numChannels, blockSize);
        transport.addDataArrayConsumer(calibrationId, arrayConsumer, 2);
        transport.open();
        for (int frame = 0; frame < 3; ++frame)
        {
            transport.dispatchPending();
            std::this_thread::yield();
        }
        // A second registration while open replaces a store under a running post.
        if (cycle % 2 == 0)
            transport.addAudioBufferConsumer(0, audioConsumer, numChannels, blockSize);
        transport.dispatchPending();
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(torn, 0);
    EXPECT_GT(records, 0);
}

} // namespace

} // namespace meter_transport_test
