// The message-thread side of the painted components: dirty flags, node
// collection of hidden components, click passing, enablement, the
// containers' animation step and the colour lookups through the scaffold.

#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/core/WMKMetaComponent.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace painted_component_test {

namespace
{

using juce::WMKSkiaComponent;

// Drives widgets from the test thread alone, with no window and no render thread, and checks the
// state a renderer would read: the scaffold's dirty flag, the collected nodes and the palette.
// takeDirty consumes the flag, so each later expectation sees only what was raised since the
// previous take, and collected turns a component tree into scaffold pointers that can be compared.
// Small stub components count mouse-downs or record animation steps. Every case uses the fixture,
// because JUCE has to be initialised before a component is built.
class PaintedComponentTest : public testing::Test
{
protected:
    // Declared before shared, so JUCE is up before the look-and-feel is fetched and still up when
    // that reference is dropped: members are destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI gui;
    /** Keeps the look-and-feel alive across the case, as an editor would. */
    std::shared_ptr<juce::WMKLookAndFeelWrapper> shared = juce::WMKLookAndFeelWrapper::getShared();
};

/** Takes the dirty flag as the render thread does. */
bool takeDirty(juce::WMKSkiaComponent& component)
{
    // Reads and clears in one step, so a second call with nothing in between gives false. Some
    // cases call it only to discard what set-up may have raised.
    return component.scaffold->dirty.exchange(false);
}

/** The scaffolds of the nodes collected over parent, top level only. */
std::vector<WMKSkiaComponent::Scaffold*> collected(juce::Component& parent)
{
    std::vector<WMKSkiaComponent::RenderNode> nodes;
    QVLChecked<juce::Rectangle<float>> clip;
    WMKSkiaComponent::collectRenderNodes(nodes, parent, clip);
    std::vector<WMKSkiaComponent::Scaffold*> scaffolds;
    for (auto const& node : nodes)
        scaffolds.push_back(node.scaffold.get());
    // The node list dies here; the raw pointers stay good only while the widgets hold their
    // scaffolds.
    return scaffolds;
}

/** A plain JUCE parent that counts the mouse-downs it receives. */
struct CountingParent : juce::Component
{
    void mouseDown(juce::MouseEvent const&) override { ++downs; }
    int downs = 0;
};

juce::MouseEvent pressOn(juce::Component& component)
{
    // One time and one position serve for both the event and its press, so this is a single click
    // without a drag.
    auto const now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &component, &component, now, {5.0f, 5.0f}, now, 1, false);
}

/** A widget whose animation step answers a set result and records the force it was given. */
struct SteppingWidget : juce::WMKComponent
{
    explicit SteppingWidget(bool result) : result(result) {}
    bool updateAnimations(bool force) override
    {
        forces.push_back(force);
        return result;
    }
    bool result;
    std::vector<bool> forces;
};

} // namespace

TEST_F(PaintedComponentTest, HidingRaisesDirtyAndDropsTheComponentFromTheTreeUntilItShowsAgain)
{
    // The editor is on no desktop and is never made visible itself, yet its child is collected
    // below: collection does not ask whether anything is really showing.
    juce::Component editor;
    editor.setBounds(0, 0, 200, 100);
    juce::WMKComponent widget;
    widget.setBounds(10, 10, 50, 20);
    editor.addAndMakeVisible(widget);
    ASSERT_EQ(collected(editor), std::vector<WMKSkiaComponent::Scaffold*>{widget.scaffold.get()});
    // Without this take, a flag left over from set-up could pass for one raised by the hiding.
    takeDirty(widget);

    widget.setVisible(false);
    EXPECT_TRUE(takeDirty(widget));
    EXPECT_TRUE(collected(editor).empty());

    widget.setVisible(true);
    EXPECT_TRUE(takeDirty(widget)) << "a component that shows again is repainted";
    EXPECT_EQ(collected(editor), std::vector<WMKSkiaComponent::Scaffold*>{widget.scaffold.get()});
}

TEST_F(PaintedComponentTest, AnAlphaChangeRaisesDirty)
{
    juce::WMKComponent widget;
    takeDirty(widget);
    widget.setAlpha(0.5f);
    EXPECT_TRUE(takeDirty(widget));
    widget.setAlpha(0.5f);
    EXPECT_FALSE(takeDirty(widget)) << "JUCE reports no change for the same alpha";
}

TEST_F(PaintedComponentTest, AnUnhandledMouseDownGoesToTheParentOnlyWhenThereIsOne)
{
    juce::WMKComponent widget;
    widget.mouseDown(pressOn(widget)); // no parent: nothing to pass it to, and nothing breaks

    CountingParent parent;
    parent.addAndMakeVisible(widget);
    // The handler is called directly, so JUCE's own hit testing plays no part: the count can only
    // come from the widget passing the event on.
    widget.mouseDown(pressOn(widget));
    EXPECT_EQ(parent.downs, 1);
    parent.removeChildComponent(&widget);
}

