#include "tests/plugin/processor/ProcessorFixture.h"

#include <array>
#include <limits>
#include <string>

namespace processor_transport_test {

// The processor reads the host's play head once per block and hands tempo,
// position, frame rate and play state to the running engine before each
// sub-block. These tests give it a play head they control and look at what
// the engine held while it processed.

namespace
{
constexpr uint32_t kDrive = 1;
constexpr uint32_t kHqMode = 43;
constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kUnsetFrameRate = -1;

using PositionInfo = juce::AudioPlayHead::PositionInfo;
using FrameRate = juce::AudioPlayHead::FrameRate;

/** A play head that reports whatever position the test gives it (audio thread, here the test thread). */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    juce::Optional<PositionInfo> position;
};

PositionInfo transportAt(double seconds, double ppq, double bpm, bool playing = true)
{
    PositionInfo info;
    info.setTimeInSeconds(seconds);
    info.setPpqPosition(ppq);
    info.setBpm(bpm);
    info.setIsPlaying(playing);
    info.setFrameRate(FrameRate().withBaseRate(25));
    return info;
}

/** The transport the engine held while it processed one sub-block. */
struct TransportRecord
{
    uint32_t length = 0;
    double timeInSeconds = 0.0;
    double ppqPosition = 0.0;
    double bpm = 0.0;
    int32_t frameRate = 0;
    QVLAbstractDSP::FlagState playing;
};

/**
    An engine that records its transport at every process call (audio thread).
    With forgetting on, it then overwrites the transport with marks, so the
    next record shows which values were handed over again: NaN time, position
    and tempo, frame rate -1, and a play state that takes the next value as
    initial until someone sets it.
*/
class TransportEngine : public TestEngine
{
public:
    using TestEngine::TestEngine;

    void process(QVLAudioBuffer<float> const* in, QVLAudioBuffer<float>* out, QVLAudioBuffer<float> const* aux,
                 uint32_t n, bool flag) noexcept override
    {
        if (count < records.size())
            records[count++] = {n, timeInSeconds, ppqPosition, bpm, frameRate, playing};
        if (forgetting)
            forgetTransport();
        TestEngine::process(in, out, aux, n, flag);
    }

    void forgetTransport() noexcept
    {
        timeInSeconds = kUnset;
        ppqPosition = kUnset;
        bpm = kUnset;
        frameRate = kUnsetFrameRate;
        playing.takeNextAsInitial = true;
    }

    std::array<TransportRecord, 16> records{};
    size_t count = 0;
    bool forgetting = true;
};

bool playStateHandedOver(TransportRecord const& r) { return !r.playing.takeNextAsInitial; }

juce::MidiBuffer controllersAt(std::initializer_list<int> positions)
{
    juce::MidiBuffer midi;
    int value = 0;
    for (int position : positions)
        midi.addEvent(controlChange(7, value += 10), position);
    return midi;
}

class TransportTest : public ProcessorTest
{
protected:
    void SetUp() override { makeTransportProcessor(); }

    /** A new processor over recording engines, listening to the test's play head. */
    void makeTransportProcessor()
    {
        processor = std::make_unique<juce::WMKAudioProcessor>(
            [this](QVLAbstractDSP::HostConfig const& c, uint32_t factor) -> std::shared_ptr<QVLAbstractDSP> {
                return std::make_shared<TransportEngine>(c, factor, options);
            },
            "");
        processor->setPlayHead(&playHead);
    }

    void TearDown() override { processor->setPlayHead(nullptr); }

    /** Prepares, and lets the engine start from marks and an empty record. */
    void prepareTransport(int block = kBlock)
    {
        prepare(kRate, block);
        startRecording();
    }

    void startRecording()
    {
        engine().forgetTransport();
        engine().count = 0;
    }

    TransportEngine& engine() { return static_cast<TransportEngine&>(processor->getDspHost()->activeEngine()); }

    void run(int n, juce::MidiBuffer midi = {})
    {
        auto buffer = sineBlock(n);
        processor->processBlock(buffer, midi);
    }

    TestPlayHead playHead;
};
} // namespace

