#pragma once

#include "definitions/QVLFilterBand.h"
#include "definitions/WMKDisplayDefinition.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// The product's identity, installed-file names, layout tables and the band
// descriptions of its two response displays. Built once at load, read-only
// afterwards, read without locks from the message and render threads. Map
// lookups go through checkedAt (QVLCheckedLookup.h): a missing key throws
// std::out_of_range "map::at:  key not found".

#ifndef VARN_PRODUCT_PAGE_URL
#error "VARN_PRODUCT_PAGE_URL must be defined by the build"
#endif

inline const std::string productCode = "VN3X";
inline const std::string productName = "Varn";
inline const std::string productVersion = "3.15.0";
inline const std::string productNumber = "0047";
inline const std::string productPageAddress = VARN_PRODUCT_PAGE_URL;
inline const std::string manualAddress = VARN_PRODUCT_PAGE_URL "/manual/3.15";

// Shared support files, relative to the shared support folder
// ($XDG_DATA_HOME/Quillfern/, then /usr/share/quillfern/).
inline const std::string textFontPath = ".assets/.textv.1";
inline const std::string secondTextFontPath = ".assets/.text2v.1";
inline const std::string translationPackPath = "v3.15.0/0047_i18n.gz";

/** The last recorded preset while the plug-in state names none. */
inline const std::string defaultPresetUuid = "96c79f01-3e46-4cae-b5b6-cebc571b86d1";

/** Words that mark clipboard text as a preset link of this product (substring match). */
inline const std::vector<std::string> productAliases = {"varn-wow", "varn"};

/** Names the host may show when space is short, longest first. */
inline const std::vector<std::string> alternateDisplayNames = {
    "Qvl Varn 3", "Varn 3", "Vrn 3", "VN 3", "Vn 3", "VN3", "VN", "V"};

/** Channel count of each entry of the processor's channel-layout table; -1 (no layout) maps to -1. */
inline const std::map<int, int> channelCountByLayout = [] {
    constexpr std::pair<int, int> pairs[] = {
        {-1, -1}, {0, 1},   {1, 2},   {2, 3},   {3, 4},   {4, 4},   {5, 5},   {6, 6},   {7, 8},
        {8, 10},  {9, 6},   {10, 7},  {11, 7},  {12, 7},  {13, 9},  {14, 11}, {15, 13}, {16, 8},
        {17, 8},  {18, 10}, {19, 12}, {20, 14}, {21, 13}, {22, 15}, {23, 14}, {24, 16}};
    return std::map<int, int>(std::begin(pairs), std::end(pairs));
}();

/** The thirteen values of the Language preference, in the order a stored text is matched. */
inline const std::vector<int> languageOrder = {0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12};
/** Languages of the editor's language submenu, in menu order. */
inline const std::vector<int> menuLanguages = {0, 6, 3, 4, 5, 1, 2, 8, 9};

/** Parameter indices in keyboard focus order: entry p is the parameter whose focusOrder is p. */
inline const std::vector<int> parameterFocusOrder = {
    1,  2,  7,  3,  6,  8,  4,  5,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 0,  22, 23,
    26, 24, 25, 27, 28, 29, 30, 31, 32, 46, 33, 36, 34, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45, 47};

// Panel regions in panel units. The window is 466 wide with the advanced pane
// closed (main panel and sidebar) and 826 with it open; 410 high.
inline constexpr WMKDisplayDefinition::Bounds mainPanelBounds{0, 0, 404, 358};
inline constexpr WMKDisplayDefinition::Bounds advancedPaneBounds{466, 0, 360, 410};
inline constexpr WMKDisplayDefinition::Bounds sidebarBounds{404, 0, 62, 410};
inline constexpr WMKDisplayDefinition::Bounds sketchBounds{0, 0, 404, 358};
inline constexpr WMKDisplayDefinition::Bounds toolbarBounds{0, 358, 404, 30};
inline constexpr WMKDisplayDefinition::Bounds lowerToolbarBounds{0, 388, 404, 22};
inline constexpr WMKDisplayDefinition::Bounds advancedFooterBounds{466, 358, 360, 30};

