/*
 * Checks the fixed texts of the preferences and the rules by which stored values are accepted or
 * replaced. Expected results stand in tables, and each test builds a WMKUserPrefs on the product's
 * preference domains and compares what it reports with the rows. Constructing the object already
 * loads, validates and writes back, so a test has to prepare the stored domains before that and
 * look at them afterwards. The language table, which needs no store, is checked on its own at the
 * end.
 */
#include "ui/toolkit/text/WMKLanguage.h"
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include "tests/ui/toolkit/resources/UserPrefsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace preference_catalogue_test {

using juce::WMKUserPrefs;
using nlohmann::json;
using P = WMKUserPrefs::Prefs;
using namespace user_prefs_support;

using Catalogue = UserPrefsStore;

// Keys are the names used in the store, titles are display text, and the two may differ: UIScale
// is titled "Window Size" and DoubleClickKeyEntry "Keyboard Focus". Changing a key would leave
// values already stored under the old one unread.
TEST_F(Catalogue, KeysAndTitles)
{
    struct Row
    {
        P id;
        char const* key;
        char const* title;
    };
    Row const rows[] = {
        {P::AlwaysOpenAdvPane, "AlwaysOpenAdvPane", "Advanced Pane"},
        {P::DarkMode, "DarkMode", "Dark Mode"},
        {P::Metering, "Metering", "Enable Metering"},
        {P::DoubleClickKeyEntry, "DoubleClickKeyEntry", "Keyboard Focus"},
        {P::Scrolling, "Scrolling", "Enable Scroll Input"},
        {P::Tooltips, "Tooltips", "Enable Tooltips"},
        {P::UIScale, "UIScale", "Window Size"},
        {P::Language, "Language", "Language"},
        {P::HoverMarkers, "HoverMarkers", "Enable Hover Markers"},
        {P::Granularity, "Granularity", "Control Granularity"},
        {P::GPUAcceleration, "GPUAcceleration", "GPU Acceleration"},
    };
    WMKUserPrefs const prefs(juce::productPreferenceDomains());
    for (auto const& row : rows)
    {
        auto const& pref = *prefs.prefMap().at(row.id);
        EXPECT_EQ(pref.getKey(), row.key);
        EXPECT_EQ(pref.getTitle(), row.title);
    }
}

// A value passed to getLabelFor() and the text expected back. The value need not be valid for the
// preference.
struct LabelCase
{
    P id;
    int value;
    char const* label;
};

// Values outside a preference's range still get a label, and the fallback differs. Metering,
// HoverMarkers and AlwaysOpenAdvPane treat a nonzero value as on (7 is "Enabled", -3 is "Open in
// New Instances"), while DoubleClickKeyEntry, Granularity and GPUAcceleration take their second
// choice only for exactly 1. DarkMode reads as "On" for whatever is neither 0 nor 2. UIScale names
// five sizes and shows others as a factor with one decimal, so 37 becomes 0.4x. A language number
// past the last gives an empty text.
LabelCase const kLabels[] = {
    {P::AlwaysOpenAdvPane, 1, "Open in New Instances"},
    {P::AlwaysOpenAdvPane, 0, "Closed in New Instances"},
    {P::AlwaysOpenAdvPane, -3, "Open in New Instances"},
    {P::DarkMode, 0, "Off"},
    {P::DarkMode, 1, "On"},
    {P::DarkMode, 2, "Auto"},
    {P::DarkMode, 3, "On"},
    {P::DarkMode, -1, "On"},
    {P::Metering, 1, "Enabled"},
    {P::Metering, 0, "Disabled"},
    {P::Metering, 7, "Enabled"},
    {P::DoubleClickKeyEntry, 1, "Double-Click"},
    {P::DoubleClickKeyEntry, 0, "Single-Click"},
    {P::DoubleClickKeyEntry, 2, "Single-Click"},
    {P::Scrolling, 1, "Enabled"},
    {P::Scrolling, 0, "Disabled"},
    {P::Tooltips, 1, "Enabled"},
    {P::Tooltips, 0, "Disabled"},
    {P::HoverMarkers, 1, "Enabled"},
    {P::HoverMarkers, 0, "Disabled"},
    {P::HoverMarkers, 2, "Enabled"},
    {P::Granularity, 0, "Standard"},
    {P::Granularity, 1, "Coarse"},
    {P::Granularity, 2, "Standard"},
    {P::GPUAcceleration, 1, "Enabled"},
    {P::GPUAcceleration, 0, "Reduced"},
    {P::GPUAcceleration, 2, "Reduced"},
    {P::UIScale, 80, "Small (0.8x)"},
    {P::UIScale, 100, "Standard (1.0x)"},
    {P::UIScale, 120, "Large (1.2x)"},
    {P::UIScale, 140, "Extra Large (1.4x)"},
    {P::UIScale, 200, "XXL (2.0x)"},
    {P::UIScale, 150, "Custom (1.5x)"},
    {P::UIScale, 37, "Custom (0.4x)"},
    {P::UIScale, 0, "Custom (0.0x)"},
    // At the edges of single precision: 105 % is 10.499999 tenths, 85 % is 8.5.
    {P::UIScale, 105, "Custom (1.0x)"},
    {P::UIScale, 85, "Custom (0.9x)"},
    {P::UIScale, 125, "Custom (1.3x)"},
    {P::UIScale, -50, "Custom (-0.5x)"},
    {P::Language, 0, "English"},
    {P::Language, 1, "Korean"},
    {P::Language, 2, "Japanese"},
    {P::Language, 3, "Portuguese"},
    {P::Language, 4, "French"},
    {P::Language, 5, "Italian"},
    {P::Language, 6, "Spanish"},
    {P::Language, 7, "Arabic"},
    {P::Language, 8, "ChineseSimplified"},
    {P::Language, 9, "ChineseTraditional"},
    {P::Language, 10, "Asemic"},
    {P::Language, 11, "Hebrew"},
    {P::Language, 12, "None"},
    {P::Language, 13, ""},
};