TEST_F(TransportTest, FrameRatesReachTheEngineAsTheirCodes)
{
    prepareTransport();
    struct Case
    {
        int base;
        bool pullDown;
        bool drop;
        int32_t code;
    };
    Case const cases[] = {
        {24, false, false, 2},   {24, true, false, 1},    {24, false, true, 2},   {24, true, true, 1},
        {25, false, false, 3},   {25, true, false, 3},    {25, false, true, 3},
        {30, false, false, 6},   {30, false, true, 7},    {30, true, false, 4},   {30, true, true, 5},
        {48, false, false, 9},   {48, true, false, 8},    {48, false, true, 9},   {48, true, true, 8},
        {50, false, false, 10},  {50, true, false, 10},   {50, true, true, 10},
        {60, false, false, 13},  {60, false, true, 14},   {60, true, false, 11},  {60, true, true, 12},
        {100, false, false, 15}, {100, true, false, 15},  {100, true, true, 15},
        {120, false, false, 18}, {120, false, true, 19},  {120, true, false, 16}, {120, true, true, 17},
        {75, false, false, 0},   {75, true, true, 0},     {0, false, false, 0},   {29, true, true, 0},
    };
    for (auto const& c : cases)
    {
        auto info = transportAt(1.0, 2.0, 120.0);
        info.setFrameRate(FrameRate().withBaseRate(c.base).withPullDown(c.pullDown).withDrop(c.drop));
        playHead.position = info;
        startRecording();
        run(kBlock);
        ASSERT_EQ(engine().count, 1u);
        EXPECT_EQ(engine().records[0].frameRate, c.code)
            << c.base << (c.pullDown ? " pull-down" : "") << (c.drop ? " drop" : "");
    }

    // The named rates a host typically reports.
    struct Named
    {
        juce::AudioPlayHead::FrameRateType type;
        int32_t code;
    };
    Named const named[] = {{juce::AudioPlayHead::fps23976, 1}, {juce::AudioPlayHead::fps2997drop, 5},
                           {juce::AudioPlayHead::fps30drop, 7}, {juce::AudioPlayHead::fps60drop, 14}};
    for (auto const& n : named)
    {
        auto info = transportAt(1.0, 2.0, 120.0);
        info.setFrameRate(FrameRate(n.type));
        playHead.position = info;
        startRecording();
        run(kBlock);
        EXPECT_EQ(engine().records[0].frameRate, n.code) << n.type;
    }
}

// Learned messages at samples 100 and 300 cut the block into three
// sub-blocks; each starts at the host position of its first sample, while
// frame rate and play state are handed over with the first one only. The
// second block checks that positions restart from the host's new values
// rather than adding up, and the HQ engine runs on the same host-rate clock.
TEST_F(TransportTest, EachSubBlockReceivesThePositionOfItsFirstSample)
{
    for (bool hq : {false, true})
    {
        makeTransportProcessor();
        // Set before preparing, so that the HQ engine is the one built.
        if (hq)
            parameter(kHqMode).setValue(1.0f);
        prepare(kRate, 512);
        run(512);
        ASSERT_EQ(engine().oversamplingFactor, hq ? 2u : 0u);
        processor->audioMidiMap = {{{MidiMessageType::controlChange, 7}, kDrive}};
        struct Block
        {
            double seconds;
            double ppq;
            double bpm;
        };
        for (auto const& b : {Block{10.0, 20.0, 123.0}, Block{3.5, 7.25, 90.0}})
        {
            playHead.position = transportAt(b.seconds, b.ppq, b.bpm);
            startRecording();
            run(512, controllersAt({100, 300}));
            std::string const what = std::string(hq ? "HQ " : "") + std::to_string(b.seconds);
            ASSERT_EQ(engine().count, 3u) << what;
            int const starts[] = {0, 100, 300};
            for (size_t i = 0; i < 3; ++i)
            {
                auto const& r = engine().records[i];
                double const dt = starts[i] / kRate;
                EXPECT_DOUBLE_EQ(r.timeInSeconds, b.seconds + dt) << what << " sub-block " << i;
                EXPECT_DOUBLE_EQ(r.ppqPosition, b.ppq + dt * b.bpm / 60.0) << what << " sub-block " << i;
                EXPECT_DOUBLE_EQ(r.bpm, b.bpm) << what << " sub-block " << i;
                EXPECT_EQ(r.frameRate, i == 0 ? 3 : kUnsetFrameRate) << what << " sub-block " << i;
                EXPECT_EQ(playStateHandedOver(r), i == 0) << what << " sub-block " << i;
            }
            if (!hq)
            {
                EXPECT_EQ(engine().records[0].length, 100u);
                EXPECT_EQ(engine().records[1].length, 200u);
                EXPECT_EQ(engine().records[2].length, 212u);
            }
        }
    }
}

