/*
 * Opens an editor and checks the component tree that results: which container holds a control and
 * where, how stored preferences reach the controls, the stacking of the root layer, and two slider
 * records joined into one range control. Whatever shapes the editor, a preference or a definition
 * record, is changed before openEditor(), and the tests then read the editor's parts through
 * Access. The control list is indexed by parameter, 48 entries long, and the tests rely on that
 * order when they look up a control.
 */
#include "tests/ui/editor/EditorTestSupport.h"

#include "tests/support/ScopedDefinitionTables.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKRangeControl.h"
#include "ui/controls/WMKSlider.h"

#include <vector>

namespace editor_builder_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using editor_test::setPreferences;
using Access = juce::EditorTestAccess;
using Prefs = juce::WMKUserPrefs;

using EditorBuilderTest = editor_test::EditorTest;
} // namespace

TEST_F(EditorBuilderTest, ControlsLandInTheirContainersInContainerCoordinates)
{
    auto& e = openEditor(false);
    auto& pages = Access::advancedPages(e);
    struct Case
    {
        std::size_t index;
        juce::Component* container;
        juce::Point<int> position;
    };
    // Positions are relative to the container. Control 33 sits at x = 0 although its page starts
    // at x = 364, just like control 23 on the first page. For control 1 the expected place is read
    // from its definition record and cut to whole pixels.
    Case const cases[] = {
        {23, pages.at(0).get(), {0, 34}},
        {33, pages.at(1).get(), {0, 34}},
        {0, &Access::sideLayer(e), {5, 225}},
        {1, &Access::mainLayer(e), {static_cast<int>(parameterDefinitions[1].bounds.x),
                                    static_cast<int>(parameterDefinitions[1].bounds.y)}},
    };
    auto& controls = Access::controls(e);
    for (auto const& c : cases)
    {
        auto& control = *controls.at(c.index);
        EXPECT_EQ(control.getParentComponent(), c.container) << c.index;
        EXPECT_EQ(control.getPosition(), c.position) << c.index;
        EXPECT_TRUE(control.isVisible()) << c.index;
    }
    // Stops on a wrong count; the loop then proves that position i in the list holds parameter i.
    ASSERT_EQ(controls.size(), 48u);
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->getParameterIndex(), static_cast<int>(i));
    EXPECT_EQ(pages.at(0)->getBounds(), juce::Rectangle<int>(0, 0, 360, 358));
    // The second page starts 4 pixels after the 360-pixel width of the first.
    EXPECT_EQ(pages.at(1)->getBounds(), juce::Rectangle<int>(364, 0, 360, 358));
}

TEST_F(EditorBuilderTest, PreferencesReachEveryControl)
{
    struct Case
    {
        int scrolling;
        int granularity;
    };
    for (auto const c : {Case{0, 1}, Case{1, 0}})
    {
        SCOPED_TRACE(testing::Message() << "Scrolling " << c.scrolling << ", Granularity " << c.granularity);
        // Set ahead of openEditor(), so the editor built in this round starts from these values.
        setPreferences([&](Prefs& p) {
            p.mScrolling.set(static_cast<Prefs::Scrolling>(c.scrolling));
            p.mGranularity.set(static_cast<Prefs::Granularity>(c.granularity));
        });
        openEditor(false);
        int wheels = 0;
        for (auto const& control : Access::controls(*editor))
        {
            auto const kind = static_cast<int>(control->getDefinition().controlKind);
            // Controls of these three kinds take the wheel, and only while Scrolling is 1; any
            // other kind stays off in both rounds.
            bool const wheelKind = kind == 0 || kind == 6 || kind == 13;
            EXPECT_EQ(control->mWheelEnabled.load(), c.scrolling == 1 && wheelKind) << control->getParameterIndex();
            EXPECT_EQ(control->mCoarseByDefault, c.granularity) << control->getParameterIndex();
            EXPECT_EQ(editor->sketchHost.control(static_cast<unsigned>(control->getParameterIndex())), control);
            wheels += control->mWheelEnabled.load() ? 1 : 0;
        }
        // Without this count the loop would also pass if no control were of a wheel kind, since
        // false would match false throughout.
        if (c.scrolling == 1)
        {
            EXPECT_GT(wheels, 0);
        }
        closeEditor();
    }
}

