/*
 * Checks how the editor window gets its size and how its settings are stored. The tests open an
 * editor from the fixture, ask for a size through applyWindowSize or setUiScalePercent, then read
 * back the bounds, the requested size, the scale and the banner's zoom buttons. The unscaled
 * window is 466 wide with the pane closed and 826 with it open, so an expected scale is the
 * resulting width divided by one of these. Parent components that refuse or record bounds are
 * locals of a test, which detaches the editor, owned by the fixture, before they go out of scope.
 */
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/editor/MidiLearnOverlay.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/presets/WindowScaleChoices.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace editor_window_test {

namespace
{
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object.
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** Plays a host that refuses sizes while `refuse` is set: it puts the editor back at its last accepted bounds. */
class RefusingParent : public juce::Component
{
public:
    // JUCE calls this after the child's bounds have changed, so a refusal is a second setBounds
    // nested in the editor's own one. By the time the editor's call returns, the old bounds are
    // back.
    void childBoundsChanged(juce::Component* child) override
    {
        if (!refuse)
        {
            accepted = child->getBounds();
            return;
        }
        // The setBounds below enters this method again for the same child; the flag makes that
        // nested call do nothing.
        if (!restoring)
        {
            restoring = true;
            child->setBounds(accepted);
            restoring = false;
        }
    }

    bool refuse = false;
    bool restoring = false;
    // Starts empty, so it has to be filled before `refuse` is set, either by a resize that was let
    // through or by assignment. Otherwise a refusal would shrink the editor to nothing.
    juce::Rectangle<int> accepted;
};

class EditorWindowTest : public editor_test::EditorTest
{
protected:
    /** Replaces the fixture's processor by one that believes it runs as AAX (453 to 1511 pixels wide). */
    void makeAaxProcessor()
    {
        // JUCE's AudioProcessor constructor picks this type up, so it is set before makeProcessor
        // and put back straight after; otherwise later processors would count as AAX too.
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AAX);
        processor = makeProcessor();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        prepare();
    }

    juce::WMKTextButton& bannerButton(int id) { return *Access::bannerToolbar(*editor)->mButtons.at(id); }
};
} // namespace

TEST(WindowScaleChoices, OffersTheNeighboursOfTheClosestPermittedSize)
{
    struct Case
    {
        int current;
        unsigned minimum;
        unsigned maximum;
        unsigned base;
        WindowSizeChoice expected;
    };
    // 200 % of 826 is 1652, past 1511, so the closest permitted size is 140 % (1156): it cannot
    // grow, and `larger` repeats 140 itself. 110 lies midway between 100 and 120; the neighbours
    // 80 and 120 show the tie going to 100. When no size fits, as with a minimum above the
    // maximum, both flags are false and both sizes are 100.
    Case const cases[] = {
        {100, 100, 2000, 466, {true, true, 80, 120}},
        {100, 453, 1511, 466, {true, false, 100, 120}},
        {200, 453, 1511, 826, {false, true, 120, 140}},
        {110, 100, 2000, 466, {true, true, 80, 120}},
        {100, 5000, 6000, 466, {false, false, 100, 100}},
        {100, 2000, 100, 466, {false, false, 100, 100}},
    };
    for (auto const& c : cases)
    {
        auto const choice = windowScaleChoices(c.current, c.minimum, c.maximum, c.base);
        auto const label = std::to_string(c.current) + " in " + std::to_string(c.minimum) + ".."
                           + std::to_string(c.maximum) + " of " + std::to_string(c.base);
        EXPECT_EQ(choice.canGrow, c.expected.canGrow) << label;
        EXPECT_EQ(choice.canShrink, c.expected.canShrink) << label;
        EXPECT_EQ(choice.smaller, c.expected.smaller) << label;
        EXPECT_EQ(choice.larger, c.expected.larger) << label;
    }
}

