/*
 * Runs the audio processor block by block and checks how MIDI, parameters, bypass and reset reach
 * the engine. Most tests prepare the processor, fill its MIDI map, process a block with run(),
 * then compare the parameter the host sees with the value the engine holds. A recording engine
 * also shows how a block was split. Changes travel to the host separately, through the message
 * loop, so the tests about that run it explicitly. The last tests count allocations in steady
 * state, with the test engine and with the product's.
 */
#include "tests/support/AllocationCounter.h"
#include "definitions/ParameterValueMapping.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "bundle/ProductEngine.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace processor_block_test {

namespace
{
constexpr uint32_t kMaster = 0;
constexpr uint32_t kDrive = 1;
constexpr uint32_t kTubeOnOff = 16;
constexpr uint32_t kHqMode = 43;

// The key is the kind and number alone, so a binding does not depend on the MIDI channel.
MidiMapKey ccKey(int number) { return {MidiMessageType::controlChange, number}; }

// Each position is a sample offset in the block. Events at the same position keep the order in
// which they are listed.
juce::MidiBuffer midiAt(std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    for (auto const& [message, position] : events)
        midi.addEvent(message, position);
    return midi;
}

/** An engine that remembers the length of each processed piece and the Drive value it ran with (audio thread). */
class RecordingEngine : public TestEngine
{
public:
    using TestEngine::TestEngine;

    void process(QVLAudioBuffer<float> const* in, QVLAudioBuffer<float>* out, QVLAudioBuffer<float> const* aux,
                 uint32_t n, bool flag) noexcept override
    {
        // Runs on the audio thread, so it fills a fixed array instead of growing a vector. Pieces
        // past the 64th are still processed but no longer recorded.
        if (count < pieces.size())
            pieces[count++] = {n, parameterStates[kDrive].value};
        TestEngine::process(in, out, aux, n, flag);
    }

    struct Piece
    {
        uint32_t length;
        float drive;
    };
    std::array<Piece, 64> pieces{};
    // A test that checks pieces sets this back to 0 first, so that its own block starts at
    // pieces[0].
    size_t count = 0;
};

class BlockTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<juce::WMKAudioProcessor>(
            [this](QVLAbstractDSP::HostConfig const& c, uint32_t factor) -> std::shared_ptr<QVLAbstractDSP> {
                // The factory reads `options` through the fixture each time an engine is made, so
                // the fixture must outlive the processor.
                return std::make_shared<RecordingEngine>(c, factor, options);
            },
            "");
    }

    // Needs a successful prepare, since the DSP host can be null, and a processor from SetUp,
    // since only that factory is known to make a RecordingEngine. Fetch it anew for each use
    // rather than keeping the reference.
    RecordingEngine& engine() { return static_cast<RecordingEngine&>(processor->getDspHost()->activeEngine()); }

    // The MIDI buffer is taken by value, so the caller's events stay as they were. The processed
    // audio is dropped; callers look at parameters and engine values instead.
    void run(juce::MidiBuffer midi, int n = kBlock, bool bypassed = false)
    {
        auto buffer = sineBlock(n);
        if (bypassed)
            processor->processBlockBypassed(buffer, midi);
        else
            processor->processBlock(buffer, midi);
    }

    // Gives the expected value between the ends of the range, where the result is also snapped to
    // the parameter's steps.
    float drivePlain(float normalised) { return snapParameterValue(kDrive, normalisedToPlain(kDrive, normalised)); }
};
} // namespace

TEST_F(BlockTest, LearnedControllersAndPitchBendSetTheBoundParameter)
{
    prepare();
    // Pitch bend carries no controller number, so its key uses the same -1 that the decoder
    // reports.
    processor->audioMidiMap = {{ccKey(7), kDrive}, {{MidiMessageType::pitchBend, -1}, kDrive}};
    struct Case
    {
        juce::MidiMessage message;
        float expected;
    };
    // Each expected value differs from the one before it, so a message that did nothing would fail
    // instead of passing on the old value.
    Case const cases[] = {
        {controlChange(7, 127), 100.0f},
        {controlChange(7, 0), -100.0f},
        {controlChange(7, 64), drivePlain(64.0f / 127.0f)},
        {controlChange(7, 127, 16), 100.0f},
        {juce::MidiMessage::pitchWheel(1, 8192), drivePlain(8192.0f / 16383.0f)},
    };
    for (auto const& c : cases)
    {
        run(midiAt({{c.message, 0}}));
        EXPECT_FLOAT_EQ(parameter(kDrive).plainValue.load(), c.expected) << c.message.getDescription();
        EXPECT_FLOAT_EQ(engineValue(kDrive), c.expected) << c.message.getDescription();
    }
}

