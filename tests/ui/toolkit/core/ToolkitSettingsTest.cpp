// The toolkit's settings slot: nothing installed is refused, the first install
// stays, an equal one again is harmless and a different one is refused; and
// the process's settings are the product's, as the editor installs them.

#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/toolkit/core/WMKToolkitSettings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace toolkit_settings_test {

namespace
{

juce::WMKToolkitSettings sample()
{
    return { "fonts/a.ttf", "fonts/b.ttf", "packs/p.gz", { { 0xff010203u, 0xff040506u } } };
}

} // namespace

TEST(ToolkitSettings, slotRefusesReadsBeforeAnInstallAndKeepsTheFirst)
{
    juce::WMKToolkitSettingsSlot slot;
    EXPECT_THROW(slot.installed(), std::logic_error);

    slot.install(sample());
    juce::WMKToolkitSettings const* const first = &slot.installed();
    EXPECT_EQ(*first, sample());

    EXPECT_NO_THROW(slot.install(sample())) << "every editor installs the same";
    auto other = sample();
    other.controlColours[0][1] = 0xff040507u;
    EXPECT_THROW(slot.install(other), std::logic_error);
    EXPECT_EQ(&slot.installed(), first) << "readers keep what they hold";
    EXPECT_EQ(slot.installed(), sample());
}

TEST(ToolkitSettings, processHoldsTheProductsSettings)
{
    EXPECT_EQ(juce::toolkitSettings(), juce::productToolkitSettings());
    EXPECT_EQ(juce::toolkitSettings().controlColours.size(), 48u);
}

} // namespace toolkit_settings_test
