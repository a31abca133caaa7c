// The band handles with the real processor's sketch controls in a window:
// which control shows and takes the mouse, where the controls are placed,
// highlighting, the mouse (clicks, resets, drags with their modifiers, the
// scale strip and its hover flag, keyboard focus) and the arrow keys typed
// on a band's controls.

#include "definitions/ParameterValueMapping.h"
#include "definitions/ProductTables.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "tests/support/AllocationCounter.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkSurface.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/sketch/QVLFreqRespControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace freq_resp_controls_window_test {

namespace
{

// The tests build a band-handle element, feed it mouse events, key presses and redraws directly,
// and then read back what it did. Mouse edits come back as normalised entries appended to a
// caller's list, while a press on the scale strip and the arrow keys change the real processor's
// parameters instead. The element keeps its own plain parameter values, so a test that drags in
// several moves has to write the entries back between them. The fixture owns one set of real
// controls, and each new element takes those same controls over, so cases start from a fresh
// element but share the processor. Keyboard focus is observed through the controls, which needs a
// window that is on the desktop.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ProcessorEnvironment);

using Kind = QVLFreqRespControls::ControlKind;
using Mouse = QVLSketch::MouseKind;
using Band = QVLFreqRespControls::FilterBand;
using P = juce::Point<float>;

constexpr int kFilterDisplay = 6;
// Frequencies sit on a logarithmic axis over this range, 318 points wide. For 1000 Hz, ln(1000 /
// 6.5092) / ln(61451 / 6.5092) is about 0.550, and 0.550 x 318 gives the x of 174.92 used below;
// 4000 Hz lands at 223.08 the same way.
constexpr QVLRange<float> kProductRange{6.5092f, 61451.0f};
constexpr int kScale = 30;
// Not a key of the fixture's `controls`, so events on the link bar carry the window as their
// originator.
constexpr int kLinkBar = 49;
constexpr float kHeight = 256.0f;

constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;
constexpr int kAlt = juce::ModifierKeys::altModifier;
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;

// Where things are with the values every case starts from (below): band 0's
// circle at 1000 Hz and +6, its low slope at 0 %, the link bar, the strip.
constexpr P kMainHandle{174.92f, 81.45f};
// The slope's square is 29 points left of the circle and level with it at 0 %. The circle's y
// follows from the half range of 16.5: 128 - 128 x 6 / 16.5 = 81.45.
constexpr P kLowSlope{145.92f, 81.45f};
constexpr P kLinkBarPoint{200.0f, 246.0f};
// The strip covers x from 298 to 318, so 310 is well inside it.
constexpr P kScaleStrip{310.0f, 20.0f};
constexpr P kNothing{30.0f, 30.0f};

using Entries = std::vector<std::pair<int, float>>;

// Turns a plain value such as 1000 Hz into the 0 to 1 scale that the change entries use, for
// comparison with them.
float normalised(int index, float plain)
{
    return parameterToNormalised(static_cast<unsigned>(index), plain);
}

float defaultOf(int index)
{
    return normalised(index, parameterDefinitions[static_cast<std::size_t>(index)].defaultValue);
}

/**
    The filter display's band handles over the real controls of parameters
    24 to 30, laid into a window that has keyboard focus, with `elsewhere`
    holding the focus when a case starts. Band 0 starts at 1000 Hz, +6 and
    slope 0 %; band 1 at its defaults.
*/
class FreqRespControlsWindowTest : public ::testing::Test
{
protected:
    // The window goes on the desktop and becomes visible before anything asks for focus, because
    // JUCE gives keyboard focus only to components that are showing. Focus is grabbed last, so
    // that a control found focused later got it from the element.
    void SetUp() override
    {
        window.setBounds(40, 40, 400, 300);
        window.addToDesktop(0);
        window.setVisible(true);
        elsewhere.setWantsKeyboardFocus(true);
        elsewhere.setBounds(330, 270, 40, 20);
        window.addAndMakeVisible(elsewhere);
        for (unsigned index = 24; index <= 30; ++index)
        {
            auto control =
                std::make_shared<juce::WMKSketchControl>(processor->getHostParameters()[index], index, &window);
            // The seven controls lie on top of each other with equal bounds, so bounds cannot tell
            // which one was hit. The tests therefore name the control themselves as the originator
            // of an event.
            control->setBounds(0, 0, 318, 256);
            window.addAndMakeVisible(*control);
            controls[static_cast<int>(index)] = control;
        }
        element = makeElement(filterBands);
        elsewhere.grabKeyboardFocus();
    }