TEST_F(EditorBuilderTest, TheRootLayerStacksItsChildrenInOrder)
{
    auto& e = openEditor(false);
    auto& root = Access::rootLayer(e);
    // Child order is drawing order, back to front: the sketch host lies at the bottom and the
    // modal viewer covers everything else.
    std::vector<juce::Component*> const expected = {
        &e.sketchHost,
        &Access::advancedLayer(e),
        &Access::mainLayer(e),
        &Access::sideLayer(e),
        Access::hudStrip(e).get(),
        Access::bannerToolbar(e).get(),
        &Access::bottomLayer(e),
        Access::presetView(e).get(),
        Access::mainToolbar(e).get(),
        Access::taskButtons(e).get(),
        Access::focusRingLayer(e).get(),
        Access::modalViewer(e).get(),
    };
    ASSERT_EQ(root.getNumChildComponents(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(root.getChildComponent(static_cast<int>(i)), expected[i]) << i;
    EXPECT_EQ(e.getChildComponent(0), &root);
    EXPECT_FALSE(Access::presetView(e)->isVisible());
    EXPECT_FALSE(Access::modalViewer(e)->isVisible());
    EXPECT_TRUE(Access::mainToolbar(e)->isVisible());
    // The pieces tile the window: the main toolbar ends at 358 + 30 = 388, where the banner
    // starts, and the banner ends at 410, the height of the task buttons.
    EXPECT_EQ(Access::mainToolbar(e)->getBounds(), juce::Rectangle<int>(0, 358, 404, 30));
    EXPECT_EQ(Access::bannerToolbar(e)->getBounds(), juce::Rectangle<int>(0, 388, 404, 22));
    EXPECT_EQ(Access::taskButtons(e)->getBounds(), juce::Rectangle<int>(404, 0, 62, 410));
    EXPECT_EQ(Access::presetView(e)->getBounds(), juce::Rectangle<int>(0, 0, 404, 358));
}

TEST_F(EditorBuilderTest, APairedSliderRecordMakesOneRangeControl)
{
    ScopedDefinitionTables tables;
    std::size_t i = 0;
    // Looks for two neighbouring sliders, the first on the main panel. With no such pair i stops
    // at 47, and the assertion below fails on 48 < 48.
    while (i + 1 < 48 && !(parameterDefinitions[i].controlKind == ControlKind::slider
                           && parameterDefinitions[i + 1].controlKind == ControlKind::slider
                           && parameterDefinitions[i].placement == Placement::mainPanel))
        ++i;
    ASSERT_LT(i + 1, 48u);
    // Linking the first record to the second is enough; the second is left unchanged.
    tables.definition(i).pairedIndex = static_cast<int32_t>(i + 1);

    auto& e = openEditor(false);
    auto& controls = Access::controls(e);
    ASSERT_EQ(controls.size(), 48u);
    // The cast gives null both for a missing parent and for a parent of another type.
    auto* const range = dynamic_cast<juce::WMKRangeControl*>(controls[i]->getParentComponent());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(controls[i].get(), &range->getLower());
    EXPECT_EQ(controls[i + 1].get(), &range->getUpper());
    EXPECT_EQ(range->getParentComponent(), &Access::mainLayer(e));
    auto const& placed = Access::mainLayer(e).children;
    EXPECT_EQ(std::count_if(placed.begin(), placed.end(), [&](auto const& c) { return c.get() == range; }), 1);
    // The upper slider belongs to the range control, so the main layer must not hold it a second
    // time.
    EXPECT_EQ(std::count_if(placed.begin(), placed.end(), [&](auto const& c) { return c == controls[i + 1]; }), 0);
}

} // namespace editor_builder_test
