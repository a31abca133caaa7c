// The range control over a synthetic pair of the real processor's parameters
// ("Tube Bias" and "Tube Noise" made a pair on one 65 x 63 track), in a window
// on the test display: its band and ring, presses in the gap between the
// halves, arrow keys on both halves and the clicks it takes while enabled.

#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKRangeControl.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace range_control_test {

namespace
{
// The initialiser does the work, registering the environment before main runs; googletest deletes
// the object at the end.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

using text_style_test_support::Raster;
using text_style_test_support::savePng;

constexpr std::uint32_t lowerIndex = 4;
constexpr std::uint32_t upperIndex = 5;
constexpr int left = juce::ModifierKeys::leftButtonModifier;

/** Records which parameter changed, in order. */
struct OrderListener : juce::AudioProcessorParameter::Listener
{
    // One listener is attached to both parameters, so a single list holds the sequence across the
    // two halves, which separate listeners could not show.
    void parameterValueChanged(int index, float) override { order.push_back(index); }
    void parameterGestureChanged(int, bool) override {}
    std::vector<int> order;
};

// Owns everything a range control needs: edited records, processor, editor and clocks. Tests set
// both values with show(), send input with mouse() or tapKey(), and read the result from the
// parameters. The table edits must come before the processor and the control are built.
struct RangeRig
{
    RangeRig()
    {
        for (auto index : {lowerIndex, upperIndex})
        {
            auto& record = tables.definition(index);
            // Both records get the same geometry, a track from x 16 to 81 and y 0 to 63. Its
            // middle at y 31.5 is where the tests aim for the gap.
            record.bounds = {0.0f, 0.0f, 97.0f, 63.0f};
            record.trackOrigin = {16.0f, 0.0f};
            record.trackSize = {65.0f, 63.0f};
        }
        // The records are not marked paired: the processor would then link the two values, which the
        // range control itself neither reads nor needs.
        processor = makeControlTestProcessor();
        editor = std::make_unique<ControlTestEditor>(*processor);
        editor->setTopLeftPosition(20, 20);
        // Gives the editor a native peer, which mouse() needs to deliver its events.
        editor->addToDesktop(0);
        editor->setVisible(true);
        lower = processor->getHostParameters()[lowerIndex];
        upper = processor->getHostParameters()[upperIndex];
        range = std::make_unique<juce::WMKRangeControl>(lower, lowerIndex, upper, upperIndex, clocks.environment());
        range->setBounds(10, 10, 97, 63);
        editor->addAndMakeVisible(*range);
        auto empty = std::make_shared<juce::WMDrawingJSON>();
        empty->json.store(std::make_shared<nlohmann::json const>(nlohmann::json::object()));
        range->getLower().getSliderPainter()->mDrawingFile = empty;
        settle();
    }

    ~RangeRig()
    {
        // Releases a button that a test left down, while the range control can still receive the
        // event.
        mouse({1.0f, 1.0f}, 0);
        // JUCE keeps the current modifiers in a static member, so they would carry over into the
        // next test.
        juce::ModifierKeys::currentModifiers = {};
        range.reset();
        editor->removeFromDesktop();
    }

    void show(float lowerPlain, float upperPlain)
    {
        lower->setValue(parameterToNormalised(lowerIndex, lowerPlain));
        upper->setValue(parameterToNormalised(upperIndex, upperPlain));
        // Without settling, the handles could still be on their way when a test reads their
        // centres.
        settle();
    }

    // Runs the animations to their end without painting or waiting. Each round advances both
    // painters' animations by hand and then ticks the control, until the tick reports nothing left
    // to do. The limit of 200 rounds keeps an animation that does not end from hanging the test,
    // but reaching it reports no failure.
    void settle()
    {
        range->getLower().setDisplayedValue(lower->getValue());
        range->getUpper().setDisplayedValue(upper->getValue());
        range->updateAnimations(true);
        for (int frame = 0; frame < 200; ++frame)
        {
            for (auto* half : {&range->getLower(), &range->getUpper()})
                for (auto& animation : half->getSliderPainter()->animations)
                    animation.advance();
            if (!range->updateAnimations(false))
                break;
        }
    }

    juce::Point<float> at(float x, float y) const
    {
        // The range control sits at (10, 10) in the editor, so its point (40, 31.5) becomes (50,
        // 41.5), the coordinates the editor's peer expects.
        return editor->getLocalPoint(range.get(), juce::Point<float>(x, y));
    }