TEST_F(EditorWindowTest, TheWindowTakesTheScaledSizeWithinTheFormatsLimits)
{
    struct Case
    {
        const char* name;
        bool aax;
        bool paneOpen;
        float scale;
        int width;
        int height;
        /** The banner's grow and shrink buttons' states afterwards. */
        unsigned growState;
        unsigned shrinkState;
        // Names the size one step up, or the largest permitted step when there is none above: 1.4x
        // for the window clamped to 183 %.
        const char* growTooltip;
    };
    // The height follows from the clamped width and is cut to whole pixels: 0.8 asks for 373, is
    // raised to 453, and 410 x 453 / 466 = 398.6 gives 398. Negative scales, NaN and negative
    // infinity end at the narrowest width, positive infinity at the widest.
    Case const cases[] = {
        {"AAX, open, 2.0: clamped to 1511 (183 %)", true, true, 2.0f, 1511, 750, 0, 1, "Zoom: 1.4x"},
        {"AAX, closed, 0.8: raised to 453 (97 %)", true, false, 0.8f, 453, 398, 1, 0, "Zoom: 1.2x"},
        {"AAX, a negative scale", true, false, -1.0f, 453, 398, 1, 0, "Zoom: 1.2x"},
        {"AAX, open, 1.0", true, true, 1.0f, 826, 410, 1, 1, "Zoom: 1.2x"},
        {"other formats, a negative scale", false, false, -0.5f, 100, 87, 1, 0, "Zoom: 1.0x"},
        {"other formats, closed, 2.0", false, false, 2.0f, 932, 820, 0, 1, "Zoom: 2.0x"},
        {"other formats, a NaN scale", false, false, kNaN, 100, 87, 1, 0, "Zoom: 1.0x"},
        {"other formats, an infinite scale", false, true, kInf, 2000, 992, 0, 1, "Zoom: 2.0x"},
        {"other formats, a negative infinite scale", false, true, -kInf, 100, 49, 1, 0, "Zoom: 1.0x"},
    };
    for (auto const& c : cases)
    {
        // The wrapper type is fixed when a processor is constructed, so each case needs a new one.
        if (c.aax)
            makeAaxProcessor();
        else
        {
            processor = makeProcessor();
            prepare();
        }
        openEditor(false);
        // True says that the window kept the size it was given, not that the scale was met:
        // clamped cases return true as well.
        EXPECT_TRUE(editor->applyWindowSize(c.paneOpen, c.scale)) << c.name;
        EXPECT_EQ(editor->getWidth(), c.width) << c.name;
        EXPECT_EQ(editor->getHeight(), c.height) << c.name;
        EXPECT_EQ(Access::requestedWidth(*editor), c.width) << c.name;
        EXPECT_EQ(Access::requestedHeight(*editor), c.height) << c.name;
        float const base = c.paneOpen ? 826.0f : 466.0f;
        // The scale is recomputed from the final width, so 2.0 clamped to 1511 reads 1511 / 826,
        // about 1.83.
        EXPECT_EQ(Access::windowScale(*editor).load(), static_cast<float>(c.width) / base) << c.name;
        EXPECT_EQ(bannerButton(17).currentState(), c.growState) << c.name;
        EXPECT_EQ(bannerButton(18).currentState(), c.shrinkState) << c.name;
        EXPECT_EQ(bannerButton(17).mTooltipText, c.growTooltip) << c.name;
        // The editor has to go before the next round replaces the processor it was opened on.
        closeEditor();
    }
}

TEST_F(EditorWindowTest, ARefusedSizeIsAdoptedAndReported)
{
    openEditor(false);
    RefusingParent host;
    host.addAndMakeVisible(*editor);
    // This accepted resize fills host.accepted with 559 x 491, the bounds that the refusal below
    // returns to; 466 x 1.2 = 559.2 is cut to 559.
    ASSERT_TRUE(editor->applyWindowSize(false, 1.2f));
    ASSERT_EQ(editor->getBounds().getWidth(), 559);

    host.refuse = true;
    EXPECT_FALSE(editor->applyWindowSize(false, 2.0f));
    // The adopted scale comes from the whole-pixel width and is slightly below 1.2, which is why
    // the comparison uses this quotient.
    float const adopted = 559.0f / 466.0f;
    EXPECT_EQ(editor->getWidth(), 559);
    EXPECT_EQ(editor->getHeight(), 491);
    EXPECT_EQ(Access::requestedWidth(*editor), 559);
    EXPECT_EQ(Access::requestedHeight(*editor), 491);
    EXPECT_EQ(Access::windowScale(*editor).load(), adopted);
    EXPECT_EQ(Access::rootLayer(*editor).getTransform(), juce::AffineTransform::scale(adopted, adopted));
    host.removeChildComponent(editor.get());
}

