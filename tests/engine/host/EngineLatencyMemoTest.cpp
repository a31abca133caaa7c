#include "engine/host/QVLEngineLatencyMemo.h"
#include "tests/engine/host/TestEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace engine_latency_memo_test {

namespace
{

using Latency = QVLAbstractDSP::Latency;

/** A configuration that differs from testConfig() in one field. */
struct Variant
{
    char const* what;
    std::function<void(QVLAbstractDSP::HostConfig&)> change;
};

std::vector<Variant> variants()
{
    using C = QVLAbstractDSP::HostConfig;
    return {
        {"unchanged", [](C&) {}},
        {"rate", [](C& c) { c.sampleRate = 44100.0; }},
        {"block", [](C& c) { c.maxBlockSize = 512; }},
        {"inputs", [](C& c) { c.numInputChannels = 1; }},
        {"outputs", [](C& c) { c.numOutputChannels = 1; }},
        {"aux inputs", [](C& c) { c.numAuxInputChannels = 2; }},
        {"channel types", [](C& c) { c.inputChannelTypes[1] = 3; }},
        {"wrapper", [](C& c) { c.wrapperType = 3; }},
    };
}

} // namespace

// A latency is known for exactly the configuration and factor of the engine
// that gave it: any other field or factor is another engine's.
TEST(EngineLatencyMemo, EveryFieldAndTheFactorTellEntriesApart)
{
    QVLEngineLatencyMemo memo;
    auto const all = variants();
    for (size_t i = 0; i < all.size(); ++i)
    {
        auto config = testConfig();
        all[i].change(config);
        memo.record(config, 2, Latency{static_cast<int32_t>(10 + i), true});
    }
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(all[i].what);
        auto config = testConfig();
        all[i].change(config);
        auto const found = memo.find(config, 2);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->samples, static_cast<int32_t>(10 + i));
        EXPECT_TRUE(found->oversampled);
        EXPECT_FALSE(memo.find(config, 1).has_value());
    }
}

// A host that changes rate again and again keeps a bounded memo: the latest
// configurations stay, a configuration recorded again takes its new value.
TEST(EngineLatencyMemo, KeepsTheLatestConfigurations)
{
    QVLEngineLatencyMemo memo;
    auto at = [](double rate) { return testConfig(rate); };
    for (int i = 0; i < 40; ++i)
        memo.record(at(8000.0 + i), 0, Latency{i, false});
    EXPECT_FALSE(memo.find(at(8000.0), 0).has_value());
    for (int i = 36; i < 40; ++i)
        EXPECT_EQ(memo.find(at(8000.0 + i), 0)->samples, i);

    memo.record(at(8039.0), 0, Latency{7, true});
    auto const again = memo.find(at(8039.0), 0);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->samples, 7);
    EXPECT_TRUE(again->oversampled);
}

} // namespace engine_latency_memo_test