    // Time is only counted forward, without real waiting; the callers' 600 ms put a new click well
    // clear of the one before. The modifiers are set globally as well as in the event, so code
    // that reads either sees the same keys.
    void mouse(juce::Point<float> position, int mods, std::int64_t advanceMs = 20)
    {
        time += advanceMs;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position,
                                            juce::ModifierKeys(mods), juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time);
    }

    /** Presses and releases a key through the range control's key handler; whether the press was handled. */
    bool tapKey(int keyCode)
    {
        juce::KeyPress const key(keyCode);
        // The key counts as down during keyPressed and is taken out before keyStateChanged, so the
        // handler sees a press followed by a release. With the order reversed, the key would still
        // look held at the release.
        clocks.keysDown.insert(keyCode);
        // The qualified name selects the key handler's own function, not a component function of
        // the same name, and calls it without virtual dispatch.
        bool const handled = range->juce::WMKKeyHandler::keyPressed(key, range.get());
        clocks.keysDown.erase(keyCode);
        range->juce::WMKKeyHandler::keyStateChanged(false, range.get());
        return handled;
    }

    float lowerPlain() const { return lower->plainValue.load(); }
    float upperPlain() const { return upper->plainValue.load(); }

    // Members are destroyed in reverse order, so the tables, declared first, outlive the
    // processor, the editor and the control built from them.
    ScopedDefinitionTables tables;
    TestClocks clocks;
    std::unique_ptr<juce::WMKAudioProcessor> processor;
    std::unique_ptr<ControlTestEditor> editor;
    juce::WMKAudioParameter* lower = nullptr;
    juce::WMKAudioParameter* upper = nullptr;
    std::unique_ptr<juce::WMKRangeControl> range;
    std::int64_t time = juce::Time::currentTimeMillis();
};

} // namespace

TEST(RangeControl, HalvesShareTheTrackAndLeaveAnElevenPixelGap)
{
    RangeRig rig;
    // 63 rows split into 31 and 32, and the two bounds meet at y 31 with no space between them.
    // The gap therefore comes from the halves turning down hits near the middle, not from their
    // layout.
    EXPECT_EQ(rig.range->getLower().getBounds(), juce::Rectangle<int>(0, 0, 97, 31));
    EXPECT_EQ(rig.range->getUpper().getBounds(), juce::Rectangle<int>(0, 31, 97, 32));
    // The first half takes y < 31.5 - 5.5, the second from 31.5 + 5.5 on; the gap reaches the range control.
    struct Case
    {
        int y;
        juce::Component* expected;
    };
    // Rows 26 to 36 are the eleven that fall through to the range control; 25 and 37 are the
    // nearest rows that still belong to a half.
    for (auto const& c : {Case{25, &rig.range->getLower()}, Case{26, rig.range.get()}, Case{36, rig.range.get()},
                          Case{37, &rig.range->getUpper()}})
        EXPECT_EQ(rig.range->getComponentAt(50, c.y), c.expected) << c.y;
}

TEST(RangeControl, TheBandAndRingSpanTheHandlesOnlyWhenTheSecondIsRightOfTheFirst)
{
    RangeRig rig;
    rig.show(20.0f, 80.0f);
    auto const p1 = rig.range->getLower().handleCentre();
    auto const p2 = rig.range->getUpper().handleCentre();
    ASSERT_GT(p2.x, p1.x);
    auto const data = *rig.range->getPainter()->mDataMover.read();
    EXPECT_EQ(data.band.left, p1.x);
    EXPECT_EQ(data.band.right, p2.x);
    // The band is centred on the track's middle: 31.5 less and plus 5.5 gives 26 to 37, the same
    // rows as the gap.
    EXPECT_EQ(data.band.top, 31.5f - 5.5f);
    EXPECT_EQ(data.band.bottom, 31.5f + 5.5f);
    EXPECT_EQ(data.bandColour, 0xff000000u | juce::WMKControl::Painter::controlColour(parameterDefinitions[lowerIndex], 2));
    auto const ring = *rig.range->getFocusRing();
    EXPECT_TRUE(ring.visible);
    EXPECT_EQ(ring.x, p1.x);
    EXPECT_EQ(ring.width, p2.x - p1.x);
    EXPECT_EQ(ring.height, 11.0f);
    EXPECT_EQ(ring.dashOn, 4.0f);
    EXPECT_EQ(ring.offset, 2.5f);

    Raster raster(97 * 2, 63 * 2);
    raster.canvas()->scale(2.0f, 2.0f);
    rig.range->getPainter()->paint(raster.canvas());
    savePng(raster, "range-control-band-2x");
    // The band: 0xc32266 overlaid with white at alpha 0x80 (each channel 255 + ((c - 255) x 127 >> 8)), alpha 0x40.
    auto const pixel = raster.at(static_cast<int>(p1.x + p2.x), 63);
    EXPECT_EQ(pixel.a, 0x40);
    // The raster holds premultiplied colour. At alpha 64 one stored step is worth about 4 here,
    // which is why the checks allow 5. Green, for example: 0x91 is 145, stored as 36, and comes
    // back as 143.
    auto const unpremultiplied = [&](int c) { return c * 255 / pixel.a; };
    EXPECT_NEAR(unpremultiplied(pixel.r), 0xe1, 5);
    EXPECT_NEAR(unpremultiplied(pixel.g), 0x91, 5);
    EXPECT_NEAR(unpremultiplied(pixel.b), 0xb3, 5);

    // Covers the handles in reverse order and at the same place; a ring of zero or negative width
    // must not be shown.
    for (auto const& [a, b] : {std::pair{80.0f, 20.0f}, std::pair{50.0f, 50.0f}})
    {
        rig.show(a, b);
        EXPECT_FALSE(rig.range->getFocusRing()->visible) << a << " " << b;
    }
}

