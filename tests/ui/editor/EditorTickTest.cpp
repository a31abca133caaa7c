/*
 * Runs the editor's timer tick by hand and checks what it carries across: parameter, tempo and
 * focus changes go in, and control states, page positions and the record handed to the renderer
 * come out. All tests but the focus ring one open the editor off screen, where no render thread
 * runs, so the test itself reads the hand-over. The usual order is to open the editor, change
 * something, run a tick and look at the private state. Opening already applies the current
 * parameter values, so a value set beforehand shows without a tick.
 */
#include "tests/ui/editor/EditorTestSupport.h"

#include "tests/support/ScopedDefinitionTables.h"

#include <cmath>

namespace editor_tick_test {

namespace
{
// GoogleTest takes ownership of the environment, so nothing here deletes it. Registering it from a
// static initialiser puts it in place before the tests run.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using Access = juce::EditorTestAccess;
// Parameter indices; the editor's control list is indexed the same way, so controls[kMasterOnOff]
// is the control of parameter 0.
constexpr uint32_t kMasterOnOff = 0;
constexpr uint32_t kAdvPage = 42;
constexpr uint32_t kHqMode = 43;

/** A host transport the test sets. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** A host that keeps its plug-in window at the size it has. */
class RefusingHost : public juce::Component
{
public:
    void childBoundsChanged(juce::Component* child) override
    {
        // Setting the bounds calls this method again; the comparison ends that recursion once the
        // child is back at the kept rectangle.
        if (child->getBounds() != kept)
            child->setBounds(kept);
    }
    juce::Rectangle<int> kept;
};

class EditorTickTest : public editor_test::EditorTest
{
protected:
    // Needs an open editor. The reference points into that editor's button, so fetch it again
    // after reopening.
    juce::WMKAnimatedFloat& paneButtonCue()
    {
        return Access::taskButtons(*editor)->mButtons.at(0)->mPainter->animations.at(1);
    }
};
} // namespace

TEST_F(EditorTickTest, AnIdleTickRebuildsNothingAndHandsOverNothingNew)
{
    auto& e = openEditor(false);
    // The first ticks bring the editor to rest, and the read below marks the last record as taken,
    // so a later unread() can only mean a new one.
    runTicks(2);
    auto& mover = Access::frameHandOver(e);
    auto const* const before = mover.read();
    auto const hidden = Access::hiddenParameters(e);
    // Both flags are cleared by hand so that the next tick alone can raise them.
    Access::layoutLayersDirty(e).store(false);
    e.sketchHost.mParametersChanged.store(false);

    runTicks(1);
    EXPECT_FALSE(mover.unread()) << "a record like the last one was handed over";
    auto const* const after = mover.read();
    EXPECT_EQ(after, before);
    EXPECT_FALSE(after->nodes.empty());
    EXPECT_EQ(after->slideOffset, 0.0f);
    EXPECT_EQ(Access::hiddenParameters(e), hidden);
    EXPECT_FALSE(Access::layoutLayersDirty(e).load());
    EXPECT_FALSE(e.sketchHost.mParametersChanged.load()) << "no parameter was refreshed";
}

TEST_F(EditorTickTest, TheAdvancedPagesSlideOverThirtyTicks)
{
    auto& e = openEditor(false);
    auto& pages = Access::advancedPages(e);
    auto& current = Access::pageCurrent(e);
    EXPECT_EQ(current, 0.0f);
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_FALSE(pages[1]->isVisible());

    setPlainValue(kAdvPage, 1.0f);
    // Thirty easing ticks and one more that lands on the target.
    for (int tick = 1; tick <= 31; ++tick)
    {
        runTicks(1);
        if (tick == 1)
        {
            // A tick leaves 0.001^(1/30), about 0.7943, of the remaining distance: 0.2057 is
            // covered after tick 1 and 0.999 after tick 30.
            EXPECT_NEAR(current, 0.2056721f, 1e-6f);
        }
        if (tick == 30)
        {
            EXPECT_NEAR(current, 0.999f, 1e-6f);
        }
        float const offset = -364.0f * current;
        // Both pages show while the slide is between the limits. At tick 19 the offset is about
        // -359.4 and page 0 still shows; at tick 20 it is about -360.4 and page 0 is hidden.
        EXPECT_EQ(pages[0]->isVisible(), offset > -360.0f) << "tick " << tick;
        EXPECT_EQ(pages[1]->isVisible(), offset < -4.0f) << "tick " << tick;
        EXPECT_EQ(Access::frameHandOver(e).read()->slideOffset, offset) << "tick " << tick;
    }
    EXPECT_EQ(current, 1.0f) << "exactly the target one tick after the last step";
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(pages[1]->isVisible());
}

TEST_F(EditorTickTest, ThePageSelectedAtOpeningShowsAtOnce)
{
    // Set before the editor exists and checked without a tick: opening must jump to the page, not
    // ease towards it.
    setPlainValue(kAdvPage, 1.0f);
    auto& e = openEditor(false);
    EXPECT_EQ(Access::pageCurrent(e), 1.0f);
    EXPECT_FALSE(Access::advancedPages(e)[0]->isVisible());
    EXPECT_TRUE(Access::advancedPages(e)[1]->isVisible());
}

TEST_F(EditorTickTest, APaneTheHostRefusesToFitStaysClosed)
{
    auto& e = openEditor(false);
    RefusingHost host;
    host.setBounds(0, 0, 900, 500);
    host.addAndMakeVisible(e);
    // Taken before the pane is asked for, so the host undoes the growth that opening needs. The
    // layer, the button and the stored state must then all agree that the pane is closed.
    host.kept = e.getBounds();
    e.setAdvancedPaneOpen(true, false);
    EXPECT_FALSE(Access::advancedPaneOpen(e));
    EXPECT_FALSE(Access::advancedLayer(e).isVisible());
    EXPECT_EQ(Access::taskButtons(e)->mButtons.at(0)->currentState(), 0u);
    EXPECT_EQ(processor->getPluginState().getStateElement().getIntAttribute("AdvancedPaneOpen"), 0);
    // The editor lives until TearDown, longer than this local host.
    host.removeChildComponent(&e);
}

TEST_F(EditorTickTest, ASettingsRowChangeCuesTheClosedPanesButton)
{
    for (bool open : {false, true})
    {
        SCOPED_TRACE(open ? "pane open" : "pane closed");
        auto& e = openEditor(false);
        e.setAdvancedPaneOpen(open, false);
        ASSERT_EQ(Access::advancedPaneOpen(e), open);
        // Cleared after the pane is set, so that only the parameter change below can raise it.
        paneButtonCue().restartPending.store(false);
        auto const hq = parameter(kHqMode).getValue();
        // The processor outlives each pass's editor, so the value is flipped from its current
        // state to make a real change in both passes.
        parameter(kHqMode).setValueNotifyingHost(hq < 0.5f ? 1.0f : 0.0f);
        runTicks(1);
        EXPECT_EQ(paneButtonCue().restartPending.load(), !open);
        closeEditor();
    }
}

TEST_F(EditorTickTest, DependenciesReachTheControlsAndTheSketchHost)
{
    auto& e = openEditor(false);
    auto& controls = Access::controls(e);
    // Skips control 0, the master switch, which must stay usable while it dims the other 47; it is
    // checked separately.
    auto const inactiveCount = [&] {
        return std::count_if(controls.begin() + 1, controls.end(), [](auto const& c) { return c->mInactive.load(); });
    };
    auto const atDefaults = inactiveCount(); // some defaults dim a few controls
    // Without a control still active at the defaults, the rise to 47 below would prove nothing.
    ASSERT_LT(atDefaults, 47);
    EXPECT_FALSE(e.sketchHost.elementParameterState(4, kMasterOnOff));

    setPlainValue(kMasterOnOff, 0.0f);
    runTicks(1);
    EXPECT_EQ(inactiveCount(), 47) << "every other control is dimmed";
    EXPECT_FALSE(controls[kMasterOnOff]->mInactive.load());
    for (unsigned element : {4u, 6u, 10u})
        EXPECT_TRUE(e.sketchHost.elementParameterState(element, kMasterOnOff)) << element;

    setPlainValue(kMasterOnOff, 1.0f);
    runTicks(1);
    EXPECT_EQ(inactiveCount(), atDefaults);
    EXPECT_FALSE(e.sketchHost.elementParameterState(4, kMasterOnOff));
}

TEST_F(EditorTickTest, ChoiceListsShowAndHideControls)
{
    ScopedDefinitionTables tables;
    // "Adv Page" 0 hides control 5 and shows 6; 1 does the opposite.
    tables.definition(kAdvPage).hideOnChoice = {{5}, {6}};
    tables.definition(kAdvPage).showOnChoice = {{6}, {5}};
    // No tick runs before the first two checks, so opening the editor has to apply the lists
    // itself.
    auto& e = openEditor(false);
    auto& controls = Access::controls(e);
    EXPECT_FALSE(controls[5]->isVisible());
    EXPECT_TRUE(controls[6]->isVisible());
    setPlainValue(kAdvPage, 1.0f);
    runTicks(1);
    EXPECT_TRUE(controls[5]->isVisible());
    EXPECT_FALSE(controls[6]->isVisible());
}

TEST_F(EditorTickTest, TheHostTempoReachesEveryControlOnce)
{
    TestPlayHead playHead;
    processor->setPlayHead(&playHead);
    auto& e = openEditor(false);
    playHead.info.setIsPlaying(true);
    playHead.info.setBpm(133.0);
    playHead.info.setPpqPosition(2.0);
    auto buffer = sineBlock(kBlock);
    juce::MidiBuffer midi;
    // The block is processed with the play head set, which is how the tempo gets from the host to
    // the processor before the tick picks it up.
    processor->processBlock(buffer, midi);

    runTicks(1);
    for (auto const& control : Access::controls(e))
        EXPECT_EQ(control->mHostTempo.get(), 133.0) << control->getParameterIndex();
    EXPECT_FALSE(e.hostTempo.changed);

    // The next tick finds nothing new: the tempo and its flags stay.
    for (auto const& control : Access::controls(e))
        control->mHostTempo = 1.0;
    // The controls hold the marker 1.0 by now; a repeated hand-over would put 133 back.
    runTicks(1);
    EXPECT_EQ(e.hostTempo.value, 133.0);
    EXPECT_EQ(e.hostTempo.previous, 133.0);
    EXPECT_FALSE(e.hostTempo.changed);
    EXPECT_EQ(Access::controls(e)[1]->mHostTempo.get(), 1.0) << "handed over only when it changed";
    // The play head is a local and the processor keeps a plain pointer to it, so it must be
    // detached before the test returns.
    closeEditor();
    processor->setPlayHead(nullptr);
}

} // namespace editor_tick_test