    // Takes the native window down while the controls and the element still exist; the members are
    // destroyed only afterwards.
    void TearDown() override { window.removeFromDesktop(); }

    std::unique_ptr<QVLFreqRespControls> makeElement(std::vector<Band> const& bands, bool withControls = true)
    {
        QVLFreqRespControls::FilterBands description;
        description.setBands(bands);
        auto made = std::make_unique<QVLFreqRespControls>(kFilterDisplay, kProductRange, description, kScale,
                                                          kLinkBar, 48);
        made->setValueHalfRange(16.5f);
        // These are plain values, not normalised ones, and they go into the element alone. The
        // processor's parameters keep their own values, which is why tests that read those set or
        // sample them separately.
        made->mParameterValues[24].store(1000.0f);
        made->mParameterValues[25].store(6.0f);
        if (!withControls)
            return made;
        std::vector<std::shared_ptr<juce::WMKComponent>> components;
        // The map iterates by ascending index, so the controls are handed over in the order 24 to
        // 30.
        for (auto const& [index, control] : controls)
            components.push_back(control);
        made->addSketchComponents(components);
        return made;
    }

    // The event component is always the window, so positions are in window coordinates, while
    // `origin` is the component the mouse was really over. A null `origin` makes the window the
    // originator too, as for the link bar.
    juce::MouseEvent event(P at, P downAt, int modifiers, int clicks, juce::Component* origin)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys(modifiers), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &window,
                                origin != nullptr ? origin : &window, juce::Time(), downAt, juce::Time(), clicks,
                                false);
    }

    /** One event to the element; the entries it appended are kept in `changes`. */
    bool send(Mouse kind, P at, P downAt, int modifiers = 0, int clicks = 1, juce::Component* origin = nullptr)
    {
        // handleMouse only appends, so without this the entries of earlier events would still be
        // in the list. It also means that entries must be read before the next send, a release
        // included.
        changes.clear();
        return element->handleMouse(kind, event(at, downAt, modifiers, clicks, origin), changes);
    }

    /** Redraws the element's layer into a raster canvas, which also places the band controls. */
    void drawOnce()
    {
        // The surface draws straight into this buffer without owning it, so the buffer is declared
        // first and outlives the surface.
        std::vector<std::uint32_t> pixels(318 * 256);
        auto surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(318, 256), pixels.data(), 318 * 4);
        element->mLayersDirty = true;
        element->render(surface->getCanvas(), false);
    }

    // Keeps the order in which the element appended its changes, which expectEntries compares as
    // well.
    Entries entries() const
    {
        Entries got;
        for (auto const& c : changes)
            got.emplace_back(c.parameterIndex, c.value);
        return got;
    }

    /** The entry of one parameter in the last event's changes. */
    std::optional<float> entry(int index) const
    {
        for (auto const& c : changes)
            if (c.parameterIndex == index)
                return c.value;
        return std::nullopt;
    }

    juce::WMKSketchControl& control(int index) { return *controls.at(index); }

    float parameterValue(int index)
    {
        return processor->getHostParameters()[static_cast<std::size_t>(index)]->getValue();
    }

    // Gives -1 when the focus is on `elsewhere` or on nothing, so an unchanged focus after SetUp
    // reads as -1.
    int focusedControl() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        for (auto const& [index, c] : controls)
            if (c.get() == focused)
                return index;
        return -1;
    }

    // Members are destroyed in reverse order: the element goes first, then the controls, then the
    // window and last the processor. The controls were built with the processor's parameters and
    // the window's address, so both have to outlive them.
    std::unique_ptr<juce::WMKAudioProcessor> processor =
        std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
    juce::Component window;
    juce::Component elsewhere;
    std::map<int, std::shared_ptr<juce::WMKSketchControl>> controls;
    std::unique_ptr<QVLFreqRespControls> element;
    std::vector<QVLSketch::ParameterChange> changes;
};

void expectEntries(Entries const& got, Entries const& expected)
{
    // A failed ASSERT leaves only this helper, not the calling test, and it keeps the loop from
    // indexing past the end of the shorter list.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ(got[i].first, expected[i].first) << "entry " << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-5f) << "entry " << i;
    }
}

} // namespace