TEST(RangeControl, AnIdleTickPublishesNoPainterData)
{
    RangeRig rig;
    rig.show(20.0f, 60.0f);
    // The values have settled, so further ticks must neither ask for another frame nor hand data
    // to either half's painter. Each mover is watched over three ticks of its own.
    for (auto* mover : {&rig.range->getLower().getPainter()->mDataMover, &rig.range->getUpper().getPainter()->mDataMover})
        EXPECT_FALSE(publishes(*mover, [&] {
            for (int tick = 0; tick < 3; ++tick)
                EXPECT_FALSE(rig.range->updateAnimations(false));
        }));
}

TEST(RangeControl, APressInTheGapAndADragMoveBothValuesByTheSameDrag)
{
    RangeRig rig;
    rig.show(20.0f, 60.0f);
    rig.mouse(rig.at(40.0f, 31.5f), 0, 600);
    rig.mouse(rig.at(40.0f, 31.5f), left);
    EXPECT_TRUE(rig.range->isPressed());
    // The press alone must not move a value, or the drag below would start from somewhere else.
    EXPECT_EQ(rig.lowerPlain(), 20.0f);
    EXPECT_EQ(rig.upperPlain(), 60.0f);
    rig.mouse(rig.at(50.0f, 31.5f), left);
    rig.mouse(rig.at(50.0f, 31.5f), 0);
    EXPECT_FALSE(rig.range->isPressed());
    // Ten pixels on the 65 pixel track are 15.4 of the 100 units, so 20 becomes about 35.4 and 60
    // about 75.4.
    float const moved = 10.0f / 65.0f * 100.0f;
    EXPECT_NEAR(rig.lowerPlain(), 20.0f + moved, 0.6f);
    // The distance between the values has a wider tolerance than either one alone, because both
    // ends can be off by their own rounding.
    EXPECT_NEAR(rig.upperPlain() - rig.lowerPlain(), 40.0f, 1.0f);
    // With the button up, slot 0 must be zero on both parameters; the arrow key tests check slot
    // 1.
    EXPECT_EQ(rig.lower->gestureCounts[0], 0);
    EXPECT_EQ(rig.upper->gestureCounts[0], 0);
}

TEST(RangeControl, TheUpArrowStepsBothParametersTheLowerFirst)
{
    RangeRig rig;
    rig.show(20.0f, 60.0f);
    OrderListener listener;
    rig.lower->addListener(&listener);
    rig.upper->addListener(&listener);
    EXPECT_TRUE(rig.tapKey(juce::KeyPress::upKey));
    // The listener is a local declared after the rig and so dies first; it has to be detached
    // before that.
    rig.lower->removeListener(&listener);
    rig.upper->removeListener(&listener);
    EXPECT_GT(rig.lowerPlain(), 20.0f);
    EXPECT_GT(rig.upperPlain(), 60.0f);
    // Exactly one change per parameter. The ASSERT also stops the test before a short list is
    // indexed below.
    ASSERT_EQ(listener.order.size(), 2u);
    EXPECT_EQ(listener.order[0], rig.lower->getParameterIndex());
    EXPECT_EQ(listener.order[1], rig.upper->getParameterIndex());
    EXPECT_EQ(rig.lower->gestureCounts[1], 0);
    EXPECT_EQ(rig.upper->gestureCounts[1], 0);
}

