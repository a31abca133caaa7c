#pragma once

#include "dsp/core/QVLChecked.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

/**
    Which control the editor builds for a parameter. Values without a name
    are valid too (3 a choice control, 8 a toggle, 4, 5, 9, 10 and above 13
    nothing).
*/
enum class ControlKind : int32_t
{
    slider = 0,        ///< a slider; a range control when the record has a paired index
    powerSwitch = 1,   ///< choice control drawn as a power switch
    choice = 2,        ///< choice selector
    numberReadout = 6, ///< number read-out dragged by pixels
    toggle = 7,        ///< multi-state toggle
    blank = 11,
    sketch = 12,   ///< moved by the visual panel's handles
    modeMenu = 13, ///< choice control over a long mode list
};

/** How a value is written and which unit rules apply. */
enum class ValueStyle : int32_t
{
    choice = 0, ///< the value text is the choice label
    percent = 1,
    onOff = 2,
    decibels = 4,
    hertz = 5,        ///< with scale kind 1, written in kilohertz from 1000 up
    milliseconds = 8, ///< the unit becomes "s" from 1000 up
    fraction = 10,
};

/** What the host is told about a parameter's automation. */
enum class AutomationKind : int32_t
{
    continuous = 0,
    discrete = 1,
    notAutomatable = 2,
};

/** Where a parameter's control sits in the editor. */
enum class Placement : int32_t
{
    mainPanel = 0,
    mainPanelModal = 1,     ///< stays usable while the editor covers the main panel
    advancedPane = 2,       ///< always shown in the advanced pane
    advancedPageSwitch = 3, ///< the advanced pane's page switch
    advancedPage = 4,       ///< shown on the advanced page named by `page`
};

/**
    Static description of one host parameter: range, default, text forms, the
    control that edits it with its geometry and colours, the words by which
    the DSP and preset links know it, its choices and the parameters and
    visual elements it marks inactive. A plain value type; copies are deep
    except for the texts, which are pointers to constant Latin-1 text that
    lives for the whole process. Read-only once built, from any thread.

    An empty container means that the feature is absent. Members that this
    product leaves zero, -1 or empty in every record are reserved.
*/
struct WMKParameterDefinition
{
    /** A step size numerator / denominator. */
    struct Fraction
    {
        int32_t numerator;
        int32_t denominator;
    };

    /** Colour components 0 to 1. */
    struct Colour
    {
        float red;
        float green;
        float blue;
    };

    struct Point
    {
        float x;
        float y;
    };

    struct Size
    {
        float width;
        float height;
    };

    /** A rectangle in editor coordinates at 100 % window size. */
    struct Area
    {
        float x;
        float y;
        float width;
        float height;
    };

    /** Text style of the value text: font id, size in points and a map handed to the text style unchanged. */
    struct ValueTextStyle
    {
        int32_t fontId;
        float size;
        std::map<std::string, int32_t> textMap;
    };

    /** A word written in place of the number for values within 0.01 of `value`. */
    struct ValueText
    {
        float value;
        const char* text;
    };

    /** Input and output layout indexes of a layout rule; -1 stands for any layout. */
    struct LayoutKey
    {
        int32_t inputLayoutIndex;
        int32_t outputLayoutIndex;

        auto operator<=>(LayoutKey const&) const = default;
    };

    /** Mode 0 fixes the parameter at `value` and disables it, mode 2 also hides it, other modes leave it free. */
    struct LayoutRule
    {
        int32_t mode;
        QVLChecked<float> value;
    };

    struct ChannelConfiguration
    {
        int32_t numInputChannels;
        int32_t numOutputChannels;
    };

    /** Parameters linked for editing together; all zero = not linked. */
    struct LinkGroup
    {
        int32_t first;
        int32_t second;
        int32_t third;

        friend bool operator==(LinkGroup const&, LinkGroup const&) = default;
    };

    /** A scale mark: its value and the span of its label along the main axis, in control coordinates. */
    struct ScaleLabel
    {
        float value;
        float start;
        float end;
    };