TEST_F(FreqRespControlsWindowTest, bandControlsShowTheSelectedKindAndFollowTheHandles)
{
    struct Shown
    {
        int index;
        bool hidden;
        bool passThrough;
    };
    // The states are those after `action` ran on a fresh element. A case may list only some of the
    // controls; the others are not checked.
    struct Case
    {
        char const* what;
        std::function<void(QVLFreqRespControls&)> action;
        std::vector<Shown> states;
        int highlighted;
    };
    // The circle is shared by a band's frequency and resonance controls, and the one not in front
    // is hidden and passes the mouse through. With the resonance highlighted, 24 becomes hidden
    // with its flag set, while 25 is shown and keeps its flag. The slope controls are hidden
    // without passing through, unless one is highlighted.
    Case const cases[] = {
        {"every band's frequency control after the hand-over", [](auto&) {},
         {{24, false, false}, {25, true, true}, {26, true, false}, {27, false, false}, {28, true, true},
          {29, true, false}},
         -1},
        {"highlighting a resonance shows it and every other band's frequency",
         [](auto& e) { e.setHighlightedControl(25); },
         {{24, true, true}, {25, false, true}, {26, true, false}, {27, false, false}, {28, true, true}},
         25},
        {"highlighting a slope shows the square's control",
         [](auto& e) { e.setHighlightedControl(29); },
         {{27, true, false}, {28, true, true}, {29, false, false}, {24, false, false}},
         29},
        {"highlighting no band's control after taking a band control: every frequency",
         [](auto& e) {
             e.setHighlightedControl(25);
             e.mActiveControlId.store(28);
             e.setHighlightedControl(3);
         },
         {{24, false, false}, {25, true, true}, {27, false, false}},
         3},
        {"highlighting no band's control otherwise keeps the controls",
         [](auto& e) {
             e.setHighlightedControl(25);
             e.mActiveControlId.store(kLinkBar);
             e.setHighlightedControl(3);
         },
         {{24, true, true}, {25, false, true}},
         3},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Handing the shared controls to a new element puts them back to showing the frequencies,
        // so a case does not inherit the state left by the one before.
        element = makeElement(filterBands);
        c.action(*element);
        for (auto const& s : c.states)
        {
            SCOPED_TRACE(s.index);
            EXPECT_EQ(control(s.index).getSketchPainter().mHandleHidden.load(), s.hidden);
            EXPECT_EQ(control(s.index).mPassThroughWhenHidden.load(), s.passThrough);
            EXPECT_TRUE(control(s.index).mValueInTooltip.load());
        }
        EXPECT_EQ(element->mHighlightedControl, c.highlighted);
    }

    // The scale control takes no keyboard focus and covers the strip along the right edge.
    auto const& scale = control(kScale);
    EXPECT_FALSE(scale.getWantsKeyboardFocus());
    auto const strip = scale.getSketchPainter().mHandleRect.load();
    EXPECT_EQ(std::vector<float>({strip.x, strip.y, strip.w, strip.h}), std::vector<float>({298, 0, 20, 256}));
    EXPECT_EQ(scale.getSketchPainter().mHandleRadius.load(), 0.0f);

    // A redraw places the controls: the circle's controls on it, a slope's grown by 1, radius 2,
    // turned by half the connector's angle (a slope at its maximum sits 29 up and 29 across).
    element = makeElement(filterBands);
    element->mParameterValues[26].store(100.0f);
    drawOnce();
    struct Placed
    {
        int index;
        std::vector<float> rect;
        float radius;
        float angle;
    };
    float const lowX = 174.92f;
    // Both main controls get a square of 36 around the circle's centre, twice the radius of 18.
    // The slope's square is 15 wide, hence the 7.5 on each side of its centre. At 100 % the
    // connector runs at 45 degrees, so half of it is pi / 8; band 1's slope is level with its
    // circle and is not turned.
    Placed const placed[] = {
        {24, {lowX - 18, 81.45f - 18, 36, 36}, 18, 0},
        {25, {lowX - 18, 81.45f - 18, 36, 36}, 18, 0},
        {26, {lowX - 29 - 7.5f, 81.45f - 29 - 7.5f, 15, 15}, 2, std::numbers::pi_v<float> / 8},
        {29, {223.08f + 29 - 7.5f, 128 - 7.5f, 15, 15}, 2, 0},
    };
    for (auto const& p : placed)
    {
        SCOPED_TRACE(p.index);
        auto const& painter = control(p.index).getSketchPainter();
        auto const r = painter.mHandleRect.load();
        std::vector<float> const got{r.x, r.y, r.w, r.h};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], p.rect[i], 0.01f);
        EXPECT_FLOAT_EQ(painter.mHandleRadius.load(), p.radius);
        EXPECT_NEAR(painter.mHandleAngle.load(), p.angle, 1e-5f);
    }
    // The circles are painted by the band controls' callback, in the control's parameter colour,
    // at the rectangle placed last; the strip's control has no callback.
    EXPECT_FALSE(static_cast<bool>(control(kScale).getSketchPainter().mDrawCallback));
    for (int index : {24, 25})
    {
        SCOPED_TRACE(index);
        auto& painter = control(index).getSketchPainter();
        ASSERT_TRUE(static_cast<bool>(painter.mDrawCallback));
        std::vector<std::uint32_t> pixels(318 * 256, 0);
        auto surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(318, 256), pixels.data(), 318 * 4);
        // The callback gets the painter and takes the rectangle from it, so this works only after
        // the drawOnce above has placed the controls.
        painter.mDrawCallback(surface->getCanvas(), &painter);
        // Rows are 318 pixels long and coordinates are truncated: (184.92, 91.45) reads pixel 184
        // of row 91.
        auto const at = [&pixels](float x, float y) {
            return pixels[static_cast<std::size_t>(y) * 318 + static_cast<std::size_t>(x)];
        };
        auto const& accent = parameterDefinitions[static_cast<std::size_t>(index)].accentColour[0];
        // Packs the colour as one 32-bit word with alpha in the top byte, then red, green and
        // blue, so the comparison counts on the N32 format having that order.
        auto const expected = (0xFFu << 24) | static_cast<std::uint32_t>(std::lround(accent.red * 255)) << 16
                              | static_cast<std::uint32_t>(std::lround(accent.green * 255)) << 8
                              | static_cast<std::uint32_t>(std::lround(accent.blue * 255));
        // This point is about 14 points from the centre, inside the radius of 18. The one checked
        // below is about 24 away, outside the circle but still within its 36-point bounds.
        EXPECT_EQ(at(lowX + 10.0f, 81.45f + 10.0f), expected);
        // A circle, not a square: the corners of its bounds stay clear of the fill.
        EXPECT_LT(at(lowX - 17.0f, 81.45f - 17.0f) >> 24, 0x40u);
    }
}