TEST_F(BlockTest, NotesSwitchTwoStateParametersAndSetOthers)
{
    prepare();
    processor->audioMidiMap = {{{MidiMessageType::note, 60}, kTubeOnOff}, {{MidiMessageType::note, 62}, kDrive}};
    struct Case
    {
        juce::MidiMessage message;
        uint32_t index;
        float expected;
    };
    // The order matters, because each case starts from the state the previous one left. The
    // aftertouch case proves something only while the switch is on. A note-on at velocity 0 counts
    // as a note-off. For Drive, a note-off sets plain 0, the middle of its range, and not the
    // lower end of -100.
    Case const cases[] = {
        {juce::MidiMessage::noteOff(1, 60), kTubeOnOff, 0.0f},
        {juce::MidiMessage::noteOn(1, 60, 0.5f), kTubeOnOff, 1.0f},
        // Aftertouch on a held note leaves the switch as the note left it.
        {juce::MidiMessage::aftertouchChange(1, 60, 0), kTubeOnOff, 1.0f},
        {juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(0)), kTubeOnOff, 0.0f},
        {juce::MidiMessage::noteOn(1, 62, static_cast<juce::uint8>(127)), kDrive, 100.0f},
        {juce::MidiMessage::noteOff(1, 62), kDrive, 0.0f},
    };
    for (auto const& c : cases)
    {
        run(midiAt({{c.message, 0}}));
        EXPECT_FLOAT_EQ(parameter(c.index).plainValue.load(), c.expected) << c.message.getDescription();
    }
}

// A note-off asks for plain 0, which lies below a frequency's range: the
// message is ignored and the host hears of no change.
TEST_F(BlockTest, ANoteOffOutsideTheBoundParametersRangeIsIgnored)
{
    constexpr uint32_t kFilterFreqLow = 24;
    prepare();
    processor->audioMidiMap = {{{MidiMessageType::note, 40}, kFilterFreqLow}};
    float const before = parameter(kFilterFreqLow).plainValue.load();
    run(midiAt({{juce::MidiMessage::noteOff(1, 40), 0}}));
    EXPECT_FLOAT_EQ(parameter(kFilterFreqLow).plainValue.load(), before);
    // Checked apart from the value, since a report to the host could be pending even though the
    // value stayed the same.
    EXPECT_FALSE(parameter(kFilterFreqLow).midiChangePending.load());
}

TEST_F(BlockTest, TheLastOfTwoChangesAtOnePositionWins)
{
    prepare();
    processor->audioMidiMap = {{ccKey(7), kDrive}, {ccKey(8), kDrive}};
    // The first message asks for 100 and the second for -100 at the same sample, so the order in
    // the buffer decides.
    run(midiAt({{controlChange(7, 127), 10}, {controlChange(8, 0), 10}}));
    EXPECT_FLOAT_EQ(parameter(kDrive).plainValue.load(), -100.0f);
    EXPECT_FLOAT_EQ(engineValue(kDrive), -100.0f);
}

TEST_F(BlockTest, AMessageInsideTheBlockSplitsItAtItsPosition)
{
    prepare(kRate, 512);
    processor->audioMidiMap = {{ccKey(7), kDrive}};
    // Forgets pieces recorded before the block under test.
    engine().count = 0;
    run(midiAt({{controlChange(7, 127), 300}}), 512);
    ASSERT_EQ(engine().count, 2u);
    // The 512 samples split at 300 into 300 and 212. The first piece must still run with the old
    // Drive value, as the change takes effect at its own sample and not at the start of the block.
    EXPECT_EQ(engine().pieces[0].length, 300u);
    EXPECT_FLOAT_EQ(engine().pieces[0].drive, 0.0f);
    EXPECT_EQ(engine().pieces[1].length, 212u);
    EXPECT_FLOAT_EQ(engine().pieces[1].drive, 100.0f);
}