namespace editor_tick_test {

TEST_F(EditorTickTest, ControlsFollowingRelatedParametersLearnTheirActivity)
{
    constexpr std::size_t kFilterOnOff = 19;
    constexpr std::uint32_t kFilterTilt = 23;
    auto& e = openEditor(false);
    auto& related = Access::controls(e)[kFilterOnOff]->mRelatedActive;
    // Asserted first because at() throws for a missing key.
    ASSERT_EQ(related.count(kFilterTilt), 1u);
    EXPECT_TRUE(related.at(kFilterTilt).load());

    setPlainValue(kMasterOnOff, 0.0f);
    runTicks(1);
    EXPECT_FALSE(related.at(kFilterTilt).load()) << "Filter Tilt is dimmed with everything else";
    setPlainValue(kMasterOnOff, 1.0f);
    runTicks(1);
    EXPECT_TRUE(related.at(kFilterTilt).load());
}

TEST_F(EditorTickTest, TheFocusRingLayerFollowsTheFocusedControl)
{
    // On screen, since a component needs a window to take keyboard focus.
    auto& e = openEditor();
    // The test reads the frame hand-over itself: no render thread may read it too.
    Access::openGLContext(e).detach();
    auto& layer = *Access::focusRingLayer(e);
    auto& drive = *Access::controls(e)[1];
    drive.grabKeyboardFocus();
    ASSERT_TRUE(drive.hasKeyboardFocus(false));
    runTicks(1);
    auto const ring = layer.currentRing.load();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->id, 1);
    // The control's bounds are converted to the root layer's coordinates, then grown by 8 on each
    // side: a 40 by 40 control gives a 56 by 56 ring layer.
    auto const inRoot = Access::rootLayer(e).getLocalArea(&drive, drive.getLocalBounds());
    EXPECT_EQ(layer.getBounds(), inRoot.expanded(8));
    EXPECT_EQ(Access::frameHandOver(e).read()->focusTarget, ring) << "the frame draws the same ring";

    // Focus moves to the editor itself, which is not a control, so the ring must go from both the
    // layer and the frame record.
    e.grabKeyboardFocus();
    runTicks(1);
    EXPECT_EQ(layer.currentRing.load(), nullptr);
    EXPECT_EQ(Access::frameHandOver(e).read()->focusTarget, nullptr);
}

} // namespace editor_tick_test
