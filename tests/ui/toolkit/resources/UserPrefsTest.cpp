/*
 * Checks how preferences move between the objects in memory and the two stored domains, the
 * product's and the maker's. Constructing a WMKUserPrefs reads both domains and writes defaults
 * for missing or invalid values; set() saves at once. The tests therefore follow one pattern:
 * prepare the domains, construct, then compare the loaded values and the stored text. A second
 * construction stands for the next start of the program.
 */
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include "tests/ui/toolkit/resources/UserPrefsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace user_prefs_test {

using juce::WMKUserPrefs;
using nlohmann::json;
using namespace user_prefs_support;

using UserPrefs = UserPrefsStore;

// With nothing stored, loading fills in all defaults: the advanced pane and the window size go to
// the product's domain, the other nine to the maker's.
TEST_F(UserPrefs, FirstRunWritesEveryDefaultIntoItsDomain)
{
    WMKUserPrefs const prefs(juce::productPreferenceDomains());

    EXPECT_EQ(config.domain(kProductDomain), (json{{"AlwaysOpenAdvPane", 0}, {"UIScale", 100}}));
    EXPECT_EQ(config.domain(kMakerDomain),
              (json{{"DarkMode", 2}, {"Metering", 1}, {"DoubleClickKeyEntry", 0}, {"Scrolling", 1},
                    {"Tooltips", 1}, {"Language", "None"}, {"HoverMarkers", 1}, {"Granularity", 0},
                    {"GPUAcceleration", 1}}));
    // Held in a local because items() only refers to the json it walks, which has to outlive the
    // loop.
    json const maker = config.domain(kMakerDomain);
    for (auto const& [key, stored] : maker.items())
    {
        // The language is stored as a text, on which get<int>() would throw, so it is checked
        // separately below.
        if (key != "Language")
        {
            EXPECT_EQ(valueOf(prefs, key), stored.get<int>()) << key;
        }
    }
    EXPECT_EQ(prefs.mLanguage.value(), WMKLanguage::Language::None);
    EXPECT_EQ(prefs.mUIScale.value(), 100);
    EXPECT_EQ(prefs.mAlwaysOpenAdvPane.value(), WMKUserPrefs::AlwaysOpenAdvPane::Closed);
}

TEST_F(UserPrefs, ValidValuesLoadAndNothingIsWritten)
{
    storeValidValues();
    // Taken after the values are stored and before the load. Comparing the raw text catches a
    // rewrite that keeps the values but changes their form.
    auto const makerText = config.domainText(kMakerDomain);
    auto const productText = config.domainText(kProductDomain);

    WMKUserPrefs const prefs(juce::productPreferenceDomains());

    json const product = validProductValues();
    for (auto const& [key, stored] : product.items())
        EXPECT_EQ(valueOf(prefs, key), stored.get<int>()) << key;
    json const maker = validMakerValues();
    for (auto const& [key, stored] : maker.items())
    {
        if (key != "Language")
        {
            EXPECT_EQ(valueOf(prefs, key), stored.get<int>()) << key;
        }
    }
    EXPECT_EQ(prefs.mLanguage.value(), WMKLanguage::Language::French);
    EXPECT_EQ(config.domainText(kMakerDomain), makerText);
    EXPECT_EQ(config.domainText(kProductDomain), productText);
}

// The advanced pane's setting alone falls back to the maker's domain when the
// product's has none; the maker's domain is only read.
struct FallbackCase
{
    char const* name;
    // This value is optional so that a missing key can be told from a stored one of the wrong
    // kind.
    std::optional<json> inMaker; // nullopt: no key there
    int loaded;
    std::optional<int> writtenToProduct; // nullopt: the product's domain stays without the key
};