TEST_F(Catalogue, LabelsOfValues)
{
    WMKUserPrefs const prefs(juce::productPreferenceDomains());
    for (auto const& c : kLabels)
        EXPECT_EQ(prefs.prefMap().at(c.id)->getLabelFor(c.value), c.label)
            << "preference " << static_cast<int>(c.id) << ", value " << c.value;
}

TEST_F(Catalogue, LabelDependsOnlyOnItsArgument)
{
    // Has to be built before storeValidValues(), while the store is still empty, or it would load
    // the stored values in place of the defaults.
    WMKUserPrefs first(juce::productPreferenceDomains()); // every default
    storeValidValues();
    WMKUserPrefs second(juce::productPreferenceDomains()); // no value a default
    second.mDarkMode.set(WMKUserPrefs::DarkMode::On);
    // The range mixes valid and invalid values for each preference: 12 is the last language, 85 a
    // window size that needs rounding, and -1 lies below every choice.
    for (auto const& [id, pref] : first.prefMap())
        for (int value : {-1, 0, 1, 2, 3, 12, 85, 100, 200})
            EXPECT_EQ(pref->getLabelFor(value), second.prefMap().at(id)->getLabelFor(value))
                << "preference " << static_cast<int>(id) << ", value " << value;

    // DarkMode is now On (1) in this object, yet asking about 2 still gives "Auto": the argument
    // decides, not the current value.
    EXPECT_EQ(second.prefMap().at(P::DarkMode)->getLabelFor(2), "Auto");
    EXPECT_EQ(second.prefMap().at(P::GPUAcceleration)->getLabelFor(0), "Reduced");
    // The current value's label is that of the value.
    EXPECT_EQ(second.mDarkMode.getValueLabel(), "On");
    EXPECT_EQ(second.mUIScale.getValueLabel(), "Custom (1.5x)");
    EXPECT_EQ(second.mLanguage.getValueLabel(), "French");
    // The first object keeps the value it loaded, although the store was changed after it was
    // built.
    EXPECT_EQ(first.mGPUAcceleration.getValueLabel(), "Enabled");
}

// A stored form against the value it loads as and what the store then holds
// under the key; every other key keeps its valid value untouched.
struct StoredCase
{
    char const* key;
    json stored;
    int loaded;
    json storedAfter;
};