// Each row presses once on a new element and compares the return value, the entries in order, the
// active control and the focus. The order matters: a plain press on the circle gives frequency
// then resonance, a reset gives resonance then frequency.
TEST_F(FreqRespControlsWindowTest, aClickTakesOrResetsWhatItHitsAndMarksItActive)
{
    float const f1000 = normalised(24, 1000.0f);
    float const f4000 = normalised(27, 4000.0f);
    float const plus6 = normalised(25, 6.0f);
    struct Case
    {
        char const* what;
        P at;
        int modifiers;
        int clicks;
        bool doubleClickFocus;
        int activeBefore;
        // Index of the control the event originates from, with -1 standing for the window; in
        // `activeBefore`, `active` and `focused`, -1 stands for no control.
        int origin;
        bool handled;
        Entries expected;
        int active;
        int focused;
    };
    // With double-click focus on, a single press on a control that was not active leaves -1 as the
    // active one, although the focus still moves to 24. If 24 was active already, or the click is
    // a double one, it ends up active. Unhandled presses leave the previous value, as the two rows
    // with 26 show.
    Case const cases[] = {
        {"main handle", kMainHandle, kLeft, 1, false, -1, 24, true, {{24, f1000}, {25, plus6}}, 24, 24},
        {"main handle, double-click focus on", kMainHandle, kLeft, 1, true, 27, 24, true,
         {{24, f1000}, {25, plus6}}, -1, 24},
        {"main handle, double-click focus on, already active", kMainHandle, kLeft, 1, true, 24, 24, true,
         {{24, f1000}, {25, plus6}}, 24, 24},
        {"main handle, double click with double-click focus on: an ordinary click", kMainHandle, kLeft, 2, true,
         -1, 24, true, {{24, f1000}, {25, plus6}}, 24, 24},
        {"slope square", kLowSlope, kLeft, 1, false, -1, 26, true, {{26, 0.5f}}, 26, 26},
        {"link bar", kLinkBarPoint, kLeft, 1, false, -1, -1, true, {{24, f1000}, {27, f4000}}, kLinkBar, -1},
        {"scale strip", kScaleStrip, kLeft, 1, false, 24, -1, true, {}, kScale, -1},
        {"right click", kMainHandle, kRight, 1, false, 26, 24, false, {}, 26, -1},
        {"nothing", kNothing, kLeft, 1, false, 26, -1, false, {}, 26, -1},
        {"alt on the main handle", kMainHandle, kLeft | kAlt, 1, false, -1, 24, true,
         {{25, defaultOf(25)}, {24, defaultOf(24)}}, 24, 24},
        {"alt and shift on the main handle", kMainHandle, kLeft | kAlt | kShift, 1, false, -1, 24, true,
         {{25, defaultOf(25)}}, 24, 24},
        {"reset click on the main handle", kMainHandle, kLeft, 2, false, -1, 24, true,
         {{25, defaultOf(25)}, {24, defaultOf(24)}}, 24, 24},
        {"alt on a slope", kLowSlope, kLeft | kAlt, 1, false, -1, 26, true, {{26, defaultOf(26)}}, 26, 26},
        {"alt on the link bar", kLinkBarPoint, kLeft | kAlt, 1, false, -1, -1, true,
         {{24, defaultOf(24)}, {27, defaultOf(27)}, {25, defaultOf(25)}, {28, defaultOf(28)}}, kLinkBar, -1},
        {"alt and shift on the link bar", kLinkBarPoint, kLeft | kAlt | kShift, 1, false, -1, -1, true,
         {{25, defaultOf(25)}, {28, defaultOf(28)}}, kLinkBar, -1},
        {"alt and Ctrl on the link bar", kLinkBarPoint, kLeft | kAlt | kCtrl, 1, false, -1, -1, true,
         {{24, defaultOf(24)}, {27, defaultOf(27)}, {25, defaultOf(25)}, {28, defaultOf(28)}, {26, defaultOf(26)},
          {29, defaultOf(29)}},
         kLinkBar, -1},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        element = makeElement(filterBands);
        element->mDoubleClickFocus = c.doubleClickFocus;
        element->mActiveControlId.store(c.activeBefore);
        elsewhere.grabKeyboardFocus();
        float const scaleBefore = parameterValue(kScale);
        juce::Component* origin = c.origin >= 0 ? &control(c.origin) : nullptr;

        // Entries and the active control are checked before the release below, because that send
        // clears the list.
        EXPECT_EQ(send(Mouse::down, c.at, c.at, c.modifiers, c.clicks, origin), c.handled);
        expectEntries(entries(), c.expected);
        EXPECT_EQ(element->mActiveControlId.load(), c.active);
        if (c.handled)
            send(Mouse::up, c.at, c.at, c.modifiers & ~(kLeft | kRight), c.clicks, origin);
        EXPECT_EQ(focusedControl(), c.focused);
        // Only the strip steps its parameter, once.
        bool const onStrip = c.at == kScaleStrip;
        // The strip moves the processor's own parameter by half its normalised range and reports
        // no entry. Reading it after both press and release shows that the release does not step
        // it again.
        EXPECT_NEAR(parameterValue(kScale), scaleBefore + (onStrip ? 0.5f : 0.0f), 1e-6f);
        if (onStrip)
        {
            EXPECT_EQ(element->getFocusRing().width, 0.0f);
        }
    }
}