// A valid value in the maker's domain is used but not copied: 1 loads as 1 and the product's
// domain stays without the key. If it is missing or invalid (7, or the text "1"), the default 0 is
// loaded and written to the product's domain, while the bad value stays where it was.
TEST_F(UserPrefs, AdvancedPaneFallsBackToTheMakersDomain)
{
    FallbackCase const cases[] = {
        {"valid in the maker's domain", json(1), 1, std::nullopt},
        {"missing in both", std::nullopt, 0, 0},
        {"out of range in the maker's domain", json(7), 0, 0},
        {"a text in the maker's domain", json("1"), 0, 0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryConfigFolder folder;
        json maker = validMakerValues();
        if (c.inMaker)
            maker["AlwaysOpenAdvPane"] = *c.inMaker;
        folder.writeDomain(kMakerDomain, maker);
        // The window size is stored so that the pane's key is the only one missing from the
        // product's domain.
        folder.writeDomain(kProductDomain, {{"UIScale", 100}});
        auto const makerText = folder.domainText(kMakerDomain);

        WMKUserPrefs const prefs(juce::productPreferenceDomains());

        EXPECT_EQ(valueOf(prefs, "AlwaysOpenAdvPane"), c.loaded);
        json const product = folder.domain(kProductDomain);
        EXPECT_EQ(product.contains("AlwaysOpenAdvPane"), c.writtenToProduct.has_value());
        if (c.writtenToProduct)
        {
            EXPECT_EQ(product["AlwaysOpenAdvPane"], *c.writtenToProduct);
        }
        EXPECT_EQ(folder.domainText(kMakerDomain), makerText);
    }
}

TEST_F(UserPrefs, WindowSizeNeverReadsTheMakersDomain)
{
    json maker = validMakerValues();
    // A valid size planted in the wrong domain. Were it read as the pane's setting is, 150 would
    // load; instead the default 100 is used and written to the product's domain.
    maker["UIScale"] = 150;
    config.writeDomain(kMakerDomain, maker);
    config.writeDomain(kProductDomain, {{"AlwaysOpenAdvPane", 0}});

    WMKUserPrefs const prefs(juce::productPreferenceDomains());

    EXPECT_EQ(prefs.mUIScale.value(), 100);
    EXPECT_EQ(config.domain(kProductDomain), (json{{"AlwaysOpenAdvPane", 0}, {"UIScale", 100}}));
    EXPECT_EQ(config.domain(kMakerDomain), maker);
}

// set() does not check its argument: 7 is no DarkMode choice, yet it is held and saved. The next
// load replaces it with the default 2, in memory and in the store. 175 survives, since any whole
// number is a valid window size.
TEST_F(UserPrefs, SetStoresTheValueAsGivenAndTheNextLoadValidatesIt)
{
    storeValidValues();
    {
        // Lives in its own block, so it is gone before the reload and the values can come only
        // from the store.
        WMKUserPrefs prefs(juce::productPreferenceDomains());
        prefs.mDarkMode.set(static_cast<WMKUserPrefs::DarkMode>(7));
        prefs.mUIScale.set(175);
        EXPECT_EQ(valueOf(prefs, "DarkMode"), 7);
        // Saved at once, each into its own domain.
        EXPECT_EQ(config.domain(kMakerDomain)["DarkMode"], 7);
        EXPECT_EQ(config.domain(kProductDomain)["UIScale"], 175);
    }
    WMKUserPrefs const reloaded(juce::productPreferenceDomains());
    EXPECT_EQ(reloaded.mDarkMode.value(), WMKUserPrefs::DarkMode::Auto);
    EXPECT_EQ(config.domain(kMakerDomain)["DarkMode"], 2);
    EXPECT_EQ(reloaded.mUIScale.value(), 175);
}

TEST_F(UserPrefs, SetLanguageStoresItsName)
{
    WMKUserPrefs prefs(juce::productPreferenceDomains());
    prefs.mLanguage.set(WMKLanguage::Language::Japanese);
    EXPECT_EQ(config.domain(kMakerDomain)["Language"], "Japanese");
    // A fresh object has to turn the stored name back into the same language, which covers the
    // round trip.
    EXPECT_EQ(WMKUserPrefs(juce::productPreferenceDomains()).mLanguage.value(), WMKLanguage::Language::Japanese);
}

// The map must hold pointers to the object's own members, not to copies, so that a lookup by
// identity sees every later set(). Addresses are compared for that reason.
TEST_F(UserPrefs, MapHoldsEveryPreferenceUnderItsIdentity)
{
    WMKUserPrefs const prefs(juce::productPreferenceDomains());
    using P = WMKUserPrefs::Prefs;
    std::pair<P, WMKUserPrefs::PrefBase const*> const expected[] = {
        {P::AlwaysOpenAdvPane, &prefs.mAlwaysOpenAdvPane},
        {P::DarkMode, &prefs.mDarkMode},
        {P::Metering, &prefs.mMetering},
        {P::DoubleClickKeyEntry, &prefs.mDoubleClickKeyEntry},
        {P::Scrolling, &prefs.mScrolling},
        {P::Tooltips, &prefs.mTooltips},
        {P::UIScale, &prefs.mUIScale},
        {P::Language, &prefs.mLanguage},
        {P::HoverMarkers, &prefs.mHoverMarkers},
        {P::Granularity, &prefs.mGranularity},
        {P::GPUAcceleration, &prefs.mGPUAcceleration},
    };
    // Equal sizes, together with a successful lookup of each distinct id below, leave no room for
    // an extra entry in the map.
    ASSERT_EQ(prefs.prefMap().size(), std::size(expected));
    int identity = 0;
    for (auto const& [id, member] : expected)
    {
        // The rows stand in numeric order, so the ids must run without gaps from 0
        // (AlwaysOpenAdvPane) to 10 (GPUAcceleration). Inserting one in the middle shifts those
        // after it and fails here.
        EXPECT_EQ(static_cast<int>(id), identity++);
        EXPECT_EQ(prefs.prefMap().at(id), member) << static_cast<int>(id);
    }
}

} // namespace user_prefs_test
