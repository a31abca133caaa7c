// Construction of a control over the real processor's parameters.

#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/controls/WMKBlankControl.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace control_construction_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

juce::WMKAudioParameter* parameterOf(juce::WMKAudioProcessor& processor, std::uint32_t index)
{
    return processor.getHostParameters()[index];
}
} // namespace

TEST(ControlConstruction, IndexBeyondTheTableFailsWithArrayAt)
{
    auto processor = makeControlTestProcessor();
    try
    {
        juce::WMKBlankControl control(parameterOf(*processor, 0), 48);
        FAIL() << "index 48 was accepted";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "array::at");
    }
}

} // namespace control_construction_test