// Tempo and quarter-note position travel together: with only one of them the
// engine keeps what it had. Without a play head, or a play head that knows no
// position, nothing at all is handed over.
TEST_F(TransportTest, OnlyWhatTheHostReportsIsHandedOver)
{
    prepareTransport();
    auto const full = transportAt(4.0, 8.0, 120.0);
    auto without = [&](auto clear) {
        auto info = full;
        clear(info);
        return juce::Optional<PositionInfo>(info);
    };
    struct Case
    {
        char const* name;
        bool hasHead;
        juce::Optional<PositionInfo> position;
        bool time;
        bool tempo;
        bool frameRate;
        bool playing;
    };
    Case const cases[] = {
        {"everything", true, full, true, true, true, true},
        {"tempo without position", true, without([](PositionInfo& i) { i.setPpqPosition({}); }), true, false, true, true},
        {"position without tempo", true, without([](PositionInfo& i) { i.setBpm({}); }), true, false, true, true},
        {"no time", true, without([](PositionInfo& i) { i.setTimeInSeconds({}); }), false, true, true, true},
        {"no frame rate", true, without([](PositionInfo& i) { i.setFrameRate({}); }), true, true, false, true},
        {"no position", true, {}, false, false, false, false},
        {"no play head", false, full, false, false, false, false},
    };
    for (auto const& c : cases)
    {
        playHead.position = c.position;
        processor->setPlayHead(c.hasHead ? &playHead : nullptr);
        startRecording();
        run(kBlock);
        ASSERT_EQ(engine().count, 1u) << c.name;
        auto const& r = engine().records[0];
        EXPECT_EQ(!std::isnan(r.timeInSeconds), c.time) << c.name;
        EXPECT_EQ(!std::isnan(r.bpm), c.tempo) << c.name;
        EXPECT_EQ(!std::isnan(r.ppqPosition), c.tempo) << c.name;
        EXPECT_EQ(r.frameRate != kUnsetFrameRate, c.frameRate) << c.name;
        EXPECT_EQ(playStateHandedOver(r), c.playing) << c.name;
        if (c.time)
        {
            EXPECT_EQ(r.timeInSeconds, 4.0) << c.name;
        }
        if (c.tempo)
        {
            EXPECT_EQ(r.ppqPosition, 8.0) << c.name;
            EXPECT_EQ(r.bpm, 120.0) << c.name;
        }
    }
}

// A host block longer than the prepared size runs in pieces; the second piece,
// and a sub-block inside it, start at the positions of their first samples.
TEST_F(TransportTest, PiecesOfALongHostBlockStartAtTheirOwnPosition)
{
    prepareTransport(kBlock);
    processor->audioMidiMap = {{{MidiMessageType::controlChange, 7}, kDrive}};
    double const seconds = 2.0;
    double const ppq = 4.0;
    double const bpm = 140.0;
    playHead.position = transportAt(seconds, ppq, bpm);
    run(2 * kBlock, controllersAt({kBlock + 36}));
    ASSERT_EQ(engine().count, 3u);
    struct Expected
    {
        uint32_t length;
        int start;
    };
    Expected const expected[] = {{kBlock, 0}, {36, kBlock}, {kBlock - 36, kBlock + 36}};
    for (size_t i = 0; i < 3; ++i)
    {
        auto const& r = engine().records[i];
        double const dt = expected[i].start / kRate;
        EXPECT_EQ(r.length, expected[i].length) << i;
        EXPECT_DOUBLE_EQ(r.timeInSeconds, seconds + dt) << i;
        EXPECT_DOUBLE_EQ(r.ppqPosition, ppq + dt * bpm / 60.0) << i;
        EXPECT_EQ(r.frameRate, i == 0 ? 3 : kUnsetFrameRate) << i;
        EXPECT_EQ(playStateHandedOver(r), i == 0) << i;
    }
}

TEST_F(TransportTest, TheEnginesPlayStateFollowsTheHost)
{
    prepare();
    engine().forgetting = false;
    struct Step
    {
        bool hostPlaying;
        bool changed;
        bool rose;
        bool fell;
    };
    Step const steps[] = {
        {false, true, false, false}, // a new engine reports its first state as a change
        {true, true, true, false},
        {true, false, false, false},
        {false, true, false, true},
        {false, false, false, false},
        {true, true, true, false},
    };
    int block = 0;
    for (auto const& s : steps)
    {
        playHead.position = transportAt(block * 0.1, block * 0.2, 120.0, s.hostPlaying);
        engine().count = 0;
        run(kBlock);
        ASSERT_EQ(engine().count, 1u) << block;
        auto const& playing = engine().records[0].playing;
        EXPECT_EQ(playing.value, s.hostPlaying) << block;
        EXPECT_EQ(playing.changed, s.changed) << block;
        EXPECT_EQ(playing.rose, s.rose) << block;
        EXPECT_EQ(playing.fell, s.fell) << block;
        ++block;
    }
}

// A host switches offline rendering between blocks without preparing again
// (an LV2 host sets its free-wheeling port, a VST3 host the process mode):
// the engine knows from the next block on.
TEST_F(TransportTest, TheEngineFollowsOfflineRenderingFromBlockToBlock)
{
    prepare();
    for (bool offline : {true, false, true})
    {
        processor->setNonRealtime(offline);
        run(kBlock);
        EXPECT_EQ(engine().nonRealtime, offline);
    }
}

} // namespace processor_transport_test