TEST_F(FreqRespControlsWindowTest, dragsMoveByTheModifiersRulesAndTheResonanceStaysInView)
{
    // The owner hands the written values back every frame, as the panel does.
    auto const follow = [this] {
        for (auto const& c : changes)
        {
            auto const index = static_cast<unsigned>(c.parameterIndex);
            element->mParameterValues[index].store(
                quantiseParameterValue(index, StepGranularity::fine, parameterFromNormalised(index, c.value)));
        }
    };
    // Starts over with a new element and presses at `from`, then runs the moves in turn. Entries
    // are written back only after drags, not after the press. The last move's entries stay in
    // `changes` for the caller to read before it releases.
    auto const drag = [this, follow](P from, std::vector<std::pair<P, int>> const& moves, int downModifiers = 0) {
        element = makeElement(filterBands);
        send(Mouse::down, from, from, kLeft | downModifiers, 1, &control(24));
        for (auto const& [to, modifiers] : moves)
        {
            send(Mouse::drag, to, from, kLeft | modifiers, 1, &control(24));
            follow();
        }
    };
    auto const release = [this](P at) { send(Mouse::up, at, at); };

    // Ctrl: 10 points move as far as 2 without it.
    drag(kMainHandle, {{kMainHandle + P(2, 0), 0}});
    float const twoPoints = *entry(24);
    release(kMainHandle);
    drag(kMainHandle, {{kMainHandle + P(10, 0), kCtrl}}, kCtrl);
    EXPECT_NEAR(*entry(24), twoPoints, 1e-6f);
    release(kMainHandle);
    EXPECT_GT(twoPoints, normalised(24, 1000.0f));

    // Pressing Ctrl mid-drag re-anchors: no jump, then fine steps from there.
    drag(kMainHandle, {{kMainHandle + P(20, 0), 0}});
    float const twenty = *entry(24);
    // The pointer has not moved here, only Ctrl is new. Without a re-anchor the whole 20 points
    // would be rescaled to 4 and the frequency would jump back.
    send(Mouse::drag, kMainHandle + P(20, 0), kMainHandle, kLeft | kCtrl, 1, &control(24));
    follow();
    // Within one step of the fine grid (1 Hz) of where the pointer was.
    EXPECT_NEAR(*entry(24), twenty, 3e-4f);
    send(Mouse::drag, kMainHandle + P(30, 0), kMainHandle, kLeft | kCtrl, 1, &control(24));
    float const fine = *entry(24);
    release(kMainHandle);
    // The 10 points moved with Ctrl held count as 2, so 20 coarse points plus 10 fine ones should
    // end where a plain drag of 22 does.
    drag(kMainHandle, {{kMainHandle + P(22, 0), 0}});
    // The start value was quantised to the fine grid at the re-anchor.
    EXPECT_NEAR(fine, *entry(24), 3e-4f);
    release(kMainHandle);

    // alt+Ctrl upwards: the resonance up, the slope down.
    drag(kMainHandle, {{kMainHandle + P(0, -20), kAlt | kCtrl}}, kAlt | kCtrl);
    EXPECT_LT(*entry(26), 0.5f);
    EXPECT_GT(*entry(25), normalised(25, 6.0f));
    EXPECT_FALSE(entry(24).has_value());
    release(kMainHandle);

    // Shift: a drag that first goes sideways changes only the frequency until the release.
    drag(kMainHandle, {{kMainHandle + P(10, 1), kShift}, {kMainHandle + P(10, 60), kShift}}, kShift);
    EXPECT_TRUE(entry(24).has_value());
    EXPECT_FALSE(entry(25).has_value());
    release(kMainHandle);
    // ... and one that first goes up only the resonance, with focus on the resonance control.
    drag(kMainHandle, {{kMainHandle + P(1, -10), kShift}, {kMainHandle + P(60, -10), kShift}}, kShift);
    EXPECT_FALSE(entry(24).has_value());
    EXPECT_TRUE(entry(25).has_value());
    EXPECT_EQ(focusedControl(), 25);
    release(kMainHandle);

    // A drag with alt alone changes nothing after the reset at the press.
    drag(kMainHandle, {{kMainHandle + P(10, 10), kAlt}}, kAlt);
    EXPECT_TRUE(changes.empty());
    release(kMainHandle);

    // The link bar moves both frequencies by the width's share, fine or not.
    element = makeElement(filterBands);
    send(Mouse::down, kLinkBarPoint, kLinkBarPoint, kLeft | kCtrl, 1, nullptr);
    // 31.8 points are a tenth of the width of 318, and both entries rise by the full 0.1. With the
    // fine rule of the circle, Ctrl would have cut this to 0.02.
    send(Mouse::drag, kLinkBarPoint + P(31.8f, 0), kLinkBarPoint, kLeft | kCtrl, 1, nullptr);
    expectEntries(entries(), {{24, normalised(24, 1000.0f) + 0.1f}, {27, normalised(27, 4000.0f) + 0.1f}});
    release(kLinkBarPoint);

    // A full-height drag moves a slope by R / 24 of its range, upwards increasing.
    element = makeElement(filterBands);
    send(Mouse::down, kLowSlope, kLowSlope, kLeft, 1, &control(26));
    // R is the half range of 16.5, and 16.5 / 24 = 0.6875. Added to the start of 0.5 this gives
    // 1.1875, so the entry is expected unclamped, above 1.
    send(Mouse::drag, kLowSlope + P(0, -kHeight), kLowSlope, kLeft, 1, &control(26));
    expectEntries(entries(), {{26, 0.5f + 0.6875f}});
    release(kLowSlope);

    // The resonance stops at floor(R / 6) x 6: +12 at R = 16.5, +30 at R = 33 on a wider band.
    drag(kMainHandle, {{kMainHandle + P(0, -200), 0}});
    EXPECT_NEAR(*entry(25), normalised(25, 12.0f), 1e-6f);
    release(kMainHandle);
    // A copy, so the shared table keeps its range for the other tests.
    auto wide = filterBands;
    wide[0].verticalRange = QVLRange<float>{-48.0f, 48.0f};
    element = makeElement(wide);
    element->setValueHalfRange(33.0f);
    // The press has to hit the circle where this band draws it. The normalised resonance is spread
    // over -48 to +48, hence times 96 minus 48, and a value of 33 is half the height away from the
    // axis at 128.
    P const wideHandle(kMainHandle.x, 128.0f - 0.5f * 256.0f * (normalised(25, 6.0f) * 96.0f - 48.0f) / 33.0f);
    send(Mouse::down, wideHandle, wideHandle, kLeft, 1, &control(24));
    send(Mouse::drag, P(kMainHandle.x, -400.0f), wideHandle, kLeft, 1, &control(24));
    EXPECT_NEAR(*entry(25), (30.0f + 48.0f) / 96.0f, 1e-6f);
    // Continues the same gesture from beyond the top to beyond the bottom, showing that the limit
    // holds on both sides: floor(33 / 6) x 6 = 30 either way.
    send(Mouse::drag, P(kMainHandle.x, 900.0f), wideHandle, kLeft, 1, &control(24));
    EXPECT_NEAR(*entry(25), (-30.0f + 48.0f) / 96.0f, 1e-6f);
}