TEST_F(PaintedComponentTest, EveryEnablementNotificationEmitsAndADisabledParentTakesTheChildsClicks)
{
    juce::WMKComponent parent;
    juce::WMKComponent child;
    parent.addAndMakeVisible(child);
    int emitted = 0;
    WMKSignals::Trackable receiver;
    child.enablementChangedSignal.connect([&emitted] { ++emitted; }, &receiver);

    // Also expects both flags to agree, so one answer tells whether the child and its own children
    // take clicks.
    auto takesClicks = [&child] {
        bool self = false;
        bool children = false;
        child.getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, children);
        return self;
    };

    // Connecting came after the parenting, so counting starts here: child off 1, parent off 2,
    // parent on 3, child on 4, parent off 5.
    child.setEnabled(false);
    EXPECT_EQ(emitted, 1);
    EXPECT_FALSE(takesClicks());
    // The child is disabled already: its effective state does not change, the signal still fires.
    parent.setEnabled(false);
    EXPECT_EQ(emitted, 2);
    parent.setEnabled(true);
    EXPECT_EQ(emitted, 3);
    EXPECT_FALSE(takesClicks()) << "its own flag still disables it";

    child.setEnabled(true);
    EXPECT_EQ(emitted, 4);
    EXPECT_TRUE(takesClicks());
    parent.setEnabled(false);
    EXPECT_EQ(emitted, 5);
    EXPECT_FALSE(takesClicks()) << "its own flag is clear, but its parent is disabled";
    parent.removeChildComponent(&child);
}

TEST_F(PaintedComponentTest, AHiddenContainerStepsItsChildrenOnlyWhenForcedAndNeverPassesTheForceOn)
{
    juce::WMKMetaComponent container; // on no desktop: not showing
    auto const quiet = std::make_shared<SteppingWidget>(false);
    auto const busy = std::make_shared<SteppingWidget>(true);
    // The busy child comes first: a loop that stopped at the first true would never step the quiet
    // one, and its record below would stay empty.
    container.children = {busy, quiet};

    EXPECT_FALSE(container.updateAnimations(false));
    EXPECT_TRUE(quiet->forces.empty());
    EXPECT_TRUE(busy->forces.empty());

    EXPECT_TRUE(container.updateAnimations(true));
    EXPECT_EQ(quiet->forces, std::vector<bool>{false}) << "every child is stepped, also after one answered true";
    // The container was given true but hands down false, and one entry means one step per call.
    EXPECT_EQ(busy->forces, std::vector<bool>{false});

    // With only the idle child left, a forced step answers false: the result comes from the
    // children, not from the force.
    container.children = {quiet};
    EXPECT_FALSE(container.updateAnimations(true));
}

TEST_F(PaintedComponentTest, TheBackgroundContainerPassesClicksToItsChildrenOnly)
{
    juce::WMKMetaComponentWithBackground container;
    // Both flags start as the opposite of what is expected, so a call that wrote nothing would
    // fail.
    bool self = true;
    bool children = false;
    container.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
}

TEST_F(PaintedComponentTest, ColoursComeFromTheComponentThenTheLookAndFeelThenZero)
{
    juce::WMKComponent widget;
    auto& scaffold = *widget.scaffold;
    std::int32_t const themeId = 0x3000001;
    auto const themeColour = shared->lookAndFeel.mPalette.find(themeId);
    // Fatal, because the optional is dereferenced below.
    ASSERT_TRUE(themeColour.has_value());

    EXPECT_EQ(scaffold.findColour(themeId), *themeColour) << "no palette of its own yet";
    EXPECT_EQ(scaffold.findColour(4), 0u) << "an id in neither palette";
    EXPECT_EQ(scaffold.findColour(0x7777777), 0u);

    scaffold.setColour(themeId, 0xff123456);
    EXPECT_EQ(scaffold.findColour(themeId), 0xff123456u) << "the component's id shadows the look-and-feel's";
    EXPECT_EQ(shared->lookAndFeel.mPalette.find(themeId), themeColour);
    // The component has a palette by now, so this lookup misses there first, then in the
    // look-and-feel, and still ends at zero.
    EXPECT_EQ(scaffold.findColour(4), 0u);
}

TEST_F(PaintedComponentTest, SetColourReplacesThePaletteOnlyForANewIdAndRaisesNoDirty)
{
    juce::WMKComponent widget;
    auto& scaffold = *widget.scaffold;
    // The ids go in as 5, 1, 3, so the ascending entries at the end show that insertion sorts
    // them.
    scaffold.setColour(5, 0xff000005);
    scaffold.setColour(1, 0xff000001);
    scaffold.setColour(3, 0xff000003);
    takeDirty(widget);

    auto const three = scaffold.palette.load();
    scaffold.setColour(3, 0xff000003);
    EXPECT_EQ(scaffold.palette.load(), three) << "the same colour builds no palette";
    scaffold.setColour(3, 0xff0000ff);
    EXPECT_EQ(scaffold.palette.load(), three) << "a known id is changed in place";
    EXPECT_EQ(scaffold.findColour(3), 0xff0000ffu);

    // Id 2 belongs between 1 and 3, so the new palette needs an insertion in the middle; it must
    // also carry over the value that id 3 was given in place.
    scaffold.setColour(2, 0xff000002);
    auto const four = scaffold.palette.load();
    EXPECT_NE(four, three);
    std::vector<std::pair<std::int32_t, std::uint32_t>> const expected{
        {1, 0xff000001}, {2, 0xff000002}, {3, 0xff0000ff}, {5, 0xff000005}};
    EXPECT_EQ(four->entries(), expected);
    EXPECT_FALSE(takeDirty(widget)) << "callers request the repaint themselves";
}

} // namespace painted_component_test
