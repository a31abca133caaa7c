// The toggle over the real processor's "Adv Page" parameter in a window on
// the test display (clicks, drags, Return, tooltips), a synthetic three-state
// toggle's arrow keys, and its painter drawn into transparent rasters at 1x
// and 2x over a description without artwork: the segmented switch's frame and
// the power symbol of style 7. Pictures go under the build folder's test-images.

#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/controls/ControlRasterProbes.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKToggle.h"
#include "ui/controls/WMKTogglePainter.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace toggle_test {

namespace
{

// Most tests follow one path: a ToggleRig is built over one parameter, real input events or show()
// change that parameter, and the result is read back through state(), the tooltip, the gesture
// counts or a raster. The control learns of a new parameter value when refresh() hands it over, so
// input is followed by a refresh before the next event or picture. Tests that edit the definition
// tables do so before building the rig, because its constructor reads the choice areas from them.
// The environment here is registered during static initialisation, before any test runs, and
// googletest owns and deletes it.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

using Json = nlohmann::json;
using text_style_test_support::Raster;
using text_style_test_support::savePng;

constexpr std::uint32_t advPage = 42;
/** Three choices, 0 to 2, all shown. */
constexpr std::uint32_t filterPosition = 22;
// Colour without alpha. The expectations OR the alpha in: 0xff for the lit disc, 0xbf for the
// switch's frame.
constexpr std::uint32_t c = 0xc32266;

using control_raster_probes::argb;
using control_raster_probes::near;

/**
    The control rig's window, processor, clocks and gesture listener with a
    toggle in place of the rig's own control (hidden, same bounds), its
    painter reading a description without artwork.
*/
struct ToggleRig
{
    /** With artwork, the painter keeps the product's drawing description (its state labels). */
    explicit ToggleRig(std::uint32_t index, bool artwork = false) : rig(index), index(index)
    {
        rig.control->setVisible(false);
        control = std::make_unique<juce::WMKToggle>(rig.parameter, index, parameterDefinitions[index].choiceAreas,
                                                    rig.clocks.environment());
        auto& painter = control->getTogglePainter();
        if (!artwork)
        {
            // An empty JSON object stands in for the drawing description, so the painter finds no
            // artwork and the rasters hold only what it draws itself.
            auto description = std::make_shared<juce::WMDrawingJSON>();
            description->json.store(std::make_shared<Json const>(Json::object()));
            painter.mDrawingFile = description;
        }
        // Set after the description has been swapped and before settle() paints, so that the first
        // paint builds from the description chosen above.
        painter.mNeedsRebuild = true;
        // The toggle takes over the hidden control's bounds, which keeps the rig's conversion to
        // window coordinates in at() valid for it.
        control->setBounds(rig.control->getBounds());
        rig.editor.addAndMakeVisible(*control);
        settle();
    }

    /** Runs ticks and painted frames until every animation has ended. */
    void settle()
    {
        // A fixed count with no check that the animations are over: an animation needing more than
        // 30 ticks would still be moving when the tests probe pixels. The 4 x 4 raster is thrown
        // away; only the act of painting matters.
        for (int frame = 0; frame < 30; ++frame)
        {
            control->updateAnimations(true);
            Raster scratch(4, 4);
            control->getTogglePainter().paint(scratch.canvas());
        }
        control->updateAnimations(true);
    }

    // Passes the normalised value on as it is. Without this call after an input event, the next
    // event would meet a control still showing the old state.
    void refresh() { control->setDisplayedValue(rig.parameter->getValue()); }

    // Takes a plain state number such as 0 or 1, not the normalised value, and changes the
    // parameter without any mouse or key event.
    void show(float plain)
    {
        rig.parameter->setValue(parameterToNormalised(index, plain));
        refresh();
    }

    // Converts back to the plain value and quantises it, so tests can compare states exactly, as
    // in EXPECT_EQ with 1.0f, despite rounding in the normalised form.
    float state() const
    {
        return quantiseParameterValue(index, StepGranularity::fine, parameterFromNormalised(index, rig.parameter->getValue()));
    }