// A value of the wrong type or outside the choices is replaced by the default, in memory and in
// the store: DarkMode 3 loads as 2 and 2 is written. A whole number in floating form counts as
// valid (1.0), but 2.5, true and "1" do not. UIScale has no range, so 0 and -20 stay. Language is
// matched by its exact name; "french", the code "fr" and the number 4 all end as "None".
TEST_F(Catalogue, StoredFormsValidate)
{
    StoredCase const cases[] = {
        {"DarkMode", "1", 2, 2},
        {"DarkMode", 3, 2, 2},
        {"DarkMode", 1, 1, 1},
        {"Metering", 7, 1, 1},
        {"Metering", -1, 1, 1},
        {"Metering", 0, 0, 0},
        {"DoubleClickKeyEntry", 2, 0, 0},
        {"Scrolling", 1.0, 1, 1.0},
        {"Tooltips", 2.5, 1, 1},
        {"HoverMarkers", true, 1, 1},
        {"Granularity", -1, 0, 0},
        {"GPUAcceleration", 5, 1, 1},
        {"GPUAcceleration", 0, 0, 0},
        {"UIScale", 37, 37, 37},
        {"UIScale", 0, 0, 0},
        {"UIScale", -20, -20, -20},
        {"UIScale", "120", 100, 100},
        {"AlwaysOpenAdvPane", 2, 0, 0},
        {"Language", "French", 4, "French"},
        {"Language", "Hebrew", 11, "Hebrew"},
        {"Language", "french", 12, "None"},
        {"Language", "fr", 12, "None"},
        {"Language", 4, 12, "None"},
        {"Language", "", 12, "None"},
    };
    for (auto const& c : cases)
    {
        // The inner parentheses make a std::string first; two plain character pointers could not
        // be added.
        SCOPED_TRACE(c.key + (": " + c.stored.dump()));
        TemporaryConfigFolder folder;
        json maker = validMakerValues();
        json product = validProductValues();
        // A reference, not a copy: the case's value goes straight into whichever of the two
        // documents owns the key, and the other one stays fully valid.
        json& domain = product.contains(c.key) ? product : maker;
        domain[c.key] = c.stored;
        folder.writeDomain(kMakerDomain, maker);
        folder.writeDomain(kProductDomain, product);

        WMKUserPrefs const prefs(juce::productPreferenceDomains());

        EXPECT_EQ(valueOf(prefs, c.key), c.loaded);
        // The same document now turns into the expected state. With only this key changed, the two
        // comparisons below also prove that no other key was touched.
        domain[c.key] = c.storedAfter;
        EXPECT_EQ(folder.domain(kMakerDomain), maker);
        EXPECT_EQ(folder.domain(kProductDomain), product);
        // In its written form too: a valid 1.0 stays 1.0, a replacement is an integer or a text.
        json const after = folder.domain(&domain == &maker ? kMakerDomain : kProductDomain)[c.key];
        // The text is compared because json equality treats 1 and 1.0 as the same number, so the
        // checks above would miss a rewrite of 1.0 as 1.
        EXPECT_EQ(after.dump(), c.storedAfter.dump());
    }
}

// The numbers are the enum's values, and 13 and -1 lie just outside them on either side: both give
// an empty name and an empty code. The name is also the form in which the language preference is
// stored, so renaming one would make a stored choice fall back to "None".
TEST(Languages, NamesCodesAndOrder)
{
    using L = WMKLanguage::Language;
    struct Row
    {
        int value;
        char const* name;
        char const* code;
    };
    Row const rows[] = {
        {0, "English", "en"},   {1, "Korean", "ko"},   {2, "Japanese", "ja"},
        {3, "Portuguese", "pt"}, {4, "French", "fr"},   {5, "Italian", "it"},
        {6, "Spanish", "es"},   {7, "Arabic", "ar"},   {8, "ChineseSimplified", "zh-Hans"},
        {9, "ChineseTraditional", "zh-Hant"}, {10, "Asemic", "zxx"}, {11, "Hebrew", "he"},
        {12, "None", "none"},   {13, "", ""},          {-1, "", ""},
    };
    for (auto const& row : rows)
    {
        EXPECT_EQ(WMKLanguage::name(static_cast<L>(row.value)), row.name) << row.value;
        EXPECT_EQ(WMKLanguage::code(static_cast<L>(row.value)), row.code) << row.value;
    }

    // The listing order is separate from the numbering: Spanish (6) comes second and Hebrew (11)
    // follows Arabic (7). Each value from 0 to 12 appears once, so a new language needs a place
    // here as well as a number.
    std::vector<int> order;
    for (L language : WMKLanguage::kAllLanguages)
        order.push_back(static_cast<int>(language));
    EXPECT_EQ(order, (std::vector<int>{0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12}));
}

} // namespace preference_catalogue_test