TEST_F(BlockTest, LearnTakesTheLastUnboundMessageAndAppliesIt)
{
    prepare();
    processor->midiLearnArmed = true;
    processor->midiLearnTarget = static_cast<int32_t>(kDrive);
    run(midiAt({{controlChange(1, 10), 0}, {controlChange(2, 20), 5}, {controlChange(3, 127), 9}}));
    // Controllers 1 and 2 came earlier in the same block and must leave no binding. The value of
    // the third is applied as well: 127 sets Drive to 100.
    EXPECT_EQ(processor->audioMidiMap, (MidiMap{{ccKey(3), kDrive}}));
    EXPECT_FLOAT_EQ(parameter(kDrive).plainValue.load(), 100.0f);

    // These targets, the HQ Mode index 43 among them, must not get a binding.
    for (int32_t target : {43, 48, -2})
    {
        processor->midiLearnTarget = target;
        run(midiAt({{controlChange(20, 10), 0}}));
        EXPECT_EQ(processor->audioMidiMap.count(ccKey(20)), 0u) << target;
    }
}

TEST_F(BlockTest, AControllerInAZeroLengthBlockMovesItsParameter)
{
    prepare();
    processor->audioMidiMap = {{ccKey(7), kDrive}};
    run(midiAt({{controlChange(7, 127), 0}}), 0);
    EXPECT_FLOAT_EQ(parameter(kDrive).plainValue.load(), 100.0f);
    // The empty block had no samples to process, so the engine's value is checked only after a
    // block of normal length.
    run({});
    EXPECT_FLOAT_EQ(engineValue(kDrive), 100.0f);
}

TEST_F(BlockTest, HostBypassForcesMasterOffOnlyInTheValuesHandedOver)
{
    prepare();
    // The parameter has to be on, or forcing it off would not show.
    ASSERT_FLOAT_EQ(parameter(kMaster).plainValue.load(), 1.0f);
    run({}, kBlock, true);
    EXPECT_FLOAT_EQ(engineValue(kMaster), 0.0f);
    EXPECT_FLOAT_EQ(parameter(kMaster).plainValue.load(), 1.0f);
    // Nobody sets the parameter again, so the engine can only get 1 back if bypass left the
    // parameter alone.
    run({});
    EXPECT_FLOAT_EQ(engineValue(kMaster), 1.0f);
}