    /** The middle of state rectangle i in window coordinates. */
    juce::Point<float> middleOf(std::size_t i) const
    {
        // The rectangle is relative to the control, so rig.at() has to translate its centre. at()
        // also turns a bad index into an exception instead of a stray read.
        auto const& r = control->getRecord().stateRects.at(i);
        return rig.at(r.x + r.w / 2.0f, r.y + r.h / 2.0f);
    }

    // Three events: a move without buttons after gapMs, the press, and the release 30 ms later.
    // The parameter is handed to the control only after the release.
    void clickAt(juce::Point<float> p, std::int64_t gapMs = 600)
    {
        rig.mouse(p, 0, gapMs);
        rig.mouse(p, juce::ModifierKeys::leftButtonModifier);
        rig.mouse(p, 0, 30);
        refresh();
    }

    // The canvas is scaled rather than the bounds, so the painter draws in the same units at each
    // scale. A probe at control position (3, 13) therefore reads pixel (6, 26) at 2x.
    Raster paint(int scale)
    {
        auto const& bounds = parameterDefinitions[static_cast<std::size_t>(control->getParameterIndex())].bounds;
        Raster raster(static_cast<int>(bounds.width) * scale, static_cast<int>(bounds.height) * scale);
        raster.canvas()->scale(static_cast<float>(scale), static_cast<float>(scale));
        control->getTogglePainter().paint(raster.canvas());
        return raster;
    }

    // Declared before the control so that it is destroyed after it: the control is built on the
    // rig's parameter and clocks and sits in its editor.
    ControlRig rig;
    std::uint32_t index;
    std::unique_ptr<juce::WMKToggle> control;
};

} // namespace

TEST(ToggleTest, AClickSelectsTheUnselectedSegmentAndFlipsTheSelectedOneOnlyAfterTheFocusClick)
{
    ToggleRig r(advPage);
    r.show(0.0f);
    r.clickAt(r.middleOf(1));
    EXPECT_EQ(r.state(), 1.0f) << "a click on the unselected segment selects it";
    EXPECT_EQ(r.rig.openGestures(), 0);

    // Focus taken by this very press: the click on the selected segment changes nothing.
    r.control->giveAwayKeyboardFocus();
    // clickAt() sends its first move 600 ms after the last event, so a wall clock set 620 ms ahead
    // puts the focus change right beside the press that causes it.
    r.rig.clocks.wallMs = r.rig.time + 620;
    r.clickAt(r.middleOf(1));
    ASSERT_TRUE(r.control->hasKeyboardFocus(false));
    EXPECT_EQ(r.state(), 1.0f) << "a press within 50 ms of the focus click flips nothing";

    // The control already has focus and the default gap is 600 ms, so this press lies well outside
    // the 50 ms window and counts as a normal click.
    r.clickAt(r.middleOf(1));
    EXPECT_EQ(r.state(), 0.0f) << "a later click on the selected segment flips the switch";
    EXPECT_EQ(r.rig.openGestures(), 0);
}