    /** The parameter index 0 to 47, equal to the record's position in the table. */
    int32_t index = 0;
    /** Position in keyboard focus order 0 to 47; each value occurs once in the table. */
    int32_t focusOrder = 0;
    /** Plain units; choices and switches count 0, 1, 2 ... */
    float defaultValue = 0.0f;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    /** True: x is the control's main axis; false: y. */
    bool horizontal = false;
    Fraction stepNormal{1, 1};
    Fraction stepFine{1, 1};
    Fraction stepCoarse{1, 1};
    /** Display name and host parameter name. */
    const char* name = "";
    /** The name without blanks or slashes; the manual's anchor. */
    const char* identifier = "";
    std::vector<int32_t> linkedParameters;
    std::vector<int32_t> linkedGroup;
    /** Normal appearance first, dark scheme second. */
    std::array<Colour, 2> accentColour{};
    Area bounds{};
    /** Top-left of the active track, relative to `bounds`. */
    Point trackOrigin{};
    Size trackSize{};
    /** Top-left, relative to `bounds`, of the rectangle whose corners carry the corner marks. */
    Point markOrigin{};
    Size markSize{};
    std::array<uint8_t, 16> spareGeometry{};
    bool spareFlag = false;
    std::vector<Area> spareAreas;
    float cornerRadius = 0.0f;
    /** Words by which preset links know the parameter; the first is written, all are read. */
    std::vector<const char*> dspIds;
    /** Second parameter of a range pair, -1 for none. */
    int32_t pairedIndex = -1;
    /** Parameter this one follows, -1 for none. */
    int32_t linkMaster = -1;
    float linkRatio = -1.0f;
    ValueStyle valueStyle = ValueStyle::choice;
    ControlKind controlKind = ControlKind::slider;
    /** Painter style of the control. */
    int32_t style = 0;
    /** 0 centred, 1 left-aligned, 2 right-aligned. */
    int32_t valueTextJustification = 0;
    std::vector<ValueTextStyle> valueTextStyles;
    int32_t valueMode = 0;
    AutomationKind automationKind = AutomationKind::continuous;
    /** 0 linear; 1 logarithmic (hertz values from 1000 up are written in kilohertz); 7 decimals follow the step. */
    int32_t scaleKind = 0;
    Placement placement = Placement::mainPanel;
    /** Visual-panel element of a sketch-driven control, -1 for none. */
    int32_t visualElement = -1;
    /** Non-zero turns on tap entry. */
    float tapFactor = 0.0f;
    bool auxFlag = false;
    /** Slider thumb width (style 10: width and height); the track width for the other kinds. */
    int32_t thumbSize = 0;
    /** The clickable region of each choice, in editor coordinates. */
    std::vector<Area> choiceAreas;
    /** One label per choice; their count is the number of choices. */
    std::vector<const char*> shortLabels;
    /** Short labels per language code, replacing `shortLabels` for that language. */
    std::map<std::string, std::vector<std::string>> translatedLabels;
    /** Menu and tooltip labels; choices beyond its end have none. */
    std::vector<const char*> longLabels;
    /** Unit written after the value; null for none. */
    const char* unitText = nullptr;
    /** printf format of the number. */
    const char* valueFormat = "%1.0f";
    std::vector<ValueText> valueTexts;
    std::vector<std::vector<int32_t>> showOnChoice;
    std::vector<std::vector<int32_t>> hideOnChoice;
    /** While the plain value equals a key, the listed parameters are marked inactive. */
    std::map<float, std::vector<int32_t>> inactiveWhen;
    /** Every parameter that `inactiveWhen` can mark. */
    std::vector<int32_t> dependants;
    /** 0: inactive while any source marks it; 1: see `followExceptions`. */
    int32_t followsInactivity = 0;
    /** Sources whose mark alone makes a following control inactive. */
    std::vector<int32_t> followExceptions;
    /** While the plain value equals a key, the listed visual elements are marked inactive. */
    std::map<float, std::vector<int32_t>> elementsInactiveWhen;
    /** Every visual element that `elementsInactiveWhen` can mark. */
    std::vector<int32_t> dependentElements;
    std::map<int32_t, std::vector<int32_t>> linkMap;
    int32_t linkSource = 0;
    bool hasLinkSource = false;
    std::vector<int32_t> linkFollowers;
    int32_t derivedFrom = 0;
    bool derived = false;
    int32_t derivedWhen = 0;
    /** 1: a value taken over from another parameter is inverted. */
    int32_t invertLink = 0;
    std::map<LayoutKey, LayoutRule> layoutRules;
    /** Per choice index, the channel configurations in which the choice is available. */
    std::map<uint32_t, std::vector<ChannelConfiguration>> channelRules;
    /** Values the quantiser snaps to in its snapping mode. */
    std::vector<float> snapValues;
    std::vector<ScaleLabel> scaleLabels;
    /** Number of distinct values over the range. */
    float steps = 0.0f;
    std::vector<int32_t> spareList2;
    std::vector<std::array<uint8_t, 24>> spareOwnedList;
    /** True: the slider's value bar runs from the other end. */
    bool inverted = false;
    std::vector<std::array<uint8_t, 44>> spareRecords;
    /** Per choice: true = the choice exists but is not offered. */
    std::vector<bool> hiddenChoices;
    /** Advanced-pane page: -1 none, 0 "FILTER+CAL", 1 "EMPHASIS". */
    int32_t page = -1;
    /** Host parameter id version, major x 65536 + minor x 256 + patch. */
    int32_t versionHint = 0;
    /** True: the choice menu's items take palette colour 0x3000005. */
    bool tintedMenu = false;
    std::array<uint8_t, 16> spareBytes{};
    std::map<std::string, std::string> translatedNames;
    /** Not linked (all zero) in every record of this product. */
    LinkGroup linkGroup{};
    /** Per interface language code, the control's translation in editor pixels; empty in this product. */
    std::map<std::string, Point> languageOffsets;
    /** True: the control shows value changes at once instead of animating them; false in this product. */
    bool noValueAnimation = false;
};

/**
    The table of the 48 parameter records in index order, built once on first
    use (and at load) and constant until exit; readable from any thread. Both
    index operators refuse an index above 47 with
    std::out_of_range("array::at").
*/
class WMKParameterDefinitionTable
{
public:
    static constexpr std::size_t size() noexcept { return 48; }

    WMKParameterDefinition const& operator[](std::size_t index) const;
    WMKParameterDefinition const& at(std::size_t index) const;
};

/** The product's parameter definitions, indexed by parameter index 0 to 47. */
inline constexpr WMKParameterDefinitionTable parameterDefinitions{};