// "HQ Mode" switched back while the swap it started still runs is refused by
// the DSP host; the value the engine already holds is handed over again with
// each block until the host has swapped back to it.
TEST_F(BlockTest, HqModeSwitchedBackDuringItsSwapEndsWhereTheParameterIs)
{
    prepare();
    run({});
    auto const host = processor->getDspHost();
    parameter(kHqMode).setValue(1.0f);
    run({});
    // Makes sure the swap was really asked for before it is taken back.
    ASSERT_TRUE(host->isHqRequested());
    parameter(kHqMode).setValue(0.0f);
    run({});
    EXPECT_FLOAT_EQ(engineValue(kHqMode), 0.0f);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Blocks must keep coming, since each one hands the value over again. The deadline turns a
    // swap that never settles into a failure instead of a hang.
    while ((host->isHqActive() || host->isHqRequested()) && std::chrono::steady_clock::now() < deadline)
    {
        run({});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(host->isHqRequested());
    EXPECT_FALSE(host->isHqActive());
}

// A host's reset clears what the DSP host holds: an impulse still inside the
// engine's delay when the reset comes never comes out. Without the reset it
// does, one block later.
TEST_F(BlockTest, ResetClearsTheSignalHeldInTheDspHost)
{
    // Only 4 samples are left in the block after the impulse, fewer than the delay of 30. It would
    // come out 26 samples into the next block.
    constexpr int kImpulseAt = kBlock - 4;
    options->hostRateLatency = 30;
    for (bool const resetBetween : {false, true})
    {
        SCOPED_TRACE(resetBetween ? "reset between the blocks" : "no reset");
        // A new processor for each pass, so that nothing from the first pass remains in the
        // second. The latency option is set before it is built.
        processor = makeProcessor();
        prepare();
        juce::AudioBuffer<float> impulse(2, kBlock);
        impulse.clear();
        impulse.setSample(0, kImpulseAt, 1.0f);
        impulse.setSample(1, kImpulseAt, 1.0f);
        juce::MidiBuffer midi;
        processor->processBlock(impulse, midi);
        EXPECT_EQ(impulse.getMagnitude(0, kBlock), 0.0f) << "the impulse is still inside the delay";
        if (resetBetween)
            processor->reset();
        juce::AudioBuffer<float> next(2, kBlock);
        next.clear();
        processor->processBlock(next, midi);
        EXPECT_EQ(next.getMagnitude(0, kBlock), resetBetween ? 0.0f : 1.0f);
    }
}

// The reset hands the parameters over before it resets the DSP host, all but
// "Master On/Off": that one reaches the engine with the next block.
TEST_F(BlockTest, ResetHandsOverEveryValueButMasterOnOff)
{
    prepare();
    run({});
    ASSERT_FLOAT_EQ(engineValue(kMaster), 1.0f);
    parameter(kMaster).setValue(0.0f);
    parameter(kDrive).setValue(0.75f);
    processor->reset();
    // No block has run since the change, so Drive can only have arrived through the reset.
    EXPECT_FLOAT_EQ(engineValue(kDrive), drivePlain(0.75f));
    EXPECT_FLOAT_EQ(engineValue(kMaster), 1.0f);
    run({});
    EXPECT_FLOAT_EQ(engineValue(kMaster), 0.0f);
}

// The working storage holds one prepared block; a longer host block is
// processed in pieces, with its MIDI positions moved into each piece. Under
// AddressSanitizer an overrun of the storage would fail here.
TEST_F(BlockTest, AHostBlockTwiceThePreparedSizeIsProcessedInPieces)
{
    prepare(kRate, kBlock);
    processor->audioMidiMap = {{ccKey(7), kDrive}};
    // The reference gets the same signal and map, but in blocks of the prepared size, so it never
    // needs to split by length.
    auto reference = std::make_unique<juce::WMKAudioProcessor>(testEngineFactory(options), "");
    reference->setRateAndBufferSizeDetails(kRate, kBlock);
    reference->prepareToPlay(kRate, kBlock);
    reference->audioMidiMap = processor->audioMidiMap;

    for (int block = 0; block < 4; ++block)
    {
        // The second argument moves the sine's start on by two blocks each round, so the signal
        // goes on without a jump. Running four rounds also compares the state carried from one
        // block to the next.
        auto longBuffer = sineBlock(2 * kBlock, block * 2 * kBlock);
        auto firstHalf = sineBlock(kBlock, block * 2 * kBlock);
        auto secondHalf = sineBlock(kBlock, block * 2 * kBlock + kBlock);
        // Position kBlock + 10 in the long block corresponds to position 10 in the second half
        // given to the reference.
        auto longMidi = midiAt({{controlChange(7, 100), kBlock + 10}});
        auto noMidi = juce::MidiBuffer();
        auto halfMidi = midiAt({{controlChange(7, 100), 10}});
        processor->processBlock(longBuffer, longMidi);
        reference->processBlock(firstHalf, noMidi);
        reference->processBlock(secondHalf, halfMidi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i)
            {
                ASSERT_FLOAT_EQ(longBuffer.getSample(c, i), firstHalf.getSample(c, i)) << block;
                ASSERT_FLOAT_EQ(longBuffer.getSample(c, kBlock + i), secondHalf.getSample(c, i)) << block;
            }
    }
    // Equal output would also result if both processors merely passed the audio through, so check
    // that the engine ran.
    EXPECT_GT(engine().count, 0u);
}

// An engine that refuses the rate must leave the plug-in running: the
// previous DSP host stays while block processing can still feed it, and
// otherwise blocks pass through unchanged.
TEST_F(BlockTest, APreparationTheEngineRefusesLeavesAudioPassing)
{
    prepare();
    auto const previous = processor->getDspHost();
    // The bus layout is unchanged, so the host from the first preparation can still take the
    // blocks and is kept.
    prepare(7999.0, kBlock);
    EXPECT_EQ(processor->getDspHost(), previous);
    EXPECT_NE(processor->getLastPrepareError().find("QVLSRC: source Sr is out of bounds"), std::string::npos)
        << processor->getLastPrepareError();
    auto buffer = sineBlock(kBlock);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    EXPECT_GT(buffer.getMagnitude(0, kBlock), 0.0f);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(processor->setBusesLayout(mono));
    prepare(7999.0, kBlock);
    // The kept host was prepared for another layout and cannot be fed mono blocks, so none is
    // left.
    EXPECT_EQ(processor->getDspHost(), nullptr);
    juce::AudioBuffer<float> monoBuffer(1, kBlock);
    for (int i = 0; i < kBlock; ++i)
        monoBuffer.setSample(0, i, 0.25f * std::sin(0.1f * static_cast<float>(i)));
    // A copy taken first, because processBlock works in place. The comparison below is exact:
    // passing through must not alter a single sample.
    auto const expected = monoBuffer;
    processor->processBlock(monoBuffer, midi);
    for (int i = 0; i < kBlock; ++i)
        ASSERT_EQ(monoBuffer.getSample(0, i), expected.getSample(0, i));
}

namespace
{
/** Counts what the host hears from the parameters (message thread). */
struct HostListener : juce::AudioProcessorListener
{
    // The map's operator[] starts a missing index at 0, so the first change counts as 1.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged(juce::AudioProcessor*, ChangeDetails const&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { ++begins[index]; }
    std::map<int, int> changes;
    std::map<int, int> begins;
};
} // namespace

TEST_F(BlockTest, MidiChangesReachTheHostOnceFromTheMessageThread)
{
    prepare();
    processor->audioMidiMap = {{ccKey(7), kDrive}};
    HostListener listener;
    processor->addListener(&listener);
    for (int block = 0; block < 5; ++block)
        run(midiAt({{controlChange(7, 20 * block), 3}}));
    // Five blocks have changed the value, but the audio side must not call the host's listeners
    // itself. Once the message loop runs, the five changes arrive as a single gesture and a single
    // change.
    EXPECT_TRUE(listener.changes.empty());
    runMessageLoop();
    EXPECT_EQ(listener.begins[kDrive], 1);
    EXPECT_EQ(listener.changes[kDrive], 1);
    // The listener is a local and the processor outlives it, so it has to be taken off before the
    // test returns.
    processor->removeListener(&listener);
}

// While the message thread stalls, blocks keep reporting MIDI changes; a
// binding learned meanwhile must still be stored with the project.
TEST_F(BlockTest, ABindingLearnedDuringAMessageThreadStallIsSaved)
{
    prepare();
    processor->audioMidiMap = {{ccKey(7), kDrive}};
    // The message loop does not run until all the blocks are through. 300 blocks of reports come
    // before the learned binding and 300 after it, so neither a backlog nor later reports may push
    // it out.
    for (int block = 0; block < 300; ++block)
        run(midiAt({{controlChange(7, block % 128), 0}}));
    processor->midiLearnArmed = true;
    processor->midiLearnTarget = 24;
    run(midiAt({{controlChange(11, 64), 0}}));
    processor->midiLearnArmed = false;
    for (int block = 0; block < 300; ++block)
        run(midiAt({{controlChange(7, block % 128), 0}}));

    runMessageLoop();
    auto const stored = processor->getPluginState().getMidiMap();
    EXPECT_EQ(stored.count(ccKey(11)), 1u);
    EXPECT_EQ(stored.at(ccKey(11)), 24);
}

namespace
{
/** Processes and bypasses blocks with 128 bound MIDI events each; returns the allocations of the measured blocks. */
long allocationsWith128MidiEvents(juce::WMKAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails(48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    processor.audioMidiMap = {{ccKey(7), kDrive}, {ccKey(8), 24}, {{MidiMessageType::note, 60}, kTubeOnOff}};
    juce::MidiBuffer midi;
    for (int e = 0; e < 128; ++e)
    {
        // Cycles through the three bindings: events 0, 3, 6 and so on go to controller 7, 1, 4, 7
        // to controller 8, and 2, 5, 8 to note 60. Event e sits at sample e * 4, so the last, 127,
        // lands at 508, still inside the 512 samples.
        auto const message = e % 3 == 0   ? controlChange(7, e)
                             : e % 3 == 1 ? controlChange(8, e)
                                          : juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(e));
        midi.addEvent(message, e * 4);
    }
    midi.addEvent(controlChange(99, 1), 7); // unbound
    auto buffer = sineBlock(512);
    // Whatever the processor allocates once, in its first blocks, happens here and stays out of
    // the count.
    for (int warmUp = 0; warmUp < 8; ++warmUp)
        processor.processBlock(buffer, midi);

    // Opened after the buffers are built, so only the 16 normal and 16 bypassed blocks are
    // measured.
    AllocationCounter::Scope scope;
    for (int block = 0; block < 16; ++block)
    {
        processor.processBlock(buffer, midi);
        processor.processBlockBypassed(buffer, midi);
    }
    return scope.allocations();
}
} // namespace

TEST_F(BlockTest, SteadyStateBlocksWith128MidiEventsDoNotAllocate)
{
    EXPECT_EQ(allocationsWith128MidiEvents(*processor), 0);
}

TEST(ProductEngineBlocks, SteadyStateBlocksWith128MidiEventsDoNotAllocate)
{
    // The same measurement with the product's engine, which needs its own processor because the
    // fixture builds one around the test engine.
    juce::WMKAudioProcessor processor(productEngineFactory(), "");
    EXPECT_EQ(allocationsWith128MidiEvents(processor), 0);
}

} // namespace processor_block_test