// A parent that sizes the editor as a host or a window manager would: the
// editor takes its requested size back, and the parent hears of it.
TEST_F(EditorWindowTest, AStretchedWindowTakesItsRequestedSizeBack)
{
    struct Parent : juce::Component
    {
        void childBoundsChanged(juce::Component* child) override { heard = child->getBounds(); }
        juce::Rectangle<int> heard;
    };
    struct Case
    {
        char const* name;
        bool paneOpen;
        float scale;
        int width;
        int height;
    };
    Case const cases[] = {
        {"closed, 1.0", false, 1.0f, 466, 410},
        {"open, 1.2", true, 1.2f, 991, 491},
        {"closed, 2.0", false, 2.0f, 932, 820},
    };
    openEditor(false);
    EXPECT_FALSE(editor->isResizable()) << "the window offers no size of its own choosing";
    Parent host;
    host.addAndMakeVisible(*editor);
    for (auto const& c : cases)
    {
        ASSERT_TRUE(editor->applyWindowSize(c.paneOpen, c.scale)) << c.name;
        // Neither rectangle matches a case's size, so each setBounds is a real change that JUCE
        // reports.
        for (auto const stretched : {juce::Rectangle<int>(0, 0, 900, 700), juce::Rectangle<int>(0, 0, 120, 90)})
        {
            editor->setBounds(stretched);
            // Polls instead of reading at once, which lets the editor restore its size in a later
            // message.
            EXPECT_TRUE(waitFor([&] { return editor->getWidth() == c.width && editor->getHeight() == c.height; },
                                5000))
                << c.name << ": " << editor->getBounds().toString();
            // The last bounds the parent heard must be the restored ones, not the stretched ones.
            EXPECT_EQ(host.heard, juce::Rectangle<int>(0, 0, c.width, c.height)) << c.name;
            EXPECT_EQ(Access::windowScale(*editor).load(), static_cast<float>(c.width) / (c.paneOpen ? 826.0f : 466.0f))
                << c.name;
        }
    }
    host.removeChildComponent(editor.get());
}

TEST_F(EditorWindowTest, AMenuSizeIsStoredWhenTheHostTakesTheWindowEvenIfTheFormatClampedIt)
{
    makeAaxProcessor();
    openEditor(false);
    // The open pane is what brings the clamp into play: closed, 200 % would be 932 and fit below
    // 1511.
    editor->setAdvancedPaneOpen(true, false);
    auto& lookAndFeel = juce::WMKLookAndFeelWrapper::getShared()->lookAndFeel;

    editor->setUiScalePercent(200.0f);
    EXPECT_EQ(editor->getWidth(), 1511) << "826 x 2 is past the format's widest window";
    EXPECT_EQ(bannerButton(17).mTooltipText, "Zoom: 1.4x") << "the banner is told 183 %";
    // The percentage asked for is stored, not the 183 % it was clamped to. A newly built
    // WMKUserPrefs does the reading.
    EXPECT_EQ(juce::WMKUserPrefs(juce::productPreferenceDomains()).mUIScale.value(), 200);
    EXPECT_EQ(lookAndFeel.mScalePercent.load(), 200);

    RefusingParent host;
    host.addAndMakeVisible(*editor);
    // The editor already has its size when it joins this host, so the accepted bounds are copied
    // in by hand.
    host.accepted = editor->getBounds();
    host.refuse = true;
    // 120 % of 826 is 991, within the format's limits, so only the host's refusal can keep the
    // width at 1511.
    editor->setUiScalePercent(120.0f);
    EXPECT_EQ(editor->getWidth(), 1511);
    EXPECT_EQ(juce::WMKUserPrefs(juce::productPreferenceDomains()).mUIScale.value(), 200)
        << "a refused size is not stored";
    EXPECT_EQ(lookAndFeel.mScalePercent.load(), 200);
    host.removeChildComponent(editor.get());
}