/** Place of one task or toolbar button. */
struct WMKButtonLayout
{
    /** Equals the key in buttonLayouts. */
    int buttonId;
    float x;
    float y;
    float width;
    float height;
    /** Font size of the button's glyph. */
    int size;
    /** The group that creates the button: 0 task buttons, 1 toolbar strip, 2 lower strip. */
    int bar;
};

/** Task and toolbar buttons by button id; each group creates its buttons in key order. */
inline const std::map<int, WMKButtonLayout> buttonLayouts = [] {
    constexpr WMKButtonLayout layouts[] = {
        {0, 415, 288, 40, 40, 26, 0},  {2, 408, 370, 54, 38, 46, 0},  {3, 404, 0, 62, 62, 62, 0},
        {4, 5, 358, 25, 30, 13, 1},    {5, 30, 358, 25, 30, 13, 1},   {6, 60, 358, 25, 30, 15, 1},
        {7, 85, 358, 230, 30, 13, 1},  {8, 315, 358, 25, 30, 15, 1},  {9, 344, 361, 21, 24, 15, 1},
        {10, 365, 361, 14, 24, 15, 1}, {11, 379, 361, 21, 24, 15, 1}, {12, 86, 388, 19, 22, 14, 2},
        {13, 105, 388, 19, 22, 14, 2}, {14, 124, 388, 19, 22, 14, 2}, {15, 162, 388, 19, 22, 14, 2},
        {16, 143, 388, 19, 22, 14, 2}, {17, 376, 388, 24, 22, 14, 2}, {18, 352, 388, 24, 22, 14, 2},
        {19, 181, 388, 19, 22, 14, 2}};
    std::map<int, WMKButtonLayout> map;
    for (auto const& layout : layouts)
        map.emplace(layout.buttonId, layout);
    return map;
}();

/** A meter the processor offers the host as a read-only parameter after the 48 parameters. */
struct WMKHostMeterParameter
{
    const char* name;
    int meterId;
};

inline const std::vector<WMKHostMeterParameter> hostMeterParameters = {{"Gain Reduction", 2}};

/** Band handles of the filter display: low band (slope in the low-slope slot) and high band. */
inline const std::vector<QVLFilterBand> filterBands = [] {
    QVLFilterBand low;
    low.id = 0;
    low.frequencyId = 24;
    low.resonanceId = 25;
    low.lowSlopeId = 26;
    QVLFilterBand high;
    high.id = 1;
    high.frequencyId = 27;
    high.resonanceId = 28;
    high.highSlopeId = 29;
    return std::vector<QVLFilterBand>{low, high};
}();

/** Band handles of the emphasis display, laid out like filterBands. */
inline const std::vector<QVLFilterBand> emphasisBands = [] {
    QVLFilterBand low;
    low.id = 0;
    low.frequencyId = 34;
    low.resonanceId = 35;
    low.lowSlopeId = 36;
    QVLFilterBand high;
    high.id = 1;
    high.frequencyId = 37;
    high.resonanceId = 38;
    high.highSlopeId = 39;
    return std::vector<QVLFilterBand>{low, high};
}();

/**
    Colour stops of the spectrum displays: one entry of three 16-stop lists,
    hue in degrees, saturation and lightness, in that order.
*/
inline const std::vector<std::array<std::vector<float>, 3>> spectrumColourRamp = {
    std::array<std::vector<float>, 3>{
        std::vector<float>{420.0f, 420.0f, 407.449f, 394.592f, 381.122f, 360.353f, 333.46f, 300.0f, 266.54f, 240.31f,
                           225.0f, 210.0f, 194.69f, 185.08f, 178.94f, 180.0f},
        std::vector<float>{0.801f, 0.79f, 0.79f, 0.79f, 0.79f, 0.794f, 0.743f, 0.72f, 0.743f, 0.79f, 0.79f, 0.79f,
                           0.79f, 0.765f, 0.904f, 1.0f},
        std::vector<float>{0.684f, 0.514f, 0.514f, 0.514f, 0.514f, 0.58f, 0.412f, 0.308f, 0.412f, 0.514f, 0.514f,
                           0.514f, 0.514f, 0.516f, 0.51f, 0.5f}}};
