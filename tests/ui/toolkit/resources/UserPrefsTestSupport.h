#pragma once

// The user preferences against a private configuration folder: the two
// domains' names and files, stores holding a valid value for every key, and
// each preference's value by key.

#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include "tests/support/TemporaryConfigFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace user_prefs_support
{

inline std::string const kMakerDomain = VARN_TEST_MAKER_DOMAIN_ID;
inline std::string const kProductDomain = kMakerDomain + ".0047";

/** Valid values, none of them the default, so that a value loaded in place of a default shows. */
inline nlohmann::json validMakerValues()
{
    return {{"DarkMode", 0},  {"Metering", 0},    {"DoubleClickKeyEntry", 1}, {"Scrolling", 0},
            {"Tooltips", 0},  {"Language", "French"}, {"HoverMarkers", 0},    {"Granularity", 1},
            {"GPUAcceleration", 0}};
}

inline nlohmann::json validProductValues()
{
    return {{"AlwaysOpenAdvPane", 1}, {"UIScale", 150}};
}

/** The loaded value of the preference stored under `key`, as an int. */
inline int valueOf(juce::WMKUserPrefs const& prefs, std::string const& key)
{
    if (key == "AlwaysOpenAdvPane") return static_cast<int>(prefs.mAlwaysOpenAdvPane.value());
    if (key == "DarkMode") return static_cast<int>(prefs.mDarkMode.value());
    if (key == "Metering") return static_cast<int>(prefs.mMetering.value());
    if (key == "DoubleClickKeyEntry") return static_cast<int>(prefs.mDoubleClickKeyEntry.value());
    if (key == "Scrolling") return static_cast<int>(prefs.mScrolling.value());
    if (key == "Tooltips") return static_cast<int>(prefs.mTooltips.value());
    if (key == "UIScale") return prefs.mUIScale.value();
    if (key == "Language") return static_cast<int>(prefs.mLanguage.value());
    if (key == "HoverMarkers") return static_cast<int>(prefs.mHoverMarkers.value());
    if (key == "Granularity") return static_cast<int>(prefs.mGranularity.value());
    if (key == "GPUAcceleration") return static_cast<int>(prefs.mGPUAcceleration.value());
    ADD_FAILURE() << "no preference " << key;
    return -1;
}

class UserPrefsStore : public ::testing::Test
{
protected:
    /** Both domains hold valid values for every key. */
    void storeValidValues()
    {
        config.writeDomain(kMakerDomain, validMakerValues());
        config.writeDomain(kProductDomain, validProductValues());
    }

    TemporaryConfigFolder config;
};

} // namespace user_prefs_support
