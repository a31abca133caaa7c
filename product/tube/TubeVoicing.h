#pragma once

#include "dsp/filters/QVLFilterType.h"

#include <array>
#include <cstdint>

namespace QVL0047AnalogTube
{

/** The filters of one voicing filter bank, designed in order into one cascade. */
template <uint32_t Capacity>
struct TubeFilterBank
{
    std::array<QVLFilterSpec, Capacity> filters{};
    uint32_t count = 0;
};

/**
    The constants of one tube voicing (any thread): the three voicing filters,
    the curves and level-dependent gain tables, the bias range and the rules
    that turn the amount into levels. A table or curve index of -1 means none.
*/
struct TubeVoicing
{
    TubeFilterBank<4> preEmphasis;
    TubeFilterBank<3> deEmphasis;
    TubeFilterBank<2> lowCut;

    int curveA = 0;
    int curveB = -1;
    int preGainTable = -1;
    int postGainTable = -1;
    int evenGainTable = -1;
    double evenGainOffsetDb = 0.0;
    double biasScale = 1.0;
    /** Bias offset at "Tube Bias" 0 and at 100 %. */
    double biasLow = 0.0;
    double biasHigh = 1.0;

    // Amount rules: comp = k1 w + k2 d dB, h = hDb (hGWeight g + hBase) dB,
    // shaped level t = 10^(h / 20) / o, equaliser response `response`.
    double o = 1.0;
    double k1 = 0.0;
    double k2 = 0.0;
    double hDb = 0.0;
    double hGWeight = 1.0;
    double hBase = 0.0;
    int response = -1;
};

/** Voicings 0 to 8 by `TubeMode` value. Voicing 8 leaves its amount rules to the preamp. */
extern const std::array<TubeVoicing, 9> tubeVoicings;

} // namespace QVL0047AnalogTube
