/*
 * Checks the two rings that carry host transport and resets from the processor to an open editor.
 * Processing a block or resetting the processor posts; ring 0 is emptied by the editor's
 * message-thread tick and ring 1 by its rendered frames. The tests play both sides on one thread:
 * set the play head, run a block, then run the message loop or a frame, and look at what arrived.
 * Ring 1 takes nothing until the editor has rendered once, so the order of frame and block decides
 * what a test sees.
 */
#include "tests/support/AllocationCounter.h"
#include "ui/editor/WMKAudioProcessorEditor.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "tests/ui/editor/EditorTestSupport.h"

#include <string>
#include <vector>

namespace editor_rings_test {

namespace
{
// Set at namespace scope so that the registration runs before the tests start. GoogleTest owns the
// environment and deletes it.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

/** A host transport the test sets block by block. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** A panel element that notes its resets in a shared log. */
class LoggingElement : public QVLSketch
{
public:
    LoggingElement(int elementId, std::vector<std::string>& log, std::string name)
        : QVLSketch(elementId), mLog(log), mName(std::move(name))
    {
    }
    void reset() override { mLog.push_back("reset " + mName); }

private:
    // Held by reference, so the log must outlive the panel that owns this element.
    std::vector<std::string>& mLog;
    std::string mName;
};

class LoggingPanel : public WMKSketchAbstract
{
public:
    explicit LoggingPanel(std::vector<std::string>& log) : mLog(log)
    {
        // The order of insertion is the order in which the reset test expects the log lines.
        mElements.push_back(std::make_shared<LoggingElement>(0, log, "meter"));
        mElements.push_back(std::make_shared<LoggingElement>(6, log, "display"));
    }
    // The cast drops the fraction and keeps the text short: 100.0 is logged as "tempo 100".
    void setHostTempo(double tempoBpm) override { mLog.push_back("tempo " + std::to_string(static_cast<int>(tempoBpm))); }

private:
    std::vector<std::string>& mLog;
};

// Equal indices also describe a ring whose items were posted and then read, so this does not show
// that nothing was ever posted.
bool ringIsEmpty(juce::WMKAudioProcessor::EditorRing const& ring) { return ring.readIndex == ring.writeIndex; }

class EditorRingsTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // The base set-up has to come first, as it provides the processor.
        processor->setPlayHead(&playHead);
        prepare();
        setTransport(false, 120.0, 0.0);
    }

    void TearDown() override
    {
        // The editor goes while the processor and the log it refers to still exist; by member
        // order alone the log would be destroyed before it.
        editor.reset();
        // The play head is a member of this fixture and dies before the base class's processor,
        // which must not keep a pointer to it.
        processor->setPlayHead(nullptr);
    }

    void setTransport(bool playing, double bpm, double ppq)
    {
        playHead.info.setIsPlaying(playing);
        playHead.info.setBpm(bpm);
        playHead.info.setPpqPosition(ppq);
    }

    // A transport set with setTransport reaches the processor only when a block runs.
    void block()
    {
        auto buffer = sineBlock(kBlock);
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }

    void openEditor() { editor = std::make_unique<juce::WMKAudioProcessorEditor>(*processor); }

    /** Installs a panel and runs one frame, after which the render thread's ring takes items. */
    LoggingPanel& openEditorWithPanel()
    {
        openEditor();
        auto panel = std::make_unique<LoggingPanel>(log);
        // Taken before the move: the panel stays at the same heap address once the host owns it.
        auto& ref = *panel;
        editor->sketchHost.adoptPanel(std::move(panel));
        editor->renderOpenGL();
        // Clears what the first frame logged and flagged, so that a test sees only what its own
        // steps cause.
        log.clear();
        ref.mFullRefresh = false;
        return ref;
    }

    TestPlayHead playHead;
    std::unique_ptr<juce::WMKAudioProcessorEditor> editor;
    std::vector<std::string> log;
};
} // namespace

TEST_F(EditorRingsTest, WithNoEditorNothingIsPosted)
{
    setTransport(true, 140.0, 4.0);
    block();
    processor->reset();
    EXPECT_TRUE(ringIsEmpty(processor->getEditorRings()[0]));
    EXPECT_TRUE(ringIsEmpty(processor->getEditorRings()[1]));
}

TEST_F(EditorRingsTest, HostTempoReachesTheEditorOnItsNextTick)
{
    openEditor();
    EXPECT_EQ(editor->hostTempo.value, 120.0);
    EXPECT_TRUE(processor->getEditorRings()[0].consumerActive);

    setTransport(true, 140.0, 4.0);
    block();
    EXPECT_EQ(editor->hostTempo.value, 120.0) << "the item runs on the message thread's tick";
    runMessageLoop(100);
    EXPECT_EQ(editor->hostTempo.value, 140.0);
    // The tick hands the changed tempo to the controls, then clears the flags.
    for (auto const& control : juce::EditorTestAccess::controls(*editor))
        EXPECT_EQ(control->mHostTempo.get(), 140.0) << control->getParameterIndex();
    EXPECT_FALSE(editor->hostTempo.changed);
    EXPECT_FALSE(editor->hostTempo.rose);
}

