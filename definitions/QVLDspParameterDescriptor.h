#pragma once

#include <array>
#include <cstdint>

/**
    The numeric side of one parameter as the DSP and the value quantiser see
    it: index, plain range and default, the step fractions of its value grid,
    the flags that change how the grid is computed, and its short id. A plain
    constant record, read in place from any thread, the audio thread included.
*/
struct QVLDspParameterDescriptor
{
    /** A step size numerator / denominator. */
    struct Fraction
    {
        uint32_t numerator;
        uint32_t denominator;
    };

    /** Parameter index 0 to 47, equal to the record's position in the table. */
    uint32_t index;
    float minValue;
    float maxValue;
    /** The DSP's initial value for the parameter. */
    float defaultValue;
    /** The value grid; also the step whose decimals the value text shows. */
    Fraction stepFine;
    Fraction stepCoarse;
    Fraction stepNormal;
    /** Grid follows the magnitude: the numerator is multiplied by round(10 ^ max(floor(log10 v) - 2, 0)). */
    bool logSteps;
    /** Turns `logSteps` off. */
    bool linearStepsOnly;
    /** Without the magnitude rule: the denominator is multiplied by 10 while |v| < 10. */
    bool finerBelowTen;
    /** A positive d narrows the quantiser's range to [max(min, min / d), min(max, max / d)]; -1 leaves it. */
    float rangeDivisor;
    /** The first DSP id of the parameter definition; constant text. */
    const char* shortId;
    bool logScale;
    std::array<bool, 2> spareFlags;
};

/** The 48 descriptors in parameter-index order; constant from load to unload. */
inline constexpr std::array<QVLDspParameterDescriptor, 48> dspParameterDescriptors = [] {
    using Fraction = QVLDspParameterDescriptor::Fraction;
    auto descriptor = [](uint32_t index, const char* shortId, float minValue, float maxValue, float defaultValue,
                         Fraction stepFine, Fraction stepCoarse, Fraction stepNormal, bool logSteps, bool finerBelowTen,
                         bool logScale) {
        // Neither magnitude switch-off nor range divisor is used by any parameter.
        return QVLDspParameterDescriptor{index, minValue, maxValue, defaultValue, stepFine, stepCoarse, stepNormal,
                                         logSteps, false, finerBelowTen, -1.0f, shortId, logScale, {false, false}};
    };
    return std::array<QVLDspParameterDescriptor, 48>{{
        descriptor(0, "power", 0.0f, 1.0f, 1.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(1, "drv", -100.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(2, "tb", 0.0f, 200.0f, 100.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(3, "tbm", 0.0f, 31.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(4, "tbbi", 0.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(5, "tbn", 0.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(6, "tto", 0.0f, 1.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(7, "tp", 0.0f, 200.0f, 100.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(8, "tpm", 0.0f, 31.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(9, "tpbi", 0.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(10, "tpn", 0.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(11, "og", -24.0f, 24.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}, false, false, false),
        descriptor(12, "om", 0.0f, 1.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(13, "oa", 0.0f, 200.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(14, "op", 0.0f, 3.0f, 2.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(15, "mix", 0.0f, 100.0f, 100.0f, {1, 1}, {10, 1}, {1, 1}, false, true, false),
        descriptor(16, "tboo", 0.0f, 1.0f, 1.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(17, "tpoo", 0.0f, 1.0f, 1.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(18, "ooo", 0.0f, 1.0f, 1.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(19, "foo", 0.0f, 1.0f, 1.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(20, "eoo", 0.0f, 1.0f, 1.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(21, "vumm", 0.0f, 2.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(22, "flp", 0.0f, 2.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(23, "ftl", -18.0f, 18.0f, 0.0f, {1, 10}, {3, 2}, {1, 2}, false, false, false),
        descriptor(24, "ffl", 20.0f, 20000.0f, 125.0f, {1, 1}, {1, 1}, {1, 1}, true, false, true),
        descriptor(25, "frsl", -24.0f, 24.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}, false, false, false),
        descriptor(26, "fsl", -100.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(27, "ffh", 20.0f, 20000.0f, 4000.0f, {1, 1}, {1, 1}, {1, 1}, true, false, true),
        descriptor(28, "frsh", -24.0f, 24.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}, false, false, false),
        descriptor(29, "fsh", -100.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(30, "fls", 0.0f, 2.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(31, "ftrm", -18.0f, 18.0f, 0.0f, {1, 10}, {3, 2}, {1, 2}, false, false, false),
        descriptor(32, "cal", -18.0f, 18.0f, -6.0f, {1, 10}, {3, 2}, {1, 2}, false, false, false),
        descriptor(33, "etl", -18.0f, 18.0f, 0.0f, {1, 10}, {3, 2}, {1, 2}, false, false, false),
        descriptor(34, "efl", 20.0f, 20000.0f, 125.0f, {1, 1}, {1, 1}, {1, 1}, true, false, true),
        descriptor(35, "ersl", -24.0f, 24.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}, false, false, false),
        descriptor(36, "esl", -100.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(37, "efh", 20.0f, 20000.0f, 4000.0f, {1, 1}, {1, 1}, {1, 1}, true, false, true),
        descriptor(38, "ersh", -24.0f, 24.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}, false, false, false),
        descriptor(39, "esh", -100.0f, 100.0f, 0.0f, {1, 1}, {10, 1}, {1, 1}, false, false, false),
        descriptor(40, "eps", 0.0f, 2.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(41, "etrm", -18.0f, 18.0f, 0.0f, {1, 10}, {3, 2}, {1, 2}, false, false, false),
        descriptor(42, "ap", 0.0f, 1.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(43, "hq", 0.0f, 1.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(44, "ppig", -30.0f, 30.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}, false, false, false),
        descriptor(45, "ppog", -30.0f, 30.0f, 0.0f, {1, 10}, {3, 1}, {1, 2}, false, false, false),
        descriptor(46, "ogp", 0.0f, 1.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
        descriptor(47, "acpf", 0.0f, 2.0f, 0.0f, {1, 1}, {1, 1}, {1, 1}, false, false, false),
    }};
}();