TEST_F(FreqRespControlsWindowTest, aDragEventAllocatesNothing)
{
    // Through the frequency control, so the focus moves there at the press, and with Ctrl
    // pressed on the way, so a re-anchor happens inside the counted events too.
    changes.reserve(16);
    element->handleMouse(Mouse::down, event(kMainHandle, kMainHandle, kLeft, 1, &control(24)), changes);
    auto const first = event(kMainHandle + P(5, -3), kMainHandle, kLeft, 1, &control(24));
    auto const fine = event(kMainHandle + P(9, -6), kMainHandle, kLeft | kCtrl, 1, &control(24));
    auto const link = event(kLinkBarPoint + P(4, 0), kLinkBarPoint, kLeft, 1, nullptr);
    changes.clear();

    AllocationCounter::Scope scope;
    element->handleMouse(Mouse::drag, first, changes);
    element->handleMouse(Mouse::drag, fine, changes);
    // The same event again, now with Ctrl already held, runs the ordinary fine path after the
    // re-anchor.
    element->handleMouse(Mouse::drag, fine, changes);
    EXPECT_EQ(scope.allocations(), 0);
    // Three drags of two entries each, frequency and resonance; handleMouse is called directly
    // here, so nothing clears the list in between.
    EXPECT_EQ(changes.size(), 6u);
    EXPECT_EQ(focusedControl(), 24);

    // Ends the gesture on the circle before the link bar is pressed. The press itself stays
    // outside the second count.
    element->handleMouse(Mouse::up, fine, changes);
    changes.clear();
    element->handleMouse(Mouse::down, event(kLinkBarPoint, kLinkBarPoint, kLeft, 1, nullptr), changes);
    changes.clear();
    AllocationCounter::Scope linkScope;
    element->handleMouse(Mouse::drag, link, changes);
    EXPECT_EQ(linkScope.allocations(), 0);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(FreqRespControlsWindowTest, theScaleStripFlagFollowsThePointer)
{
    struct Step
    {
        Mouse kind;
        P at;
        bool hover;
    };
    // The rows run on one element and build on each other. The strip begins at x = 298 inclusive,
    // so 297 is still outside. A press keeps the flag set while the drag leaves the strip, and the
    // release then clears it because the pointer is outside. An exit clears it even at a point
    // within the strip.
    Step const steps[] = {
        {Mouse::move, {297.0f, 50.0f}, false}, {Mouse::move, {298.0f, 50.0f}, true},
        {Mouse::move, {200.0f, 50.0f}, false}, {Mouse::move, {310.0f, 50.0f}, true},
        {Mouse::exit, {310.0f, 50.0f}, false}, {Mouse::move, {310.0f, 50.0f}, true},
        {Mouse::down, kScaleStrip, true},     {Mouse::drag, {100.0f, 50.0f}, true},
        {Mouse::up, {100.0f, 50.0f}, false},  {Mouse::move, {310.0f, 50.0f}, true},
        {Mouse::down, kNothing, false},
    };
    int row = 0;
    for (auto const& s : steps)
    {
        SCOPED_TRACE(row++);
        // A drag or release reports where its press happened, which is on the strip for the rows
        // that use them.
        P const downAt = s.kind == Mouse::drag || s.kind == Mouse::up ? kScaleStrip : s.at;
        send(s.kind, s.at, downAt, s.kind == Mouse::move || s.kind == Mouse::exit ? 0 : kLeft);
        EXPECT_EQ(element->mScaleStripHover.load(), s.hover);
    }
}

TEST_F(FreqRespControlsWindowTest, mouseFailuresCarryTheirTexts)
{
    // A band whose resonance id holds no value; the table is copied so that the original stays
    // intact.
    auto withoutResonance = filterBands;
    withoutResonance[0].resonanceId = QVLChecked<int>();
    struct Case
    {
        char const* what;
        std::vector<Band> bands;
        P at;
        int modifiers;
        int clicks;
        char const* message;
    };
    // Without a resonance the circle sits where the frequency and an axis of 0 put it.
    P const circle{174.92f, 128.0f};
    // Both resets have to write the missing resonance, so asking for its id throws. The last row
    // has a single band and a press that hits no handle; its text is the one libc++ gives for a
    // failed vector::at, so it depends on the standard library.
    Case const cases[] = {
        {"alt-click on a band without resonance", withoutResonance, circle, kAlt, 1, "QVLChecked: value not valid"},
        {"reset click on a band without resonance", withoutResonance, circle, 0, 2, "QVLChecked: value not valid"},
        {"a press that misses the handles with one band", {filterBands[0]}, kNothing, 0, 1, "vector"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        element = makeElement(c.bands, false);
        try
        {
            send(Mouse::down, c.at, c.at, kLeft | c.modifiers, c.clicks);
            // Reached only if the press did not throw, in which case the catch below would never
            // report anything.
            ADD_FAILURE() << "no exception";
        }
        catch (std::exception const& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(FreqRespControlsWindowTest, arrowKeysOnABandsControlMoveFocusBetweenFrequencyAndResonance)
{
    // Mid-range leaves the resonance room to rise, so the comparison after the up key cannot fail
    // for lack of range.
    processor->getHostParameters()[25]->setValueNotifyingHost(0.5f);
    processor->getHostParameters()[24]->setValueNotifyingHost(normalised(24, 1000.0f));
    runMessageLoop(50);
    float const resonance = parameterValue(25);
    float const frequency = parameterValue(24);

    control(24).grabKeyboardFocus();
    ASSERT_EQ(focusedControl(), 24);
    // The second argument is the control the key was typed on. Up belongs to the resonance, so one
    // key press both moves the focus from 24 to 25 and raises the value there.
    EXPECT_TRUE(element->keyPressed(juce::KeyPress(juce::KeyPress::upKey), &control(24)));
    EXPECT_EQ(focusedControl(), 25);
    EXPECT_GT(parameterValue(25), resonance);
    // Reports the key's release on the control where it was typed, even though the focus has moved
    // on, before the next key is pressed.
    element->keyStateChanged(false, &control(24));

    EXPECT_TRUE(element->keyPressed(juce::KeyPress(juce::KeyPress::leftKey), &control(25)));
    EXPECT_EQ(focusedControl(), 24);
    EXPECT_LT(parameterValue(24), frequency);
    element->keyStateChanged(false, &control(25));

    // Keys that stay on their control, other keys and other components are not the element's.
    EXPECT_FALSE(element->keyPressed(juce::KeyPress(juce::KeyPress::rightKey), &control(24)));
    EXPECT_FALSE(element->keyPressed(juce::KeyPress(juce::KeyPress::downKey), &control(25)));
    EXPECT_FALSE(element->keyPressed(juce::KeyPress('a'), &control(24)));
    EXPECT_FALSE(element->keyPressed(juce::KeyPress(juce::KeyPress::upKey), &elsewhere));
    EXPECT_EQ(focusedControl(), 24);
}

} // namespace freq_resp_controls_window_test