TEST(ToggleTest, ADragAcrossBothSegmentsFollowsThePointerInOneGesture)
{
    ToggleRig r(advPage);
    r.show(0.0f);
    r.rig.mouse(r.middleOf(0), 0, 600);
    r.rig.mouse(r.middleOf(0), juce::ModifierKeys::leftButtonModifier);
    std::vector<float> states;
    // The button stays down throughout. Going to 1, back to 0 and to 1 again shows that the drag
    // follows the pointer both ways rather than acting once.
    for (std::size_t target : {1u, 0u, 1u})
    {
        r.rig.mouse(r.middleOf(target), juce::ModifierKeys::leftButtonModifier);
        r.refresh();
        states.push_back(r.state());
        EXPECT_EQ(r.rig.parameter->gestureCounts[0], 1) << "one mouse gesture from press to release";
    }
    // The release lands on segment 1, which is selected by now. Treated as a click it would flip
    // the switch to 0, so a final state of 1 proves that the drag suppressed the flip.
    r.rig.mouse(r.middleOf(1), 0);
    r.refresh();
    EXPECT_EQ(states, (std::vector<float>{1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(r.state(), 1.0f) << "the release after a drag flips nothing";
    EXPECT_EQ(r.rig.openGestures(), 0);
}

TEST(ToggleTest, ReturnFlipsInsideOneKeyboardGestureThatEndsOnRelease)
{
    ToggleRig r(advPage);
    r.show(0.0f);
    r.control->grabKeyboardFocus();
    ASSERT_TRUE(r.control->hasKeyboardFocus(true));
    // The simulated key state is set before the key callback and cleared before keyStateChanged,
    // because that callback doesn't say which key changed and the state has to be looked up.
    r.rig.clocks.keysDown.insert(juce::KeyPress::returnKey);
    // Qualified to pick the key listener's version, which takes the originating component, over
    // the one-argument keyPressed every JUCE component has.
    EXPECT_TRUE(r.control->juce::WMKKeyHandler::keyPressed(juce::KeyPress(juce::KeyPress::returnKey), r.control.get()));
    EXPECT_EQ(r.state(), 1.0f);
    EXPECT_EQ(r.rig.parameter->gestureCounts[1], 1) << "a keyboard gesture stays open while the key is down";
    r.rig.clocks.keysDown.erase(juce::KeyPress::returnKey);
    r.control->juce::WMKKeyHandler::keyStateChanged(false, r.control.get());
    EXPECT_EQ(r.rig.openGestures(), 0);
}

TEST(ToggleTest, HoveringASegmentShowsItsLongLabel)
{
    ToggleRig r(advPage);
    // A move with no button held is enough; no click or change of value is involved.
    r.rig.mouse(r.middleOf(1), 0);
    EXPECT_EQ(r.control->mTooltipText, juce::String("Adv Page: EMPHASIS"));
    r.rig.mouse(r.middleOf(0), 0);
    EXPECT_EQ(r.control->mTooltipText, juce::String("Adv Page: FILTER+CAL"));
}

TEST(ToggleTest, ASegmentsTooltipReadsItsLongLabelAsUtf8)
{
    // "Ä" and an en dash: two and three bytes in UTF-8.
    ScopedDefinitionTables tables;
    tables.definition(advPage).longLabels = {"Seite: \xc3\x84", "Seite \xe2\x80\x93 2"};
    ToggleRig r(advPage);
    r.rig.mouse(r.middleOf(0), 0);
    EXPECT_EQ(r.control->mTooltipText, juce::String::fromUTF8("Seite: \xc3\x84"));
    r.rig.mouse(r.middleOf(1), 0);
    EXPECT_EQ(r.control->mTooltipText, juce::String::fromUTF8("Seite \xe2\x80\x93 2"));
    // Five letters, a space, the dash, a space and the digit make 9. Reading each byte as a
    // character would give 11, as the dash takes three.
    EXPECT_EQ(r.control->mTooltipText.length(), 9) << "one character for the dash";
}

TEST(ToggleTest, AStackedThreeStateToggleMovesUpToTheStateAboveWhateverItsValueOrder)
{
    struct Case
    {
        char const* what;
        float top, middle, bottom; ///< the state of each row
        float expected;            ///< after Up from the middle row
    };
    // Both cases start in state 1 in the middle row. Up must give 0 in the first and 2 in the
    // second, so neither "add one" nor "subtract one" passes both.
    Case const cases[] = {{"state 0 on top", 0.0f, 1.0f, 2.0f, 0.0f}, {"state 2 on top", 2.0f, 1.0f, 0.0f, 2.0f}};
    for (auto const& k : cases)
    {
        // Created anew in each round and before the rig, so the rig is destroyed while the edited
        // tables are still in place.
        ScopedDefinitionTables tables;
        auto& record = tables.definition(filterPosition);
        record.controlKind = ControlKind::toggle;
        record.style = 1;
        record.bounds = {100.0f, 100.0f, 60.0f, 60.0f};
        record.choiceAreas.assign(3, {});
        float const rows[3] = {k.top, k.middle, k.bottom};
        // Areas are indexed by state, not by row. With state 2 on top, area 2 starts at y = 100,
        // area 1 at 120 and area 0 at 140, filling the 60-unit height.
        for (int row = 0; row < 3; ++row)
            record.choiceAreas[static_cast<std::size_t>(rows[row])] = {100.0f, 100.0f + 20.0f * static_cast<float>(row), 60.0f, 20.0f};

        ToggleRig r(filterPosition);
        r.show(1.0f);
        r.control->grabKeyboardFocus();
        r.rig.clocks.keysDown.insert(juce::KeyPress::upKey);
        r.control->juce::WMKKeyHandler::keyPressed(juce::KeyPress(juce::KeyPress::upKey), r.control.get());
        r.rig.clocks.keysDown.erase(juce::KeyPress::upKey);
        r.control->juce::WMKKeyHandler::keyStateChanged(false, r.control.get());
        EXPECT_EQ(r.state(), k.expected) << k.what;
        EXPECT_EQ(r.rig.openGestures(), 0) << k.what;
    }
}

TEST(ToggleTest, TheSegmentedSwitchFramesItsStateAndTheFrameMovesOverItsAnimation)
{
    // "Adv Page" without artwork: choice 0 has no label drawing, so only the frame shows.
    ToggleRig r(advPage);
    r.show(0.0f);
    r.settle();
    EXPECT_TRUE(r.control->getTogglePainter().mStateLabels.empty());
    for (int scale : {1, 2})
    {
        auto const raster = r.paint(scale);
        savePng(raster, "toggle-adv-page-0-" + std::to_string(scale) + "x");
        EXPECT_TRUE(near(argb(raster, 3 * scale, 13 * scale), 0xbf000000u | c)) << scale << "x";
        EXPECT_EQ(raster.alpha(90 * scale, 13 * scale), 0) << scale << "x";
        EXPECT_EQ(raster.alpha(181 * scale, 13 * scale), 0) << scale << "x";
    }

    r.show(1.0f);
    // A single tick after the change catches the frame under way; settle() here would carry it to
    // its end and the two bounds below could not both hold.
    r.control->updateAnimations(true);
    auto const moving = r.control->getHandle();
    EXPECT_GT(moving.x, 0.0f);
    EXPECT_LT(moving.x, r.control->getRecord().stateRects[1].x) << "the frame eases toward the new state";
    r.settle();
    for (int scale : {1, 2})
    {
        auto const raster = r.paint(scale);
        savePng(raster, "toggle-adv-page-1-" + std::to_string(scale) + "x");
        EXPECT_GT(raster.alpha(181 * scale, 13 * scale), 0x80) << scale << "x";
        EXPECT_EQ(raster.alpha(3 * scale, 13 * scale), 0) << scale << "x";
    }
}

// "Adv Page" with the product's artwork: the unselected segment's inside holds
// only its drawn label, which a modal view hides while it covers the toggle.
TEST(ToggleTest, ACoveredSegmentedSwitchHidesItsStateLabelsAndShowsThemAgainWhenUncovered)
{
    ToggleRig r(advPage, true);
    r.show(0.0f);
    r.settle();
    // Fatal on purpose: without both labels the ink counts below would say nothing about hiding
    // them.
    ASSERT_EQ(r.control->getTogglePainter().mStateLabels.size(), 2u) << "the artwork labels both states";
    auto const labelInk = [&r](std::string const& name) {
        auto const raster = r.paint(1);
        savePng(raster, "toggle-adv-page-" + name);
        auto const& segment = r.control->getRecord().stateRects[1];
        // Inside the unselected segment, clear of where a frame would run.
        int ink = 0;
        // At 1x one pixel is one unit, so the inset of 3 on each side skips the segment's border.
        for (int y = static_cast<int>(segment.y) + 3; y < static_cast<int>(segment.y + segment.h) - 3; ++y)
            for (int x = static_cast<int>(segment.x) + 3; x < static_cast<int>(segment.x + segment.w) - 3; ++x)
                ink += raster.alpha(x, y) > 0 ? 1 : 0;
        return ink;
    };
    EXPECT_GT(labelInk("uncovered"), 20) << "the label of the unselected state is drawn";

    // The order matters: the second round can show the labels returning only because the first has
    // covered the toggle.
    for (bool covered : {true, false})
    {
        r.control->setCoveredByModal(covered);
        // The tick while the covered change runs, then the frame that paints it.
        r.control->updateAnimations(false);
        int const ink = labelInk(covered ? "covered" : "uncovered-again");
        if (covered)
            EXPECT_EQ(ink, 0) << "a covered toggle still draws its state labels";
        else
            EXPECT_GT(ink, 20) << "the labels come back when the cover goes";
        // Lets the change finish before the next round starts. The ink was counted before this, on
        // the first frame after the change.
        r.settle();
    }
}

TEST(ToggleTest, ThePowerSymbolShowsItsDiscLitOrDesaturatedWithTheGapRing)
{
    ScopedDefinitionTables tables;
    auto& record = tables.definition(advPage);
    record.style = juce::WMKToggle::powerSymbolStyle;
    // With both entries equal, the lit disc is expected in the same colour whichever of them the
    // painter picks.
    record.accentColour[1] = record.accentColour[0];
    record.bounds = {200.0f, 100.0f, 30.0f, 30.0f};
    record.choiceAreas = {{200.0f, 100.0f, 30.0f, 30.0f}, {200.0f, 100.0f, 30.0f, 30.0f}};

    struct Case
    {
        float value;
        std::int32_t theme;
        std::uint32_t disc;
        bool gap;
    };
    Case const cases[] = {{1.0f, 2, 0xff000000u | c, false}, {0.0f, 2, 0xffccaab9u, true}, {0.0f, 1, 0xff40353au, true}};
    for (auto const& k : cases)
    {
        ToggleRig r(advPage);
        r.control->applyDisplaySettings({12, k.theme}, true);
        r.show(k.value);
        r.settle();
        auto const name = "toggle-power-" + std::to_string(static_cast<int>(k.value)) + "-theme" + std::to_string(k.theme);
        // Disc centre (15, 15), radius 12.75; ring radius 10.75; stem from (14.5, 4.5), 1 x 21.
        auto const raster = r.paint(2);
        savePng(raster, name + "-2x");
        // At 2x, pixel 23 has its centre at 11.75, which is 3.25 left of the disc's centre: clear
        // of both the stem and the ring. Pixel 8 below is centred at 4.25, exactly 10.75 away, on
        // the ring itself.
        EXPECT_TRUE(near(argb(raster, 23, 30), k.disc)) << name;
        if (k.gap)
            EXPECT_LE(raster.alpha(8, 30), 3) << name << ": the ring is cut out of the disc";
        else
            EXPECT_EQ(raster.alpha(8, 30), 255) << name;
        auto const stem = argb(raster, 30, 40);
        if (k.value == 1.0f)
        {
            // White at 217/255 over the disc: each channel keeps 38/255 of its value. 0xc3 (195)
            // gives 217 + 29.06, rounded to 246; 0x22 gives 222 and 0x66 gives 232.
            auto const over = [](std::uint32_t ch) { return static_cast<std::uint32_t>(std::lround(217.0 + ch * (38.0 / 255.0))); };
            EXPECT_TRUE(near(stem, 0xff000000u | over(0xc3) << 16 | over(0x22) << 8 | over(0x66))) << name;
        }
        else
        {
            EXPECT_TRUE(near(stem, k.disc)) << name << ": the stem in the disc's colour";
        }
        auto const small = r.paint(1);
        savePng(small, name + "-1x");
        EXPECT_TRUE(near(argb(small, 11, 15), k.disc)) << name << " at 1x";
    }
}

} // namespace toggle_test