TEST(RangeControl, AFailingChangeOfOneHalfLeavesTheOtherStepping)
{
    RangeRig rig;
    rig.show(20.0f, 60.0f);
    GestureListener failing;
    // The lower half steps first, so its exception arrives before the upper one has had its turn.
    // The key must still count as handled, the upper value must still rise, and no gesture may
    // stay open on either half.
    failing.throwOnChange = true;
    rig.lower->addListener(&failing);
    EXPECT_TRUE(rig.tapKey(juce::KeyPress::upKey));
    rig.lower->removeListener(&failing);
    EXPECT_GT(rig.upperPlain(), 60.0f);
    EXPECT_EQ(rig.lower->gestureCounts[1], 0);
    EXPECT_EQ(rig.upper->gestureCounts[1], 0);
}

TEST(RangeControl, DisablingOneHalfMakesEverythingIgnoreClicksUntilBothAreEnabled)
{
    RangeRig rig;
    auto const takesClicks = [&] {
        bool self = false;
        bool children = false;
        // Fills both flags by reference. Clicks count as taken only if the control and its
        // children both accept them, so switching off just one shows up as well.
        rig.range->getInterceptsMouseClicks(self, children);
        return self && children;
    };
    EXPECT_TRUE(takesClicks());
    rig.range->getUpper().setEnabled(false);
    EXPECT_FALSE(takesClicks());
    rig.show(20.0f, 60.0f);
    // Row 10 belongs to the lower half, which is itself still enabled. Its value must stay at 20
    // because the disabled upper half closes the whole control.
    rig.mouse(rig.at(40.0f, 10.0f), 0, 600);
    rig.mouse(rig.at(40.0f, 10.0f), left);
    rig.mouse(rig.at(40.0f, 10.0f), 0);
    EXPECT_EQ(rig.lowerPlain(), 20.0f);
    rig.range->getUpper().setEnabled(true);
    EXPECT_TRUE(takesClicks());
}

TEST(RangeControl, EscapeReturnsTheFocusToTheEditorAndTabMovesOn)
{
    RangeRig rig;
    // A second component that accepts focus, so Tab has somewhere to go outside the range control.
    juce::Component sibling;
    sibling.setWantsKeyboardFocus(true);
    rig.editor->addAndMakeVisible(sibling);
    sibling.setBounds(200, 10, 20, 20);
    auto const press = [&](juce::KeyPress const& key) {
        bool const handled = rig.range->juce::WMKKeyHandler::keyPressed(key, rig.range.get());
        rig.range->juce::WMKKeyHandler::keyStateChanged(false, rig.range.get());
        return handled;
    };
    // Focus handed over directly is passed on; a click in the gap keeps it.
    rig.range->grabKeyboardFocus();
    // The argument false leaves out focus held by children. The range control is a child of the
    // editor, so true would also pass if the focus had stayed there.
    EXPECT_TRUE(rig.editor->hasKeyboardFocus(false));
    auto const clickInTheGap = [&] {
        rig.mouse(rig.at(40.0f, 31.5f), 0, 600);
        rig.mouse(rig.at(40.0f, 31.5f), left);
        rig.mouse(rig.at(40.0f, 31.5f), 0);
    };
    clickInTheGap();
    ASSERT_TRUE(rig.range->hasKeyboardFocus(false));
    EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(rig.editor->hasKeyboardFocus(false));

    // Escape gave the focus away, so it takes another click to bring it back for Tab.
    clickInTheGap();
    ASSERT_TRUE(rig.range->hasKeyboardFocus(false));
    // JUCE moves to the sibling through the range control's own traverser, which offers the second half next.
    EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::tabKey)));
    // The upper half is a child of the range control, so the check asks about the control itself
    // and not its children.
    EXPECT_FALSE(rig.range->hasKeyboardFocus(false));
    EXPECT_TRUE(rig.range->getUpper().hasKeyboardFocus(false));
    // The handler must report an ordinary letter as not handled, so JUCE can offer it elsewhere.
    // It is called directly, so it does not matter that the focus has moved on.
    EXPECT_FALSE(press(juce::KeyPress('a', {}, 'a')));
    rig.editor->removeChildComponent(&sibling);
}

} // namespace range_control_test