TEST_F(EditorWindowTest, AMenuSizeThatIsNotFiniteChangesNeitherTheWindowNorTheStoredSize)
{
    openEditor(false);
    editor->setUiScalePercent(120.0f);
    ASSERT_EQ(editor->getWidth(), 559);
    auto& lookAndFeel = juce::WMKLookAndFeelWrapper::getShared()->lookAndFeel;
    // applyWindowSize clamps such scales to a usable width, but here they must be dropped before
    // anything is resized or stored. The 120 set above makes an unwanted change visible.
    for (float percent : {kNaN, kInf, -kInf})
    {
        editor->setUiScalePercent(percent);
        EXPECT_EQ(editor->getWidth(), 559) << percent;
        EXPECT_EQ(juce::WMKUserPrefs(juce::productPreferenceDomains()).mUIScale.value(), 120) << percent;
        EXPECT_EQ(lookAndFeel.mScalePercent.load(), 120) << percent;
    }
}

TEST_F(EditorWindowTest, TheMidiLearnOverlayCoversTheRootLayerWhateverSizeTheWindowTakes)
{
    openEditor(false);
    // A reference to the editor's own pointer: the assignment below installs the overlay in the
    // editor, and the reset at the end takes it out again.
    auto& overlay = Access::midiLearnOverlay(*editor);
    overlay = std::make_shared<juce::WMKAudioProcessorEditor::MidiLearnOverlay>();
    auto& root = Access::rootLayer(*editor);
    // Compares in the root layer's own unscaled coordinates; the window scale is a transform on
    // that layer and does not alter getWidth or getHeight.
    auto const covered = [&] {
        return overlay->getBounds() == juce::Rectangle<int>(root.getWidth(), root.getHeight());
    };
    // With an empty root layer, an overlay that was never laid out would count as covering it.
    ASSERT_FALSE(root.getBounds().isEmpty());

    EXPECT_TRUE(editor->applyWindowSize(false, 1.2f));
    EXPECT_TRUE(covered()) << overlay->getBounds().toString();

    // A host that refuses the size: the window keeps its size, the overlay still covers the root layer.
    RefusingParent host;
    host.addAndMakeVisible(*editor);
    host.accepted = editor->getBounds();
    host.refuse = true;
    // Deliberately wrong bounds: without them the check after the refusal would pass on the layout
    // left by the accepted resize.
    overlay->setBounds(1, 2, 3, 4);
    EXPECT_FALSE(editor->applyWindowSize(false, 2.0f));
    EXPECT_TRUE(covered()) << overlay->getBounds().toString();
    host.removeChildComponent(editor.get());
    overlay.reset();
}

TEST_F(EditorWindowTest, SetDarkModeStoresThePreferenceForLaterEditors)
{
    openEditor(false);
    editor->setDarkMode(1);
    EXPECT_EQ(editor->sketchHost.mTheme.value.load(), 1);
    juce::WMKUserPrefs stored(juce::productPreferenceDomains());
    EXPECT_EQ(stored.mDarkMode.value(), juce::WMKUserPrefs::DarkMode::On);

    // Switching back as well means that neither result can come from a default that happened to
    // match.
    editor->setDarkMode(0);
    EXPECT_EQ(editor->sketchHost.mTheme.value.load(), 0);
    juce::WMKUserPrefs storedAgain(juce::productPreferenceDomains());
    EXPECT_EQ(storedAgain.mDarkMode.value(), juce::WMKUserPrefs::DarkMode::Off);
}

} // namespace editor_window_test
