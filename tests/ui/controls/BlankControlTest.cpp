// A blank control over a synthetic record in a window on the test display:
// its tap options follow the record's tap factor, so clicks through the
// window's peer set the tempo-derived value, or change nothing without one.

#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/controls/WMKBlankControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace blank_control_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

/** "Filter Freq Low": hertz, 20 Hz to 20 kHz. */
constexpr std::uint32_t frequency = 24;
} // namespace

TEST(BlankControl, ClicksTapTheTempoOnlyWhenTheRecordHasATapFactor)
{
    struct Case
    {
        float tapFactor;
        float expectedHz; ///< after two clicks 500 ms apart from 1000 Hz
    };
    for (auto const& k : {Case{60.0f, 120.0f}, Case{0.0f, 1000.0f}})
    {
        ScopedDefinitionTables tables;
        auto& record = tables.definition(frequency);
        record.controlKind = ControlKind::blank;
        record.tapFactor = k.tapFactor; // a tap interval of c seconds gives tapFactor / c Hz

        ControlRig rig(frequency);
        rig.control->setVisible(false);
        juce::WMKBlankControl blank(rig.parameter, frequency, rig.clocks.environment());
        blank.setBounds(rig.control->getBounds());
        rig.editor.addAndMakeVisible(blank);
        rig.show(1000.0f);

        // Presses 500 ms apart: too far apart for a double click.
        auto const centre = rig.centre();
        for (std::int64_t gap : {600, 460})
        {
            rig.mouse(centre, 0, gap);
            rig.mouse(centre, juce::ModifierKeys::leftButtonModifier);
            rig.mouse(centre, 0);
        }
        EXPECT_EQ(rig.plain(), k.expectedHz) << "tap factor " << k.tapFactor;
        EXPECT_EQ(rig.listener.begins, 2) << "one host gesture per press, the tap inside it";
        EXPECT_EQ(rig.openGestures(), 0);
        rig.editor.removeChildComponent(&blank);
    }
}

} // namespace blank_control_test
