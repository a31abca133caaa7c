#pragma once

#include "dsp/core/QVLChecked.h"
#include "VarnTitleOutlines.h"

#include <map>
#include <string>
#include <vector>

/**
    Static description of one display-only element of the visual panel or the
    advanced pane (meters, title, sidebar, the two response displays with their
    trim line and trim sketch). Built once at load, read-only afterwards, read
    without locks from the message and render threads.
*/
struct WMKDisplayDefinition
{
    /** A rectangle in panel units (the main panel is 404 x 358, the advanced pane starts at x = 466). */
    struct Bounds
    {
        float x;
        float y;
        float width;
        float height;
    };

    /** Red, green and blue, each 0 to 1. */
    struct Colour
    {
        float red;
        float green;
        float blue;
    };

    /** Element index 0 to 11; equals the key in displayDefinitions. */
    int index = 0;
    /** Parameter the element is tied to; a level meter takes its scale from that parameter's range. */
    QVLChecked<int> parameterIndex;
    /** Static texts, not owned. */
    const char* displayName = "";
    const char* identifier = "";
    const char* sectionName = "";
    Bounds bounds{};
    /** Copied into every drawing layer the element defines. */
    bool metering = false;
    Colour colour{};
    Colour darkColour{};
    bool advancedPane = false;
    /** 4: moves horizontally with the advanced pane; 0 and 1: stays in place. */
    int slideKind = 0;
    /** Embedded text; only the title element (3) has one, its glyph-outline document. */
    std::string text;
    /** Parameters whose controls the element drives (the handles of a response display). */
    std::vector<int> parameters;
    /** Advanced-pane page: -1 the main panel, 0 the filter page, 1 the emphasis page. */
    int page = -1;
    std::map<std::string, std::vector<int>> namedIndexLists;
    /** The parameter the element reports as its focus target. */
    QVLChecked<int> focusParameter;

    bool hasParameter() const noexcept { return parameterIndex.isValid(); }
};

/**
    The twelve display-element records keyed by element index. Look records up
    with checkedAt (QVLCheckedLookup.h), which throws std::out_of_range
    "map::at:  key not found" for an index outside 0 to 11.
*/
inline const std::map<int, WMKDisplayDefinition> displayDefinitions = [] {
    using Colour = WMKDisplayDefinition::Colour;
    constexpr Colour meterRed{195 / 255.0f, 34 / 255.0f, 102 / 255.0f};
    constexpr Colour filterRed{172 / 255.0f, 57 / 255.0f, 106 / 255.0f};
    constexpr Colour emphasisBlue{92 / 255.0f, 104 / 255.0f, 214 / 255.0f};

    constexpr Colour optoPurple{128 / 255.0f, 64 / 255.0f, 191 / 255.0f};
    constexpr Colour title{228 / 255.0f, 130 / 255.0f, 103 / 255.0f};
    constexpr Colour darkTitle{116 / 255.0f, 74 / 255.0f, 62 / 255.0f};
    constexpr Colour white{1.0f, 1.0f, 1.0f};
    constexpr Colour calibrationCyan{64 / 255.0f, 191 / 255.0f, 191 / 255.0f};
    QVLChecked<int> const none;

    // index, linked parameter, display name, identifier, section name, bounds, metering,
    // colour, dark colour, advanced pane, slide kind, text, parameters, page, named lists, focus
    WMKDisplayDefinition const records[] = {
        {0, 1, "Input Meter", "InputMeter", "", {0, 0, 63, 266}, true,
         meterRed, meterRed, false, 0, "", {}, -1, {}, 1},
        {1, 11, "Output Meter", "OutputMeter", "", {341, 0, 63, 266}, true,
         meterRed, meterRed, false, 0, "", {}, -1, {}, 11},
        {2, 13, "Opto Gain Reduction", "OptoGainReduction", "", {90, 266, 224, 42}, true,
         optoPurple, optoPurple, false, 0, "", {}, -1, {}, 13},
        {3, none, "Varfont Sketch", "VarfontSketch", "", {0, 0, 404, 358}, false,
         title, darkTitle, false, 0, titleOutlinesJson, {}, -1, {}, 20},
        {4, none, "Sidebar", "Sidebar", "", {405, 62, 60, 50}, true,
         white, white, false, 1, "", {}, -1, {}, 0},
        {5, none, "Filter Trim Line", "FilterTrimLine", "", {466, 62, 360, 256}, false,
         filterRed, filterRed, true, 4, "", {}, 0, {}, 23},
        {6, none, "Ladder Filter", "LadderFilter", "section-LadderFilter", {466, 62, 318, 256}, true,
         filterRed, filterRed, true, 4, "", {26, 24, 25, 27, 28, 29, 30}, 0, {}, 23},
        {7, 31, "Filter Trim Sketch", "FilterTrimSketch", "", {784, 34, 42, 284}, false,
         filterRed, filterRed, true, 4, "", {}, 0, {}, 31},
        {8, 32, "Calibration Meter", "CalibrationMeter", "", {466, 318, 260, 40}, true,
         calibrationCyan, calibrationCyan, true, 4, "", {}, 0, {}, 32},
        {9, none, "Emphasis Trim Line", "EmphasisTrimLine", "", {830, 62, 360, 256}, false,
         emphasisBlue, emphasisBlue, true, 4, "", {}, 1, {}, 33},
        {10, none, "Emphasis Filter", "EmphasisFilter", "section-EmphasisFilter", {830, 62, 318, 256}, true,
         emphasisBlue, emphasisBlue, true, 4, "", {36, 34, 35, 37, 38, 39, 40}, 1, {}, 33},
        {11, 41, "Emphasis Trim Sketch", "EmphasisTrimSketch", "", {1148, 34, 42, 284}, false,
         emphasisBlue, emphasisBlue, true, 4, "", {}, 1, {}, 41},
    };

    std::map<int, WMKDisplayDefinition> definitions;
    for (auto const& record : records)
        definitions.emplace(record.index, record);
    return definitions;
}();
