/*
 * Assembles the 48 parameter records and serves them through bounds-checked lookups. Three
 * constant row tables hold what differs from record to record, and fillRows merges row n of each
 * into record n. The later passes add what is shared by groups of parameters or has variable
 * length: steps, text styles, colours, choice labels, scale marks and inactivity rules. No pass
 * writes a field that another pass writes, so they share only the parameter index. A lookup goes
 * through table(), which prefers an installed override and otherwise returns the product table,
 * built once.
 */
#include "definitions/WMKParameterDefinition.h"

#include "definitions/DefinitionTables.h"
#include "definitions/QVLCheckedIndexLookup.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace
{

using Definition = WMKParameterDefinition;
using Table = std::array<Definition, 48>;

// Names, words, ranges and text forms.
struct IdentityRow
{
    // Has to equal the row's position: fillRows picks the row by position but copies this number
    // into the record, so a row inserted in the middle shifts every later parameter.
    int32_t index;
    const char* name;
    const char* identifier;
    std::array<const char*, 2> dspIds; // a null second id is absent
    float minValue;
    float maxValue;
    float defaultValue;
    // Counts both ends of the range at the fine step that fillGroups assigns: (24 - (-24)) / 0.1 +
    // 1 = 481 for the output gain, and 20000 - 20 + 1 = 19981 for a frequency. A change to the
    // range or the fine step needs a new count here.
    float steps;
    // Holds the number of a ValueStyle enumerator, which fillRows casts without a check.
    int32_t valueStyle;
    // Null in the choice and on/off rows and also in the two decibel gains 44 and 45.
    const char* unitText;
    // The decimals go with the fine step: none where it is 1, one where it is 1/10.
    const char* valueFormat;
};

// Control and host attributes; the version hint packed as 0xMMmmpp.
struct ControlRow
{
    // Rows are matched by position, so this number has to agree with the row's place in the table.
    int32_t index;
    // Number of a ControlKind enumerator. It has to fit the data added later: the choice kinds
    // need labels from fillChoices, and kind 12 needs a visual element in this row.
    int32_t controlKind;
    int32_t style;
    int32_t automationKind;
    // The rows with placement 4 name their page in the next column, 0 or 1; with -1 there they
    // would belong to neither page.
    int32_t placement;
    int32_t page;
    // Key into displayDefinitions, set exactly in the rows of kind 12: 6 for parameters 24 to 30
    // and 10 for 34 to 40. Those elements list the same parameters as their handles.
    int32_t visualElement;
    // The column is a permutation of 0 to 47, so moving one control means renumbering its
    // neighbours. It departs from index order in places: the low slope 26 has 24 and so comes
    // before its frequency (25) and resonance (26), and parameter 46 takes 33, between the two
    // pages' controls.
    int32_t focusOrder;
    // False only for the upright sliders 1, 11, 31 and 41 and the number read-outs 44 and 45.
    bool horizontal;
    bool tintedMenu;
    // Each version part takes two hex digits, so 0x030c00 reads 3, 12, 0 and equals 3 x 65536 + 12
    // x 256 = 199680.
    int32_t versionHint;
    int32_t valueTextJustification;
};

// Editor geometry at 100 % window size.
struct GeometryRow
{
    int32_t index;
    // The track and mark origins below are offsets from this rectangle, so moving a control means
    // changing only its x and y here, plus the choice areas in fillChoices, which are in editor
    // coordinates.
    Definition::Area bounds;
    // For a slider this is where the scale starts; the label spans in fillScales are worked out
    // from it and the track size, and have to be redone when either changes.
    Definition::Point trackOrigin;
    Definition::Size trackSize;
    Definition::Point markOrigin;
    Definition::Size markSize;
    float cornerRadius;
    // Equals the track width in the rows that are neither sliders nor number read-outs, for
    // instance 46 for the master switch with its 46 wide track.
    int32_t thumbSize;
};

// Choice rows run from 0 to the label count minus 1, so their maximum and steps have to agree with
// fillChoices. The two mode rows 3 and 8 span 0 to 31 because their lists are padded to 32
// entries, although fewer modes are offered.
constexpr IdentityRow kIdentity[48] = {
    {0, "Master On/Off", "MasterOnOff", {"power"}, 0.0f, 1.0f, 1.0f, 2.0f, 2, nullptr, "%1.0f"},
    {1, "Drive", "Drive", {"drv"}, -100.0f, 100.0f, 0.0f, 201.0f, 1, "%", "%1.0f"},
    {2, "Tube Amount", "TubeAmount", {"tb"}, 0.0f, 200.0f, 100.0f, 201.0f, 1, "%", "%1.0f"},
    {3, "Tube Mode", "TubeMode", {"tbm"}, 0.0f, 31.0f, 0.0f, 32.0f, 0, nullptr, "%1.0f"},
    {4, "Tube Bias", "TubeBias", {"tbbi"}, 0.0f, 100.0f, 0.0f, 101.0f, 1, "%", "%1.0f"},
    {5, "Tube Noise", "TubeNoise", {"tbn"}, 0.0f, 100.0f, 0.0f, 101.0f, 1, "%", "%1.0f"},
    {6, "Tube/Tape Order", "TubeTapeOrder", {"tto"}, 0.0f, 1.0f, 0.0f, 2.0f, 0, nullptr, "%1.0f"},
    {7, "Tape Amount", "TapeAmount", {"tp"}, 0.0f, 200.0f, 100.0f, 201.0f, 1, "%", "%1.0f"},
    {8, "Tape Mode", "TapeMode", {"tpm"}, 0.0f, 31.0f, 0.0f, 32.0f, 0, nullptr, "%1.0f"},
    {9, "Tape Bias", "TapeBias", {"tpbi"}, 0.0f, 100.0f, 0.0f, 101.0f, 1, "%", "%1.0f"},
    {10, "Tape Noise", "TapeNoise", {"tpn"}, 0.0f, 100.0f, 0.0f, 101.0f, 1, "%", "%1.0f"},
    {11, "Output Gain", "OutputGain", {"og"}, -24.0f, 24.0f, 0.0f, 481.0f, 4, "dB", "%0.1f"},
    {12, "Opto Mode", "OptoMode", {"om"}, 0.0f, 1.0f, 0.0f, 2.0f, 0, nullptr, "%1.0f"},
    {13, "Opto Amount", "OptoAmount", {"oa"}, 0.0f, 200.0f, 0.0f, 201.0f, 1, "%", "%1.0f"},
    {14, "Opto Position", "OptoPosition", {"op"}, 0.0f, 3.0f, 2.0f, 4.0f, 0, nullptr, "%1.0f"},
    {15, "Master Mix", "MasterMix", {"mix"}, 0.0f, 100.0f, 100.0f, 101.0f, 1, "%", "%1.0f"},
    {16, "Tube On/Off", "TubeOnOff", {"tboo"}, 0.0f, 1.0f, 1.0f, 2.0f, 2, nullptr, "%1.0f"},
    {17, "Tape On/Off", "TapeOnOff", {"tpoo"}, 0.0f, 1.0f, 1.0f, 2.0f, 2, nullptr, "%1.0f"},
    {18, "Opto On/Off", "OptoOnOff", {"ooo"}, 0.0f, 1.0f, 1.0f, 2.0f, 2, nullptr, "%1.0f"},
    {19, "Filter On/Off", "FilterOnOff", {"foo"}, 0.0f, 1.0f, 1.0f, 2.0f, 2, nullptr, "%1.0f"},
    {20, "Emphasis On/Off", "EmphasisOnOff", {"eoo"}, 0.0f, 1.0f, 1.0f, 2.0f, 2, nullptr, "%1.0f"},
    {21, "VU Meter Mode", "VUMeterMode", {"vumm"}, 0.0f, 2.0f, 0.0f, 3.0f, 0, nullptr, "%1.0f"},
    {22, "Filter Position", "FilterPosition", {"flp"}, 0.0f, 2.0f, 0.0f, 3.0f, 0, nullptr, "%1.0f"},
    {23, "Filter Tilt", "FilterTilt", {"ftl", "tl"}, -18.0f, 18.0f, 0.0f, 361.0f, 4, "dB", "+%0.1f"},
    {24, "Filter Freq Low", "FilterFreqLow", {"ffl", "frl"}, 20.0f, 20000.0f, 125.0f, 19981.0f, 5, "Hz", "%1.0f"},
    {25, "Filter Resonance Low", "FilterResonanceLow", {"frsl"}, -24.0f, 24.0f, 0.0f, 481.0f, 4, "dB", "%0.1f"},
    {26, "Filter Slope Low", "FilterSlopeLow", {"fsl", "fcl"}, -100.0f, 100.0f, 0.0f, 201.0f, 1, "%", "%1.0f"},
    {27, "Filter Freq High", "FilterFreqHigh", {"ffh", "frl"}, 20.0f, 20000.0f, 4000.0f, 19981.0f, 5, "Hz", "%1.0f"},
    {28, "Filter Resonance High", "FilterResonanceHigh", {"frsh"}, -24.0f, 24.0f, 0.0f, 481.0f, 4, "dB", "%0.1f"},
    {29, "Filter Slope High", "FilterSlopeHigh", {"fsh", "fch"}, -100.0f, 100.0f, 0.0f, 201.0f, 1, "%", "%1.0f"},
    {30, "Filter Scale", "FilterScale", {"fls"}, 0.0f, 2.0f, 0.0f, 3.0f, 0, nullptr, "%1.0f"},
    {31, "Filter Trim", "FilterTrim", {"ftrm"}, -18.0f, 18.0f, 0.0f, 361.0f, 4, "dB", "+%0.1f"},
    {32, "Calibration Trim", "CalibrationTrim", {"cal"}, -18.0f, 18.0f, -6.0f, 361.0f, 4, "dB", "+%0.1f"},
    {33, "Emphasis Tilt", "EmphasisTilt", {"etl"}, -18.0f, 18.0f, 0.0f, 361.0f, 4, "dB", "+%0.1f"},
    {34, "Emphasis Freq Low", "EmphasisFreqLow", {"efl"}, 20.0f, 20000.0f, 125.0f, 19981.0f, 5, "Hz", "%1.0f"},
    {35, "Emphasis Resonance Low", "EmphasisResonanceLow", {"ersl"}, -24.0f, 24.0f, 0.0f, 481.0f, 4, "dB", "%0.1f"},
    {36, "Emphasis Slope Low", "EmphasisSlopeLow", {"esl"}, -100.0f, 100.0f, 0.0f, 201.0f, 1, "%", "%1.0f"},
    {37, "Emphasis Freq High", "EmphasisFreqHigh", {"efh"}, 20.0f, 20000.0f, 4000.0f, 19981.0f, 5, "Hz", "%1.0f"},
    {38, "Emphasis Resonance High", "EmphasisResonanceHigh", {"ersh"}, -24.0f, 24.0f, 0.0f, 481.0f, 4, "dB", "%0.1f"},
    {39, "Emphasis Slope High", "EmphasisSlopeHigh", {"esh"}, -100.0f, 100.0f, 0.0f, 201.0f, 1, "%", "%1.0f"},
    {40, "Emphasis Scale", "EmphasisScale", {"eps"}, 0.0f, 2.0f, 0.0f, 3.0f, 0, nullptr, "%1.0f"},
    {41, "Emphasis Trim", "EmphasisTrim", {"etrm"}, -18.0f, 18.0f, 0.0f, 361.0f, 4, "dB", "+%0.1f"},
    {42, "Adv Page", "AdvPage", {"ap"}, 0.0f, 1.0f, 0.0f, 2.0f, 0, nullptr, "%1.0f"},
    {43, "HQ Mode", "HQMode", {"hq"}, 0.0f, 1.0f, 0.0f, 2.0f, 0, nullptr, "%1.0f"},
    {44, "Preprocess Input Gain", "PreprocessInputGain", {"ppig"}, -30.0f, 30.0f, 0.0f, 601.0f, 4, nullptr, "+%0.1f"},
    {45, "Postprocess Output Gain", "PostprocessOutputGain", {"ppog"}, -30.0f, 30.0f, 0.0f, 601.0f, 4, nullptr, "+%0.1f"},
    {46, "Output Gain Position", "OutputGainPosition", {"ogp"}, 0.0f, 1.0f, 0.0f, 2.0f, 0, nullptr, "%1.0f"},
    {47, "AC Power Frequency", "ACPowerFrequency", {"acpf"}, 0.0f, 2.0f, 0.0f, 3.0f, 0, nullptr, "%1.0f"},
};

// Parameters 24 to 30 and 34 to 40 are edited through handles of a response display instead of a
// control of their own; this is why they share kind 12 and a visual element.
constexpr ControlRow kControls[48] = {
    {0, 1, 5, 1, 1, -1, -1, 21, true, false, 0x030601, 0},
    {1, 0, 0, 0, 0, -1, -1, 0, false, false, 0x030601, 0},
    {2, 0, 10, 0, 0, -1, -1, 1, true, false, 0x030601, 0},
    {3, 13, 1, 1, 0, -1, -1, 3, true, true, 0x030601, 0},
    {4, 0, 10, 0, 0, -1, -1, 6, true, false, 0x030601, 0},
    {5, 0, 10, 0, 0, -1, -1, 7, true, false, 0x030601, 0},
    {6, 2, 0, 1, 0, -1, -1, 4, true, true, 0x030601, 0},
    {7, 0, 10, 0, 0, -1, -1, 2, true, false, 0x030601, 0},
    {8, 13, 1, 1, 0, -1, -1, 5, true, true, 0x030601, 0},
    {9, 0, 10, 0, 0, -1, -1, 8, true, false, 0x030601, 0},
    {10, 0, 10, 0, 0, -1, -1, 9, true, false, 0x030601, 0},
    {11, 0, 0, 0, 0, -1, -1, 10, false, false, 0x030601, 0},
    {12, 2, 0, 1, 0, -1, -1, 11, true, true, 0x030601, 0},
    {13, 0, 10, 0, 0, -1, -1, 12, true, false, 0x030601, 0},
    {14, 2, 0, 1, 0, -1, -1, 13, true, true, 0x030601, 0},
    {15, 0, 0, 0, 0, -1, -1, 14, true, false, 0x030601, 0},
    {16, 1, 4, 1, 0, -1, -1, 15, true, true, 0x030601, 0},
    {17, 1, 4, 1, 0, -1, -1, 16, true, true, 0x030601, 0},
    {18, 1, 4, 1, 0, -1, -1, 17, true, true, 0x030601, 0},
    {19, 1, 4, 1, 0, -1, -1, 18, true, true, 0x030601, 0},
    {20, 1, 4, 1, 0, -1, -1, 19, true, true, 0x030601, 0},
    {21, 2, 0, 1, 1, -1, -1, 20, true, false, 0x030601, 0},
    {22, 2, 0, 1, 4, 0, -1, 22, true, true, 0x030601, 0},
    {23, 0, 10, 0, 4, 0, -1, 23, true, false, 0x030601, 0},
    {24, 12, 0, 0, 4, 0, 6, 25, true, false, 0x030601, 0},
    {25, 12, 0, 0, 4, 0, 6, 26, true, false, 0x030601, 0},
    {26, 12, 0, 0, 4, 0, 6, 24, true, false, 0x030601, 0},
    {27, 12, 0, 0, 4, 0, 6, 27, true, false, 0x030601, 0},
    {28, 12, 0, 0, 4, 0, 6, 28, true, false, 0x030601, 0},
    {29, 12, 0, 0, 4, 0, 6, 29, true, false, 0x030601, 0},
    {30, 12, 0, 2, 4, 0, 6, 30, true, false, 0x030601, 0},
    {31, 0, 10, 0, 4, 0, -1, 31, false, false, 0x030601, 0},
    {32, 0, 10, 0, 4, 0, -1, 32, true, false, 0x030601, 0},
    {33, 0, 10, 0, 4, 1, -1, 34, true, false, 0x030601, 0},
    {34, 12, 0, 0, 4, 1, 10, 36, true, false, 0x030601, 0},
    {35, 12, 0, 0, 4, 1, 10, 37, true, false, 0x030601, 0},
    {36, 12, 0, 0, 4, 1, 10, 35, true, false, 0x030601, 0},
    {37, 12, 0, 0, 4, 1, 10, 38, true, false, 0x030601, 0},
    {38, 12, 0, 0, 4, 1, 10, 39, true, false, 0x030601, 0},
    {39, 12, 0, 0, 4, 1, 10, 40, true, false, 0x030601, 0},
    {40, 12, 0, 2, 4, 1, 10, 41, true, false, 0x030601, 0},
    {41, 0, 10, 0, 4, 1, -1, 42, false, false, 0x030601, 0},
    {42, 7, 1, 2, 3, 0, -1, 43, true, false, 0x030601, 0},
    {43, 2, 0, 1, 2, -1, -1, 44, true, true, 0x030601, 0},
    {44, 6, 9, 0, 2, -1, -1, 45, false, true, 0x030c00, 2},
    {45, 6, 9, 0, 2, -1, -1, 46, false, true, 0x030c00, 2},
    {46, 2, 0, 1, 4, 0, -1, 33, true, true, 0x030f00, 0},
    {47, 2, 0, 1, 2, -1, -1, 47, true, true, 0x030f00, 0},
};

// Rows 24 to 30 all carry the rectangle of display element 6, and rows 34 to 40 that of element
// 10. Each emphasis row 33 to 41 repeats the filter row ten places earlier, shifted right by 364,
// as in 466 + 364 = 830; a change to one page's layout has to be mirrored to keep them alike.
constexpr GeometryRow kGeometry[48] = {
    {0, {409.0f, 225.0f, 52.0f, 52.0f}, {3.0f, 3.0f}, {46.0f, 46.0f}, {1.5f, 1.5f}, {49.0f, 49.0f}, 23.0f, 46},
    {1, {0.0f, 0.0f, 63.0f, 266.0f}, {0.0f, 18.0f}, {63.0f, 207.0f}, {1.5f, 2.0f}, {59.5f, 262.0f}, 4.0f, 45},
    {2, {73.0f, 12.0f, 258.0f, 63.0f}, {16.0f, 0.0f}, {226.0f, 63.0f}, {1.5f, 1.5f}, {255.0f, 60.0f}, 7.0f, 14},
    {3, {75.0f, 170.0f, 113.0f, 30.0f}, {3.0f, 3.0f}, {107.0f, 24.0f}, {0.5f, 0.5f}, {112.0f, 29.0f}, 3.0f, 107},
    {4, {93.0f, 204.0f, 97.0f, 31.0f}, {16.0f, 0.0f}, {65.0f, 31.0f}, {1.5f, 1.5f}, {94.0f, 28.0f}, 1.0f, 14},
    {5, {83.0f, 235.0f, 97.0f, 31.0f}, {16.0f, 0.0f}, {65.0f, 31.0f}, {1.5f, 1.5f}, {94.0f, 27.5f}, 1.0f, 14},
    {6, {189.0f, 171.0f, 26.0f, 28.0f}, {2.0f, 2.0f}, {22.0f, 24.0f}, {1.5f, 1.5f}, {23.0f, 25.0f}, 3.0f, 22},
    {7, {73.0f, 95.0f, 258.0f, 63.0f}, {16.0f, 0.0f}, {226.0f, 63.0f}, {1.5f, 1.5f}, {255.0f, 60.0f}, 7.0f, 14},
    {8, {216.0f, 170.0f, 113.0f, 30.0f}, {3.0f, 3.0f}, {107.0f, 24.0f}, {0.5f, 0.5f}, {112.0f, 29.0f}, 3.0f, 107},
    {9, {214.0f, 204.0f, 97.0f, 31.0f}, {16.0f, 0.0f}, {65.0f, 31.0f}, {1.5f, 1.5f}, {94.0f, 28.0f}, 1.0f, 14},
    {10, {224.0f, 235.0f, 97.0f, 31.0f}, {16.0f, 0.0f}, {65.0f, 31.0f}, {1.5f, 1.5f}, {94.0f, 27.5f}, 1.0f, 14},
    {11, {341.0f, 0.0f, 63.0f, 266.0f}, {0.0f, 18.0f}, {63.0f, 207.0f}, {2.0f, 2.0f}, {59.5f, 262.0f}, 4.0f, 51},
    {12, {0.0f, 266.0f, 90.0f, 42.0f}, {4.0f, 4.0f}, {82.0f, 34.0f}, {1.5f, 2.0f}, {87.0f, 38.0f}, 0.0f, 82},
    {13, {90.0f, 266.0f, 224.0f, 42.0f}, {16.0f, 0.0f}, {192.0f, 42.0f}, {1.5f, 2.0f}, {221.0f, 38.0f}, 7.0f, 14},
    {14, {314.0f, 266.0f, 90.0f, 42.0f}, {4.0f, 4.0f}, {82.0f, 34.0f}, {1.5f, 2.0f}, {87.0f, 38.0f}, 0.0f, 82},
    {15, {0.0f, 308.0f, 294.0f, 50.0f}, {64.0f, 0.0f}, {202.0f, 50.0f}, {1.5f, 2.0f}, {290.5f, 46.0f}, 4.0f, 40},
    {16, {294.0f, 308.0f, 36.0f, 25.0f}, {3.0f, 3.0f}, {30.0f, 19.0f}, {2.0f, 2.0f}, {32.0f, 21.0f}, 3.0f, 30},
    {17, {330.0f, 308.0f, 36.0f, 25.0f}, {3.0f, 3.0f}, {30.0f, 19.0f}, {2.0f, 2.0f}, {32.0f, 21.0f}, 3.0f, 30},
    {18, {366.0f, 308.0f, 38.0f, 25.0f}, {3.0f, 3.0f}, {32.0f, 19.0f}, {2.0f, 2.0f}, {34.5f, 21.0f}, 3.0f, 32},
    {19, {294.0f, 333.0f, 54.0f, 25.0f}, {3.0f, 3.0f}, {48.0f, 19.0f}, {2.0f, 2.0f}, {50.0f, 21.0f}, 3.0f, 48},
    {20, {348.0f, 333.0f, 56.0f, 25.0f}, {3.0f, 3.0f}, {50.0f, 19.0f}, {2.0f, 2.0f}, {52.5f, 21.0f}, 3.0f, 50},
    {21, {413.0f, 112.0f, 44.0f, 22.0f}, {2.0f, 2.0f}, {40.0f, 18.0f}, {1.5f, 1.5f}, {41.0f, 19.0f}, 0.0f, 40},
    {22, {766.0f, 0.0f, 60.0f, 34.0f}, {4.0f, 4.0f}, {52.0f, 26.0f}, {1.5f, 2.0f}, {57.0f, 30.0f}, 0.0f, 52},
    {23, {466.0f, 34.0f, 318.0f, 28.0f}, {48.0f, 0.0f}, {250.0f, 28.0f}, {1.5f, 2.0f}, {314.5f, 24.0f}, 7.0f, 14},
    {24, {466.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {25, {466.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {26, {466.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {27, {466.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {28, {466.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {29, {466.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {30, {466.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {31, {784.0f, 34.0f, 42.0f, 284.0f}, {0.0f, 42.0f}, {42.0f, 228.0f}, {2.0f, 2.0f}, {38.5f, 280.0f}, 7.0f, 14},
    {32, {466.0f, 318.0f, 260.0f, 40.0f}, {70.0f, 0.0f}, {170.0f, 40.0f}, {1.5f, 2.0f}, {256.5f, 36.0f}, 7.0f, 14},
    {33, {830.0f, 34.0f, 318.0f, 28.0f}, {48.0f, 0.0f}, {250.0f, 28.0f}, {1.5f, 2.0f}, {314.5f, 24.0f}, 7.0f, 14},
    {34, {830.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {35, {830.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {36, {830.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {37, {830.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {38, {830.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {39, {830.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {40, {830.0f, 62.0f, 318.0f, 256.0f}, {6.0f, 6.0f}, {306.0f, 244.0f}, {1.5f, 2.0f}, {314.5f, 252.0f}, 6.0f, 306},
    {41, {1148.0f, 34.0f, 42.0f, 284.0f}, {0.0f, 42.0f}, {42.0f, 228.0f}, {2.0f, 2.0f}, {38.5f, 280.0f}, 7.0f, 14},
    {42, {468.0f, 360.0f, 356.0f, 27.0f}, {0.0f, 0.0f}, {356.0f, 27.0f}, {1.5f, 1.5f}, {353.0f, 24.0f}, 1.0f, 356},
    {43, {470.0f, 388.0f, 30.0f, 22.0f}, {0.0f, 2.0f}, {30.0f, 18.0f}, {0.0f, 4.0f}, {30.0f, 14.0f}, 1.0f, 30},
    {44, {616.0f, 388.0f, 42.0f, 21.0f}, {3.0f, 3.0f}, {36.0f, 15.0f}, {1.5f, 1.5f}, {39.0f, 18.0f}, 0.0f, 38},
    {45, {658.0f, 388.0f, 42.0f, 21.0f}, {3.0f, 3.0f}, {36.0f, 15.0f}, {1.5f, 1.5f}, {39.0f, 18.0f}, 0.0f, 38},
    {46, {786.0f, 322.0f, 35.0f, 32.0f}, {0.0f, 0.0f}, {35.0f, 32.0f}, {1.5f, 1.5f}, {32.0f, 29.0f}, 0.0f, 35},
    {47, {757.0f, 388.0f, 65.0f, 22.0f}, {0.0f, 2.0f}, {65.0f, 18.0f}, {0.0f, 4.0f}, {65.0f, 14.0f}, 1.0f, 65},
};

// Padding labels for the mode menus. The shorter menu offers 9 modes and needs 32 - 9 = 23 of
// them, the whole list; a menu with fewer than 9 offered modes would need more names.
constexpr const char* kReserved[23] = {
    "Reserved 1",  "Reserved 2",  "Reserved 3",  "Reserved 4",  "Reserved 5",  "Reserved 6",
    "Reserved 7",  "Reserved 8",  "Reserved 9",  "Reserved 10", "Reserved 11", "Reserved 12",
    "Reserved 13", "Reserved 14", "Reserved 15", "Reserved 16", "Reserved 17", "Reserved 18",
    "Reserved 19", "Reserved 20", "Reserved 21", "Reserved 22", "Reserved 23",
};

// The four parameters in hertz. The list drives both the logarithmic scale in fillRows and the
// snap values in fillScales, so the two stay in step.
constexpr int32_t kFrequencyParameters[] = {24, 27, 34, 37};

// Both ends are included, so indexRange(24, 30) yields seven indexes; a first above last yields an
// empty list.
std::vector<int32_t> indexRange(int32_t first, int32_t last)
{
    std::vector<int32_t> indexes;
    for (int32_t i = first; i <= last; ++i)
        indexes.push_back(i);
    return indexes;
}

// Concatenates the parts in the order given, without sorting or dropping duplicates.
std::vector<int32_t> join(std::initializer_list<std::vector<int32_t>> parts)
{
    std::vector<int32_t> indexes;
    for (auto const& part : parts)
        indexes.insert(indexes.end(), part.begin(), part.end());
    return indexes;
}

// Takes 8-bit components, 0 to 255, and scales them to the 0 to 1 that the records hold: 255
// becomes 1.0 and 102 becomes 0.4. Values outside that range are not clamped.
Definition::Colour colour(int red, int green, int blue)
{
    return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f, static_cast<float>(blue) / 255.0f};
}

// Merges the three row tables into the records. It expects freshly constructed records, because
// the preset words are appended to whatever the list already holds.
void fillRows(Table& t)
{
    for (int32_t i = 0; i < 48; ++i)
    {
        auto& d = t[static_cast<std::size_t>(i)];
        auto const& id = kIdentity[i];
        auto const& ctl = kControls[i];
        auto const& geo = kGeometry[i];

        d.index = id.index;
        d.name = id.name;
        d.identifier = id.identifier;
        // A row that gives one word leaves the second array entry null; skipping it keeps null
        // pointers out of the list. Order matters, since the first word is the one written to
        // preset links.
        for (auto const* word : id.dspIds)
            if (word != nullptr)
                d.dspIds.push_back(word);
        d.minValue = id.minValue;
        d.maxValue = id.maxValue;
        d.defaultValue = id.defaultValue;
        d.steps = id.steps;
        // The cast keeps any number, named or not, so a wrong entry in a row table would pass
        // unnoticed here.
        d.valueStyle = static_cast<ValueStyle>(id.valueStyle);
        d.unitText = id.unitText;
        d.valueFormat = id.valueFormat;

        // Unnamed kinds are meaningful too, which is why the row stores a plain number and the
        // cast does not filter.
        d.controlKind = static_cast<ControlKind>(ctl.controlKind);
        d.style = ctl.style;
        d.automationKind = static_cast<AutomationKind>(ctl.automationKind);
        d.placement = static_cast<Placement>(ctl.placement);
        d.page = ctl.page;
        d.visualElement = ctl.visualElement;
        d.focusOrder = ctl.focusOrder;
        d.horizontal = ctl.horizontal;
        d.tintedMenu = ctl.tintedMenu;
        d.versionHint = ctl.versionHint;
        d.valueTextJustification = ctl.valueTextJustification;

        d.bounds = geo.bounds;
        d.trackOrigin = geo.trackOrigin;
        d.trackSize = geo.trackSize;
        d.markOrigin = geo.markOrigin;
        d.markSize = geo.markSize;
        d.cornerRadius = geo.cornerRadius;
        d.thumbSize = geo.thumbSize;

        // The same in every record.
        d.pairedIndex = -1;
        d.linkMaster = -1;
        d.linkRatio = -1.0f;
        d.valueMode = 0;
        d.tapFactor = 0.0f;
        d.invertLink = 0;
        d.derivedFrom = 0;
        d.derivedWhen = 0;
        d.linkSource = 0;
        d.derived = false;
        d.hasLinkSource = false;
        d.inverted = false;
        d.spareFlag = false;
    }
    // The remaining records keep the linear scale 0 from their member initialiser.
    for (int32_t i : kFrequencyParameters)
        t[static_cast<std::size_t>(i)].scaleKind = 1;
}

// Sets attributes that whole groups share. Within the step, text style and accent lists each of
// the 48 parameters occurs exactly once. One left out would keep the member defaults (step 1, no
// text style, black), and one listed twice would take the later entry.
void fillGroups(Table& t)
{
    // Steps are stored as integer fractions, which hold 1/10 exactly where a float could not.
    auto steps = [&t](std::vector<int32_t> const& indexes, Definition::Fraction normal, Definition::Fraction fine,
                      Definition::Fraction coarse) {
        for (int32_t i : indexes)
        {
            auto& d = t[static_cast<std::size_t>(i)];
            d.stepNormal = normal;
            d.stepFine = fine;
            d.stepCoarse = coarse;
        }
    };
    // Choices, switches and frequencies move by 1 in every granularity; for a choice, a larger
    // step would skip entries.
    steps({0, 3, 6, 8, 12, 14, 16, 17, 18, 19, 20, 21, 22, 24, 27, 30, 34, 37, 40, 42, 43, 46, 47}, {1, 1}, {1, 1},
          {1, 1});
    // The percent parameters: fine equals normal at 1, and only the coarse step differs, at 10.
    steps({1, 2, 4, 5, 7, 9, 10, 13, 15, 26, 29, 36, 39}, {1, 1}, {1, 1}, {10, 1});
    // Decibel ranges of 24 and 30 either way move by 0.5, finely by 0.1 and coarsely by 3.
    steps({11, 25, 28, 35, 38, 44, 45}, {1, 2}, {1, 10}, {3, 1});
    // The decibel ranges of 18 either way share the normal and fine steps but use 3 / 2 = 1.5 as
    // the coarse one.
    steps({23, 31, 32, 33, 41}, {1, 2}, {1, 10}, {3, 2});

    // Assigns a list of exactly one style, replacing anything set before.
    auto textStyle = [&t](std::vector<int32_t> const& indexes, int32_t fontId, float size) {
        for (int32_t i : indexes)
            t[static_cast<std::size_t>(i)].valueTextStyles = {{fontId, size, {{"", 0}}}};
    };
    textStyle({0, 3, 6, 8, 12, 14, 16, 17, 18, 19, 20, 21, 22, 43, 46, 47}, 4, 18.0f);
    // Joins three sliders with both blocks of sketch-driven parameters: 3 + 7 + 7 = 17 indexes.
    textStyle(join({{1, 11, 15}, indexRange(24, 30), indexRange(34, 40)}), 4, 17.0f);
    textStyle({2, 4, 5, 7, 9, 10, 13, 23, 31, 32, 33, 41}, 5, 15.0f);
    textStyle({44, 45}, 5, 18.0f);
    textStyle({42}, 0, 15.0f);

    // The pair's order is fixed by the record: normal appearance first, dark scheme second.
    auto accent = [&t](std::vector<int32_t> const& indexes, Definition::Colour normal, Definition::Colour dark) {
        for (int32_t i : indexes)
            t[static_cast<std::size_t>(i)].accentColour = {normal, dark};
    };
    accent({0, 21, 43, 44, 45, 47}, colour(255, 255, 255), colour(255, 255, 255));
    accent(join({indexRange(1, 10), indexRange(12, 20), {22, 24, 27, 30, 32}}), colour(195, 34, 102),
           colour(172, 57, 106));
    accent({11, 23, 31, 46}, colour(172, 57, 106), colour(161, 69, 107));
    accent({25, 28}, colour(122, 31, 69), colour(214, 92, 143));
    accent({26, 29}, colour(209, 71, 129), colour(161, 69, 107));
    accent({33, 40, 41}, colour(92, 104, 214), colour(102, 112, 204));
    accent({34, 37}, colour(92, 104, 214), colour(92, 104, 214));
    accent({35, 38}, colour(31, 45, 173), colour(147, 156, 236));
    accent({36, 39}, colour(125, 136, 232), colour(102, 112, 204));
    accent({42}, colour(195, 34, 102), colour(195, 34, 102));

    t[15].auxFlag = true;
    // These six are marked by several sources in fillDependencies. With the default mode 0 a
    // single mark would do, so a filter tilt of 0 would by itself make the filter switch 19
    // inactive. Mode 1 with the exception list lets only the mark of the master switch, parameter
    // 0, have that effect alone.
    for (int32_t i : {11, 16, 17, 18, 19, 20})
    {
        t[static_cast<std::size_t>(i)].followsInactivity = 1;
        t[static_cast<std::size_t>(i)].followExceptions = {0};
    }
}

// Short and long labels in choice order, one clickable area per choice.
void fillChoices(Table& t)
{
    // Gives every choice the same area. Each area passed below is the control's track in editor
    // coordinates, bounds origin plus track origin: for parameter 0, 409 + 3 = 412 and 225 + 3 =
    // 228, size 46 x 46. A control moved in kGeometry needs its area moved too.
    auto choices = [&t](int32_t i, std::vector<const char*> shortLabels, std::vector<const char*> longLabels,
                        Definition::Area area) {
        auto& d = t[static_cast<std::size_t>(i)];
        // Must come before the move below, which takes the labels away and with them the count.
        d.choiceAreas.assign(shortLabels.size(), area);
        d.shortLabels = std::move(shortLabels);
        d.longLabels = std::move(longLabels);
    };
    // Offered choices of the switches and selectors carry a false flag each; the power switches carry none.
    auto noHidden = [&t](int32_t i) {
        auto& d = t[static_cast<std::size_t>(i)];
        // The flag count is read from the labels already stored, so this has to run after
        // choices() for the same parameter; before it, the list would stay empty.
        d.hiddenChoices.assign(d.shortLabels.size(), false);
    };

    // A label's position is the parameter value it stands for, so reordering labels changes what a
    // stored value means.
    choices(0, {"Off", "On"}, {"Master On/Off: Off", "Master On/Off: On"}, {412, 228, 46, 46});
    choices(6, {"Tube -> Tape", "Tape -> Tube"}, {"Tube/Tape Order: Tube -> Tape", "Tube/Tape Order: Tape -> Tube"},
            {191, 173, 22, 24});
    noHidden(6);
    choices(12, {"COMP", "LIMIT"}, {"Opto Mode: Opto Compressor", "Opto Mode: Opto Limiter"}, {4, 270, 82, 34});
    noHidden(12);
    // The default value 2 from kIdentity selects "POST".
    choices(14, {"PRE", "BTW", "POST", "SAT"},
            {"Opto Position: PRE", "Opto Position: BTW", "Opto Position: POST", "Opto Position: SAT"},
            {318, 270, 82, 34});
    noHidden(14);
    choices(16, {"Off", "On"}, {"Tube On/Off: Off", "Tube On/Off: On"}, {297, 311, 30, 19});
    choices(17, {"Off", "On"}, {"Tape On/Off: Off", "Tape On/Off: On"}, {333, 311, 30, 19});
    choices(18, {"Off", "On"}, {"Opto On/Off: Off", "Opto On/Off: On"}, {369, 311, 32, 19});
    choices(19, {"Off", "On"}, {"Filter On/Off: Off", "Filter On/Off: On"}, {297, 336, 48, 19});
    choices(20, {"Off", "On"}, {"Emphasis On/Off: Off", "Emphasis On/Off: On"}, {351, 336, 50, 19});
    choices(21, {"DRIVE", "GR", "OUT"},
            {"VU Meter Mode: Drive Meter", "VU Meter Mode: Gain Reduction", "VU Meter Mode: Output Meter"},
            {415, 114, 40, 18});
    noHidden(21);
    // These lists replace the short labels in the given languages, so a change to the labels above
    // has to be repeated here.
    for (const char* language : {"en", "es", "pt", "fr", "it", "ko", "ja", "zh-Hans", "zh-Hant"})
        t[21].translatedLabels[language] = {"DRIVE", "GR", "OUT"};
    choices(22, {"PRE", "BTW", "POST"}, {"Filter Position: PRE", "Filter Position: BTW", "Filter Position: POST"},
            {770, 4, 52, 26});
    noHidden(22);
    // The area covers the track of the whole response display, since this scale is chosen inside
    // the display and has no control rectangle of its own.
    choices(30, {"+-30 dB", "+-15 dB", "+-7.5 dB"},
            {"Filter Scale: +-30 dB", "Filter Scale: +-15 dB", "Filter Scale: +-7.5 dB"}, {472, 68, 306, 244});
    noHidden(30);
    choices(40, {"+-30 dB", "+-15 dB", "+-7.5 dB"},
            {"Emphasis Scale: +-30 dB", "Emphasis Scale: +-15 dB", "Emphasis Scale: +-7.5 dB"}, {836, 68, 306, 244});
    noHidden(40);
    choices(42, {"FILTER+CAL", "EMPHASIS"}, {"Adv Page: FILTER+CAL", "Adv Page: EMPHASIS"}, {});
    // The two page tabs lie side by side, so the shared empty area just assigned is replaced by
    // one area each: x 471 to 642 for the first and 649 to 821 for the second. The list must keep
    // one entry per label.
    t[42].choiceAreas = {{471, 364, 171, 19}, {649, 364, 172, 19}};
    noHidden(42);
    choices(43, {"Off", "On"}, {"HQ Mode: Off", "HQ Mode: On"}, {470, 390, 30, 18});
    // Value 1 is "PRE", and fillDependencies uses that number as its key for marking parameter 11;
    // swapping the labels would mean changing the key as well.
    choices(46, {"POST", "PRE"}, {"Output Gain Position: Post-Mix", "Output Gain Position: Pre-Mix"},
            {786, 322, 35, 32});
    noHidden(46);
    // The order is 60 Hz before 50 Hz, so value 1 means 60 and value 2 means 50.
    choices(47, {"Auto", "60 Hz", "50 Hz"},
            {"AC Power Frequency: Auto", "AC Power Frequency: 60 Hz", "AC Power Frequency: 50 Hz"},
            {757, 390, 65, 18});
    noHidden(47);

    // The two mode menus: 32 choices, the offered ones first, then "Reserved n" entries without a long label.
    auto modes = [&t](int32_t i, std::vector<const char*> shortLabels, std::vector<const char*> longLabels,
                      Definition::Area area) {
        // Taken before the padding, because afterwards the size is 32 and no longer tells offered
        // modes from reserved ones.
        auto const offered = shortLabels.size();
        // With 9 offered modes n runs from 0 to 22, and value 9 becomes "Reserved 1"; with 10 it
        // stops at 21.
        for (std::size_t n = 0; offered + n < 32; ++n)
            shortLabels.push_back(kReserved[n]);
        auto& d = t[static_cast<std::size_t>(i)];
        d.choiceAreas.assign(32, area);
        d.shortLabels = std::move(shortLabels);
        d.longLabels = std::move(longLabels);
        // Starts with everything hidden and then opens the leading entries, so the reserved tail
        // stays in the value range without being offered.
        d.hiddenChoices.assign(32, true);
        for (std::size_t n = 0; n < offered; ++n)
            d.hiddenChoices[n] = false;
    };
    // Long labels pair with short ones by position, so both lists need the same length; several
    // long labels repeat, and only the short ones tell Lo, Med and Hi apart.
    modes(3, {"5751 Lo", "5751 Med", "5751 Hi", "6L6 Lo", "6L6 Med", "6L6 Hi", "EL34 Lo", "EL34 Hi", "12AX7"},
          {"Tube Mode: 5751 Line Amp", "Tube Mode: 5751 Line Amp", "Tube Mode: 5751 Line Amp",
           "Tube Mode: 6L6 Power Amp", "Tube Mode: 6L6 Power Amp", "Tube Mode: 6L6 Power Amp",
           "Tube Mode: EL34 Power Amp", "Tube Mode: EL34 Power Amp", "Tube Mode: 12AX7 Preamp"},
          {78, 173, 107, 24});
    // A new mode belongs at the end of the offered ones, where it takes the value of the first
    // reserved entry; inserted earlier, it would shift the values of all modes after it.
    modes(8,
          {"2 Track Hi", "2 Track Lo", "C90 Hi", "C90 Lo", "FE90 Hi", "FE90 Lo", "C90 Toy", "8 Track Hi", "8 Track Med",
           "8 Track Lo"},
          {"Tape Mode: 15 IPS", "Tape Mode: 7.5 IPS", "Tape Mode: 3.75 IPS", "Tape Mode: 1.875 IPS",
           "Tape Mode: 3.75 IPS", "Tape Mode: 1.875 IPS", "Tape Mode: 1.875 IPS", "Tape Mode: 15 IPS",
           "Tape Mode: 7.5 IPS", "Tape Mode: 7.5 IPS"},
          {219, 173, 107, 24});
}

// Scale marks of the sliders and the snap values of the frequencies.
void fillScales(Table& t)
{
    // On an upright slider the maximum is at the top, so the fraction is measured down from it.
    // For -50 that is 18 + 207 x 0.75 = 173.25, giving 165.25 to 181.25.
    t[1].scaleLabels = {
        {-100.0f, 217.0f, 233.0f}, {100.0f, 10.0f, 26.0f}, {0.0f, 113.5f, 129.5f},
        {-50.0f, 165.25f, 181.25f}, {50.0f, 61.75f, 77.75f}, {-25.0f, 139.375f, 155.375f},
        {25.0f, 87.625f, 103.625f}, {-75.0f, 191.125f, 207.125f}, {75.0f, 35.875f, 51.875f},
    };
    // On a horizontal slider the fraction grows with the value: 100 of 200 lies at 16 + 226 / 2 =
    // 129, giving 121 to 137.
    t[2].scaleLabels = {{100.0f, 121.0f, 137.0f}, {0.0f, 8.0f, 24.0f}, {200.0f, 234.0f, 250.0f}};
    t[4].scaleLabels = {{50.0f, 40.5f, 56.5f}, {0.0f, 8.0f, 24.0f}, {100.0f, 73.0f, 89.0f}};
    t[5].scaleLabels = {{50.0f, 40.5f, 56.5f}, {0.0f, 8.0f, 24.0f}, {100.0f, 73.0f, 89.0f}};
    t[7].scaleLabels = {{100.0f, 121.0f, 137.0f}, {0.0f, 8.0f, 24.0f}, {200.0f, 234.0f, 250.0f}};
    t[9].scaleLabels = {{50.0f, 40.5f, 56.5f}, {0.0f, 8.0f, 24.0f}, {100.0f, 73.0f, 89.0f}};
    t[10].scaleLabels = {{50.0f, 40.5f, 56.5f}, {0.0f, 8.0f, 24.0f}, {100.0f, 73.0f, 89.0f}};
    t[11].scaleLabels = {
        {-24.0f, 217.0f, 233.0f}, {24.0f, 10.0f, 26.0f}, {0.0f, 113.5f, 129.5f},
        {-12.0f, 165.25f, 181.25f}, {12.0f, 61.75f, 77.75f}, {-6.0f, 139.375f, 155.375f},
        {6.0f, 87.625f, 103.625f}, {-18.0f, 191.125f, 207.125f}, {18.0f, 35.875f, 51.875f},
    };
    t[13].scaleLabels = {{0.0f, 8.0f, 24.0f}, {200.0f, 200.0f, 216.0f}, {100.0f, 104.0f, 120.0f}};
    // The track starts at 64 and is 202 long, so 25 lies at 64 + 50.5 = 114.5 and its span starts
    // at 106.5.
    t[15].scaleLabels = {
        {0.0f, 56.0f, 72.0f}, {100.0f, 258.0f, 274.0f}, {50.0f, 157.0f, 173.0f},
        {25.0f, 106.5f, 122.5f}, {75.0f, 207.5f, 223.5f},
    };
    t[23].scaleLabels = {{-18.0f, 40.0f, 56.0f}, {18.0f, 290.0f, 306.0f}, {0.0f, 165.0f, 181.0f}};
    t[31].scaleLabels = {
        {0.0f, 148.0f, 164.0f}, {-18.0f, 262.0f, 278.0f}, {18.0f, 34.0f, 50.0f},
        {-12.0f, 224.0f, 240.0f}, {12.0f, 72.0f, 88.0f}, {-6.0f, 186.0f, 202.0f},
        {6.0f, 110.0f, 126.0f},
    };
    // The inner marks fall on thirds, hence the divisions: -12 is 6 / 36 of the way, 70 + 170 / 6
    // = 98.33, and minus 8 that is 271 / 3.
    t[32].scaleLabels = {
        {-18.0f, 62.0f, 78.0f}, {0.0f, 147.0f, 163.0f}, {18.0f, 232.0f, 248.0f},
        {-12.0f, 271.0f / 3.0f, 319.0f / 3.0f}, {12.0f, 611.0f / 3.0f, 659.0f / 3.0f},
        {-6.0f, 356.0f / 3.0f, 404.0f / 3.0f}, {6.0f, 526.0f / 3.0f, 574.0f / 3.0f},
    };
    t[33].scaleLabels = {{-18.0f, 40.0f, 56.0f}, {18.0f, 290.0f, 306.0f}, {0.0f, 165.0f, 181.0f}};
    t[41].scaleLabels = {
        {0.0f, 148.0f, 164.0f}, {-18.0f, 262.0f, 278.0f}, {18.0f, 34.0f, 50.0f},
        {-12.0f, 224.0f, 240.0f}, {12.0f, 72.0f, 88.0f}, {-6.0f, 186.0f, 202.0f},
        {6.0f, 110.0f, 126.0f},
    };

    // The usual third-octave frequencies from 20 Hz to 20 kHz, 31 values in ascending order. The
    // 31.5 Hz band appears as 31, in keeping with the whole-hertz step, and the defaults 125 and
    // 4000 are both in the list.
    for (int32_t i : kFrequencyParameters)
        t[static_cast<std::size_t>(i)].snapValues = {20,   25,   31,   40,   50,   63,    80,    100,   125,   160,  200,
                                                     250,  315,  400,  500,  630,  800,   1000,  1250,  1600,  2000, 2500,
                                                     3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
}

// Value dependencies between parameters and towards the visual elements.
void fillDependencies(Table& t)
{
    // Replaces the source's whole map, so a source can have one triggering value and one call; a
    // second call for the same source would discard the first.
    auto inactive = [&t](int32_t source, float value, std::vector<int32_t> marks) {
        auto& d = t[static_cast<std::size_t>(source)];
        // Copied before the move below, so the flat list and the map carry the same indexes.
        d.dependants = marks;
        d.inactiveWhen = {{value, std::move(marks)}};
    };
    // With the master switch at 0, every other parameter is marked.
    inactive(0, 0.0f, indexRange(1, 47));
    // An amount of 0 marks its stage's switch 16, and line by line below the switch at 0 marks the
    // amount in return. Parameter 6, the order of the two stages, is marked from either stage.
    inactive(2, 0.0f, {3, 4, 5, 6, 16});
    inactive(7, 0.0f, {6, 8, 9, 10, 17});
    inactive(13, 0.0f, {18});
    inactive(15, 0.0f, {11});
    inactive(16, 0.0f, {2, 3, 4, 5, 6});
    inactive(17, 0.0f, {6, 7, 8, 9, 10});
    inactive(18, 0.0f, {12, 13, 14});
    // Stops at 31: the calibration trim 32 is on the same page but does not depend on the filter
    // switch.
    inactive(19, 0.0f, indexRange(22, 31));
    inactive(20, 0.0f, indexRange(33, 41));
    // For these six, 0 is the middle of the range and the default, not the minimum. The
    // frequencies 24 and 27 cannot reach 0, and the scale 30 uses 0 as an ordinary choice, so
    // neither kind is a source.
    for (int32_t i : {23, 25, 26, 28, 29, 31})
        inactive(i, 0.0f, {19});
    for (int32_t i : {33, 35, 36, 38, 39, 41})
        inactive(i, 0.0f, {20});
    inactive(46, 1.0f, {11});

    // The marks here are element keys of displayDefinitions, not parameter indexes, and the
    // trigger is fixed at 0, the off position of the three switches that use it.
    auto elements = [&t](int32_t source, std::vector<int32_t> marks) {
        auto& d = t[static_cast<std::size_t>(source)];
        d.dependentElements = marks;
        d.elementsInactiveWhen = {{0.0f, std::move(marks)}};
    };
    // Reaches the sidebar (4) and both response displays (6 and 10); the filter and emphasis
    // switches below each reach only their own display.
    elements(0, {4, 6, 10});
    elements(19, {6});
    elements(20, {10});
}

// Starts from default records, which fillRows relies on; the fields left untouched by all passes
// keep their member initialisers.
Table buildParameterDefinitions()
{
    Table t;
    fillRows(t);
    fillGroups(t);
    fillChoices(t);
    fillScales(t);
    fillDependencies(t);
    return t;
}

Table const& productTable()
{
    // A function-local static is initialised once even when threads race to it, and the first
    // caller builds it. Going through the function also lets static initialisers in other source
    // files use the table without depending on their order.
    static Table const definitions = buildParameterDefinitions();
    return definitions;
}

Table const& table()
{
    // Asked on every lookup, so a change of the installed table takes effect with the next access,
    // while references handed out earlier still point into the previous table.
    auto const* replacement = DefinitionTableOverride::installedDefinitions();
    return replacement != nullptr ? *replacement : productTable();
}

// Builds the table while the plug-in loads, before a host can create a processor.
[[maybe_unused]] Table const& kBuiltAtLoad = productTable();

} // namespace

WMKParameterDefinition const& WMKParameterDefinitionTable::operator[](std::size_t index) const
{
    // Checked like at(), unlike the plain subscript of std::array, so an index above 47 throws
    // instead of reading past the table.
    return checkedAt(table(), index);
}

WMKParameterDefinition const& WMKParameterDefinitionTable::at(std::size_t index) const
{
    // Takes the same path as the subscript, so both forms see an installed override alike.
    return checkedAt(table(), index);
}
