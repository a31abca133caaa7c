/*
 * Builds the constant table of tube voicings, one record per mode value. Small helpers spell out
 * the filter shapes, and banks that several voicings use are kept as constants. Shared builders
 * fill in what related settings have in common, then each setting adds its own filters and
 * numbers. A field that no builder sets keeps the struct's default, which means no table for a
 * gain table index and a count of 0 for a filter bank.
 */
#include "product/tube/TubeVoicing.h"

namespace QVL0047AnalogTube
{

namespace
{

using namespace QVLFilterTypes;

constexpr QVLFilterSpec shelf(QVLFilterType type, double hz, double db, double q)
{
    return QVLFilterSpec{hz, db, q, 0.0, type, false};
}

constexpr QVLFilterSpec peak(double hz, double db, double q)
{
    return QVLFilterSpec{hz, db, q, 0.0, peaking, false};
}

// A flat gain takes a place in its bank and is included in the count like any other filter.
constexpr QVLFilterSpec trim(double db)
{
    return QVLFilterSpec{0.0, db, 0.0, 0.0, gain, false};
}

// The order goes into the fourth field and Q stays 0, because a Butterworth response is fixed by
// its order.
constexpr QVLFilterSpec highPass(double hz, double order)
{
    return QVLFilterSpec{hz, 0.0, 0.0, order, hpButterworth, false};
}

// The 5751 line amp at its lowest setting; the preamp voicing designs the same filters.
constexpr TubeFilterBank<4> kLine5751LoPre{{shelf(lowShelf, 46.0, 3.0, 0.7071067811865476), trim(-1.6)}, 2};
// Used by line5751Hi and both EL34 voicings, none of which sets a de-emphasis.
constexpr TubeFilterBank<4> kBrightPre{
    {shelf(highShelf, 3000.0, 5.5, 0.6), shelf(lowShelf, 58.0, -5.5, 1.4), trim(-1.25)}, 3};
constexpr TubeFilterBank<4> kPower6L6LoPre{
    {peak(900.0, -6.5, 0.15), peak(400.0, 3.5, 0.65), shelf(lowShelf, 100.0, -6.0, 0.5)}, 3};
// Mirrors kPower6L6LoPre with the same frequencies and Q but each gain negated, such as 6.5 dB
// against -6.5 dB at 900 Hz. Change the two together, or they no longer cancel.
constexpr TubeFilterBank<3> kPower6L6LoDe{
    {peak(900.0, 6.5, 0.15), peak(400.0, -3.5, 0.65), shelf(lowShelf, 100.0, 6.0, 0.5)}, 3};
// Differs from the Lo bank only in the low shelf, which lifts 2.5 dB at 68 Hz instead of cutting 6
// dB at 100 Hz.
constexpr TubeFilterBank<4> kPower6L6HiPre{
    {peak(900.0, -6.5, 0.15), peak(400.0, 3.5, 0.65), shelf(lowShelf, 68.0, 2.5, 2.0)}, 3};
constexpr TubeFilterBank<3> kPower6L6HiDe{
    {peak(900.0, 6.5, 0.15), peak(400.0, -3.5, 0.65), shelf(lowShelf, 68.0, -2.5, 2.0)}, 3};

constexpr TubeVoicing line5751Lo()
{
    TubeVoicing v;
    v.preEmphasis = kLine5751LoPre;
    v.lowCut = {{highPass(3.0, 1.0)}, 1};
    v.curveA = 1;
    v.curveB = 6;
    v.preGainTable = 6;
    v.postGainTable = 7;
    v.evenGainTable = 8;
    v.biasLow = -1.0;
    v.biasHigh = 1.0;
    v.o = 1.0026863033213806;
    v.k1 = -0.0911409482359886;
    v.k2 = -0.4697152972221375;
    v.hDb = 12.96898947580245;
    v.response = 1;
    return v;
}

// The common part of Med and Hi. Their bias runs from 1 down to -1, the opposite direction to
// line5751Lo.
constexpr TubeVoicing line5751(double k1, double k2, int response)
{
    TubeVoicing v;
    v.curveA = 0;
    v.curveB = 5;
    v.preGainTable = 3;
    v.postGainTable = 4;
    v.evenGainTable = 5;
    v.biasLow = 1.0;
    v.biasHigh = -1.0;
    v.o = 0.9907984749713605;
    v.k1 = k1;
    v.k2 = k2;
    v.hDb = 21.671114414579375;
    v.response = response;
    return v;
}

constexpr TubeVoicing line5751Med()
{
    TubeVoicing v = line5751(-0.2740871012210846, -2.9853696823120117, 1);
    v.preEmphasis = {{shelf(lowShelf, 125.0, -12.0, 0.5), trim(-3.0)}, 2};
    // The shelf cancels the one in the pre-emphasis; the dip at 500 Hz has no counterpart there.
    v.deEmphasis = {{shelf(lowShelf, 125.0, 12.0, 0.5), peak(500.0, -6.0, 0.25)}, 2};
    v.lowCut = {{highPass(3.0, 1.0)}, 1};
    return v;
}

constexpr TubeVoicing line5751Hi()
{
    TubeVoicing v = line5751(-0.3593439757823944, -2.951075315475464, 0);
    v.preEmphasis = kBrightPre;
    v.lowCut = {{highPass(2.7, 1.0)}, 1};
    return v;
}

constexpr TubeVoicing power6L6(double evenOffset, double biasHigh, double k1, double k2, double hDb)
{
    TubeVoicing v;
    v.curveA = 2;
    v.curveB = 7;
    v.preGainTable = 0;
    v.postGainTable = 1;
    v.evenGainTable = 2;
    v.evenGainOffsetDb = evenOffset;
    // -3 dB as a factor.
    v.biasScale = 0.707945784384138;
    v.biasLow = 0.0;
    v.biasHigh = biasHigh;
    v.o = 1.19;
    v.k1 = k1;
    v.k2 = k2;
    v.hDb = hDb;
    v.response = 2;
    return v;
}

constexpr TubeVoicing power6L6Lo()
{
    TubeVoicing v = power6L6(6.0, -1.0, 0.2189092636108398, 0.5372600555419922, 6.492264457891471);
    v.preEmphasis = kPower6L6LoPre;
    v.deEmphasis = kPower6L6LoDe;
    v.lowCut = {{highPass(10.0, 2.0)}, 1};
    return v;
}

constexpr TubeVoicing power6L6Hi(double evenOffset, double k1, double k2, double hDb)
{
    TubeVoicing v = power6L6(evenOffset, 1.0, k1, k2, hDb);
    v.preEmphasis = kPower6L6HiPre;
    v.deEmphasis = kPower6L6HiDe;
    v.lowCut = {{highPass(21.0, 4.0)}, 1};
    return v;
}

constexpr TubeVoicing powerEL34(int curveA, int curveB, double biasLow, double o, double k1, double k2, double hDb)
{
    TubeVoicing v;
    v.preEmphasis = kBrightPre;
    v.lowCut = {{highPass(2.7, 1.0)}, 1};
    v.curveA = curveA;
    v.curveB = curveB;
    // -15 dB as a factor.
    v.biasScale = 0.17782794100389232;
    v.biasLow = biasLow;
    v.biasHigh = 1.0;
    v.o = o;
    v.k1 = k1;
    v.k2 = k2;
    v.hDb = hDb;
    // With these weights h starts at three quarters of hDb for g = 0 and reaches all of it at g =
    // 1, so 16.09 to 21.45 dB for the Hi voicing. The defaults would start from 0 dB.
    v.hGWeight = 0.25;
    v.hBase = 0.75;
    v.response = 3;
    return v;
}

// The preamp designs the filters and keeps the curves of the lowest line-amp
// voicing, without its gain tables and with no bias offset at "Tube Bias" 0.
constexpr TubeVoicing preamp12AX7()
{
    TubeVoicing v = line5751Lo();
    v.preGainTable = -1;
    v.postGainTable = -1;
    v.evenGainTable = -1;
    // biasHigh keeps the inherited 1, so the bias offset spans 0 to 1.
    v.biasLow = 0.0;
    v.response = -1;
    return v;
}

} // namespace

// The position is the mode value, so entries must not be reordered. Positions 4 and 5 share a
// builder and differ in the even gain offset, 0 against 12 dB, and in their amount constants.
// Position 6 passes -1 for curveB and so has a single curve, while 7 has two.
const std::array<TubeVoicing, 9> tubeVoicings{
    line5751Lo(),
    line5751Med(),
    line5751Hi(),
    power6L6Lo(),
    power6L6Hi(0.0, 0.2897884249687195, 0.6429663300514221, 6.08635347151709),
    power6L6Hi(12.0, 0.2943887710571289, 0.7422493100166321, 7.1095262350592785),
    powerEL34(3, -1, 0.0, 1.19, 0.711815595626831, 1.0299910306930542, 21.4503),
    powerEL34(4, 8, -1.0, 0.99, 0.1205910593271255, 0.178808718919754, 18.740000000000002),
    preamp12AX7(),
};

} // namespace QVL0047AnalogTube