TEST_F(EditorRingsTest, HostPositionGoesToTheRenderThreadOnceItHasRun)
{
    openEditor();
    setTransport(true, 90.0, 16.0);
    block();
    EXPECT_TRUE(ringIsEmpty(processor->getEditorRings()[1])) << "no frame has been rendered yet";

    editor->renderOpenGL();
    // The transport is unchanged, but the earlier block posted nothing here, so the position has
    // to come from this one.
    block();
    editor->renderOpenGL();
    EXPECT_EQ(editor->sketchHost.hostPosition().ppqPosition, 16.0);
    EXPECT_EQ(editor->sketchHost.hostPosition().tempoBpm, 90.0);
}

// Tempo or position alone tells the editor nothing.
TEST_F(EditorRingsTest, TempoWithoutPositionPostsNothing)
{
    openEditor();
    // With a frame rendered, ring 1 would accept items, which gives its emptiness below a meaning.
    editor->renderOpenGL();
    playHead.info.setIsPlaying(false);
    playHead.info.setBpm(150.0);
    playHead.info.setPpqPosition(juce::nullopt);
    block();
    playHead.info.setBpm(juce::nullopt);
    playHead.info.setPpqPosition(3.0);
    block();
    EXPECT_TRUE(ringIsEmpty(processor->getEditorRings()[0]));
    EXPECT_TRUE(ringIsEmpty(processor->getEditorRings()[1]));
}

TEST_F(EditorRingsTest, TransportStartRefreshesThePanelFully)
{
    auto& panel = openEditorWithPanel();
    struct Step
    {
        bool playing;
        bool refreshed;
    };
    // Only a change of the play state posts; only a start refreshes.
    for (auto const [playing, refreshed] : {Step{false, false}, Step{true, true}, Step{true, false}, Step{false, false}})
    {
        setTransport(playing, 120.0, 0.0);
        block();
        editor->renderOpenGL();
        EXPECT_EQ(panel.mFullRefresh, refreshed) << "playing " << playing;
        // Cleared by hand so that a refresh from one step is not taken for the next one's.
        panel.mFullRefresh = false;
    }
}

TEST_F(EditorRingsTest, ProcessorResetResetsTheVisualPanelOnTheNextFrame)
{
    auto& panel = openEditorWithPanel();
    setTransport(false, 100.0, 2.0);
    block();
    processor->reset();
    editor->renderOpenGL();
    // The tempo comes last although its block ran before the reset.
    EXPECT_EQ(log, (std::vector<std::string>{"reset meter", "reset display", "tempo 100"}));
    EXPECT_TRUE(panel.mFullRefresh);
}

TEST_F(EditorRingsTest, ResetBeforeTheFirstFrameIsNotPosted)
{
    openEditor();
    processor->reset();
    EXPECT_TRUE(ringIsEmpty(processor->getEditorRings()[1]));
}

TEST_F(EditorRingsTest, AClosedEditorStopsThePosting)
{
    openEditorWithPanel();
    editor.reset();
    EXPECT_FALSE(processor->getEditorRings()[0].consumerActive);
    EXPECT_FALSE(processor->getEditorRings()[1].consumerActive);
    // Compares write indices instead of testing for emptiness: an unchanged index shows that
    // neither the block nor the reset wrote anything.
    auto const written0 = processor->getEditorRings()[0].writeIndex.load();
    auto const written1 = processor->getEditorRings()[1].writeIndex.load();
    setTransport(true, 130.0, 1.0);
    block();
    processor->reset();
    EXPECT_EQ(processor->getEditorRings()[0].writeIndex, written0);
    EXPECT_EQ(processor->getEditorRings()[1].writeIndex, written1);
}

// A new editor starts from nothing: items left for a closed one never run.
TEST_F(EditorRingsTest, ANewEditorDiscardsWhatWasLeftWaiting)
{
    openEditorWithPanel();
    setTransport(true, 150.0, 1.0);
    block();
    processor->reset();
    // The new editor is constructed before the assignment destroys the old one, so both exist for
    // a moment.
    openEditor();
    EXPECT_TRUE(ringIsEmpty(processor->getEditorRings()[0]));
    EXPECT_TRUE(ringIsEmpty(processor->getEditorRings()[1]));
    // The 150 was still waiting in ring 0, as no tick ran before the first editor was replaced.
    EXPECT_EQ(editor->hostTempo.value, 120.0);
}

TEST_F(EditorRingsTest, PostingToAnOpenEditorAllocatesNothing)
{
    openEditorWithPanel();
    // Buffer and MIDI are made once, outside the counted scope, because building them may
    // allocate. The warm-up blocks likewise keep first-use allocations out of the count.
    auto buffer = sineBlock(kBlock);
    juce::MidiBuffer midi;
    for (int warmUp = 0; warmUp < 4; ++warmUp)
        processor->processBlock(buffer, midi);

    AllocationCounter::Scope scope;
    for (int b = 0; b < 8; ++b)
    {
        // Play state, tempo and position change on every block: b = 0 plays at 100 from 0, b = 1
        // is stopped at 101 and 1, up to b = 7, stopped at 107 and 7.
        setTransport(b % 2 == 0, 100.0 + b, b);
        processor->processBlock(buffer, midi);
    }
    processor->reset();
    EXPECT_EQ(scope.allocations(), 0);
    // No frame has drained the ring, so items must be left; otherwise zero allocations could just
    // mean that nothing was posted.
    EXPECT_FALSE(ringIsEmpty(processor->getEditorRings()[1]));
}

} // namespace editor_rings_test
