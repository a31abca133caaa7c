/*
 * Builds the table of kernel calls that the sweeps iterate over, one list per element type. Each
 * entry ties a slot number to the specs of its arrays and to a lambda that makes the call, and the
 * lambda addresses the arrays by their position in the spec list, so the two must be changed
 * together. Extents are functions of the count n and the case's parameter p; run() evaluates them
 * to size the memory, and in guard runs they set the exact boundary that a kernel may touch. The
 * list is built on the first slotCases() call and shared from then on.
 */
#include "tests/vector/sets/SlotSweep.h"

#include "vector/QVLComplex.h"

namespace slotsweep
{

namespace slot_sweep_cases_detail
{

using Extent = std::function<std::size_t(unsigned, unsigned)>;

// These function objects are copied into the specs when the list is built, so slotCases() must not
// be called before this file's namespace-scope objects are initialised.
inline Extent const perElement = [](unsigned n, unsigned) { return std::size_t(n); };
// Real and imaginary parts both count: n = 3 complex values take 6 elements.
inline Extent const perComplex = [](unsigned n, unsigned) { return std::size_t(2) * n; };
inline Extent const perParameter = [](unsigned, unsigned p) { return std::size_t(p); };

ArraySpec in(Draw draw = Draw::mixed, Extent extent = perElement)
{
    return {Kind::real, Role::input, extent, draw};
}
// The draw has no effect for an output, because run() fills it with a marker instead of drawn
// values.
ArraySpec out(Extent extent = perElement)
{
    return {Kind::real, Role::output, extent, Draw::mixed};
}
// For arrays that the kernel both reads and writes: they start from drawn values and are compared
// after the call.
ArraySpec io(Draw draw = Draw::mixed, Extent extent = perElement)
{
    return {Kind::real, Role::inout, extent, draw};
}
// Integer inputs come from pickInt(), which takes no draw, so the one given here is only a filler.
ArraySpec inInt()
{
    return {Kind::integer, Role::input, perElement, Draw::mixed};
}
ArraySpec outInt()
{
    return {Kind::integer, Role::output, perElement, Draw::mixed};
}

// FIR parameters: p = taps · 8 + decimation factor.
constexpr unsigned firTaps(unsigned p)
{
    // 17 taps with factor 3 are stored as p = 17 · 8 + 3 = 139; 139 / 8 gives back 17 and 139 % 8
    // gives 3.
    return p / 8;
}
// The remainder leaves room for factors 0 to 7 only; a factor of 8 would read back as one more tap
// and factor 0.
constexpr int firFactor(unsigned p)
{
    return static_cast<int>(p % 8);
}
// Gives 12 tap counts with four factors each, 48 values in all, or the 12 tap counts with factor 1
// when the slot takes no factor.
std::vector<unsigned> firParameters(bool withFactors)
{
    std::vector<unsigned> ps;
    for (unsigned taps : {0u, 1u, 3u, 4u, 7u, 8u, 9u, 15u, 16u, 17u, 19u, 35u})
        for (unsigned d : withFactors ? std::vector<unsigned> {0, 1, 2, 3} : std::vector<unsigned> {1})
            ps.push_back(taps * 8 + d);
    return ps;
}
// Output i of a convolution spans taps elements from i on, so 5 outputs with 4 taps need 5 + 4 - 1
// = 8. Without taps nothing is subtracted and the extent stays n.
inline Extent const convolvedSignal = [](unsigned n, unsigned p) {
    return n == 0 ? std::size_t(0) : std::size_t(n) + firTaps(p) - (firTaps(p) > 0 ? 1 : 0);
};
// The last output starts at (n - 1) · factor: 5 outputs, factor 3 and 4 taps need 4 · 3 + 4 = 16
// elements. With factor 0 all outputs share the first taps elements. The test for n == 0 is needed
// because n - 1 would wrap around.
inline Extent const decimatedSignal = [](unsigned n, unsigned p) {
    return n == 0 ? std::size_t(0) : std::size_t(n - 1) * firFactor(p) + firTaps(p);
};
inline Extent const filter = [](unsigned, unsigned p) { return std::size_t(firTaps(p)); };

// For the slots that come in pairs with the double version directly after the float one: 7 stands
// for slot 7 with float and slot 8 with double.
template <typename T>
constexpr int slotOf(int floatSlot)
{
    return sizeof(T) == 8 ? floatSlot + 1 : floatSlot;
}

// Uses out() for inputs as well, since it only casts the stored pointer; the role in the spec
// still decides what run() fills and compares.
template <typename T>
QVLSplitComplex<T> split(CallArrays<T> const& a, std::size_t re, std::size_t im)
{
    return {a.out(re), a.out(im)};
}

// The fields of each entry are, in order: name, slot, arrays, number of result cells, parameters,
// in-place output and call. An entry with in-place output -1 is unaffected by run()'s inPlace
// flag.
template <typename T>
std::vector<SlotCase<T>> makeCases()
{
    using A = CallArrays<T>;
    std::vector<SlotCase<T>> cases;
    auto add = [&](SlotCase<T> c) { cases.push_back(std::move(c)); };

    // Here p scales two extents: p = 3 gives 18 elements in array 1 and 6 in array 2. The double
    // version has the lower slot number, so slotOf() doesn't fit, and the count is the second
    // argument instead of the last.
    add({"vBiquadProcess", sizeof(T) == 8 ? 0 : 1, {io(), in(Draw::interior, [](unsigned, unsigned p) { return std::size_t(6) * p; }), io(Draw::ordinary, [](unsigned, unsigned p) { return std::size_t(2) * p; })}, 0, {0, 1, 3}, -1,
         [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vBiquadProcess(a.out(0), n, a.in(1), a.out(2), p); }});
    // The result goes to a cell outside the placed arrays, so only the input is tested against the
    // guard pages.
    add({"mean", slotOf<T>(7), {in()}, 1, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.mean(a.in(0), a.results, n); }});
    add({"meanSq", slotOf<T>(9), {in()}, 1, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.meanSq(a.in(0), a.results, n); }});
    add({"sumSq", slotOf<T>(11), {in()}, 1, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.sumSq(a.in(0), a.results, n); }});
    add({"svDiv", slotOf<T>(13), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.svDiv(T(1.5), a.in(0), a.out(1), n); }});
    add({"vAbs", slotOf<T>(15), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vAbs(a.in(0), a.out(1), n); }});
    // Array 1 is both operand and destination, hence inout. It needs no in-place run of its own,
    // because this overload has no separate output.
    add({"vAdd in place", slotOf<T>(17), {in(), io()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vAdd(a.in(0), a.out(1), n); }});
    // In an in-place run array 2 becomes array 0, while array 1 stays separate; overlap with the
    // second operand isn't exercised.
    add({"vAdd", slotOf<T>(19), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vAdd(a.in(0), a.in(1), a.out(2), n); }});
    add({"vAddMul", slotOf<T>(21), {in(), in(), in(), out()}, 0, {0}, 3, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vAddMul(a.in(0), a.in(1), a.in(2), a.out(3), n); }});
    add({"vComplexToReal", slotOf<T>(23), {in(Draw::mixed, perComplex), out(), out()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vComplexToReal(a.in(0), a.out(1), a.out(2), n); }});
    // Has the same array layout as the entry above; the cast only selects the overload that takes
    // complex elements, and it relies on QVLComplex<T> being laid out as two adjacent T.
    add({"vComplexToReal complex", slotOf<T>(25), {in(Draw::mixed, perComplex), out(), out()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             s.vComplexToReal(reinterpret_cast<QVLComplex<T> const*>(a.in(0)), a.out(1), a.out(2), n);
         }});
    add({"vConv", slotOf<T>(27), {in(Draw::mixed, convolvedSignal), in(Draw::mixed, filter), out()}, 0, firParameters(false), -1,
         [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vConv(a.in(0), 1, a.in(1), 1, a.out(2), 1, n, firTaps(p)); }});
    // Shares slot 27 with the entry above, so a slot number doesn't identify a case; the name
    // does.
    add({"vConv reversed", slotOf<T>(27), {in(Draw::mixed, convolvedSignal), in(Draw::mixed, filter), out()}, 0, firParameters(false), -1,
         [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) {
             // With 4 taps the filter pointer starts at element 3 and stride -1 walks down to
             // element 0. Without taps it stays at the array's start, since taps - 1 would wrap
             // around.
             unsigned const taps = firTaps(p);
             s.vConv(a.in(0), 1, a.in(1) + (taps > 0 ? taps - 1 : 0), -1, a.out(2), 1, n, taps);
         }});
    add({"vCopySign", slotOf<T>(29), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vCopySign(a.in(0), a.in(1), a.out(2), n); }});
    add({"vCrossfade", slotOf<T>(31), {in(), in(), in(), out()}, 0, {0}, 3, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vCrossfade(a.in(0), a.in(1), a.in(2), a.out(3), n); }});
    add({"vDiv", slotOf<T>(33), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vDiv(a.in(0), a.in(1), a.out(2), n); }});
    add({"dotProduct", slotOf<T>(35), {in(), in()}, 1, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.dotProduct(a.in(0), a.in(1), a.results, n); }});
    // Writes both result cells, so the entry declares 2 and run() compares both.
    add({"dotProduct2", slotOf<T>(37), {in(), in(), in()}, 2, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             s.dotProduct2(a.in(0), a.in(1), a.in(2), a.results, a.results + 1, n);
         }});
    // Both bounds lie inside the [-4, 4] range of the ordinary draws, so inputs fall below,
    // between and above them.
    add({"vClip", slotOf<T>(43), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vClip(a.in(0), T(-0.5), T(0.75), a.out(1), n); }});
    // There is no input to draw, so every run of a given count starts from the same marker values.
    add({"vClr", slotOf<T>(45), {out()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vClr(a.out(0), n); }});
    // The factor runs from 0 to 3. The signal's extent follows both factor and taps, and the
    // filter's follows the taps alone.
    add({"vDownsample", slotOf<T>(47), {in(Draw::mixed, decimatedSignal), in(Draw::mixed, filter), out()}, 0, firParameters(true), -1,
         [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vDownsample(a.in(0), firFactor(p), a.in(1), firTaps(p), a.out(2), n); }});
    // Two signals of equal extent share one filter, so the outputs are arrays 3 and 4.
    add({"vDownsample2", slotOf<T>(49), {in(Draw::mixed, decimatedSignal), in(Draw::mixed, decimatedSignal), in(Draw::mixed, filter), out(), out()}, 0, firParameters(true), -1,
         [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) {
             s.vDownsample2(a.in(0), a.in(1), firFactor(p), a.in(2), firTaps(p), a.out(3), a.out(4), n);
         }});
    add({"vFill", slotOf<T>(51), {out()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vFill(a.out(0), T(0.3), n); }});
    add({"vFloor", slotOf<T>(53), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vFloor(a.in(0), a.out(1), n); }});
    add({"vFrac", slotOf<T>(55), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vFrac(a.in(0), a.out(1), n); }});
    // The call passes no table length, so the positions themselves must stay inside the 64
    // elements. Draw::interior ends at 61.5: the whole part is at most 61, which leaves two more
    // table elements after it, and no infinity or NaN can turn up as a position.
    add({"vInterpQuad", slotOf<T>(57), {in(Draw::ordinary, [](unsigned, unsigned) { return std::size_t(64); }), in(Draw::interior), out()}, 0, {0}, -1,
         [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vInterpQuad(a.in(0), a.in(1), a.out(2), n); }});
    add({"vMax", slotOf<T>(59), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMax(a.in(0), a.in(1), a.out(2), n); }});
    add({"vMaxMag", slotOf<T>(61), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMaxMag(a.in(0), a.in(1), a.out(2), n); }});
    // p serves as the boolean argument, so both settings are swept. In place, only the first
    // output shares memory with array 0.
    add({"vMidSide", slotOf<T>(63), {in(), in(), out(), out()}, 0, {0, 1}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vMidSide(a.in(0), a.in(1), a.out(2), a.out(3), n, p != 0); }});
    add({"vMul in place", slotOf<T>(65), {in(), io()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMul(a.in(0), a.out(1), n); }});
    add({"vMul", slotOf<T>(67), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMul(a.in(0), a.in(1), a.out(2), n); }});
    // Array 0 and the output hold int while array 1 holds T, and the pointer types select the
    // overload.
    add({"vMul int by real", slotOf<T>(69), {inInt(), in(), outInt()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMul(a.inInt(0), a.in(1), a.outInt(2), n); }});
    add({"vMulAdd", slotOf<T>(71), {in(), in(), in(), out()}, 0, {0}, 3, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMulAdd(a.in(0), a.in(1), a.in(2), a.out(3), n); }});
    add({"vMulMul", slotOf<T>(73), {in(), in(), in(), out()}, 0, {0}, 3, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMulMul(a.in(0), a.in(1), a.in(2), a.out(3), n); }});
    add({"vMulMulAdd", slotOf<T>(75), {in(), in(), in(), in(), out()}, 0, {0}, 4, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMulMulAdd(a.in(0), a.in(1), a.in(2), a.in(3), a.out(4), n); }});
    add({"vMulMulSub", slotOf<T>(77), {in(), in(), in(), in(), out()}, 0, {0}, 4, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMulMulSub(a.in(0), a.in(1), a.in(2), a.in(3), a.out(4), n); }});
    add({"vMulSub", slotOf<T>(79), {in(), in(), in(), out()}, 0, {0}, 3, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vMulSub(a.in(0), a.in(1), a.in(2), a.out(3), n); }});
    add({"vNeg", slotOf<T>(81), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vNeg(a.in(0), a.out(1), n); }});
    // p is the length of array 1, from an empty array up to 65 elements. Those elements are drawn
    // as ordinary values, so special values come in through array 0 only.
    add({"vPoly", slotOf<T>(83), {in(), in(Draw::ordinary, perParameter), out()}, 0, {0, 1, 2, 5, 64, 65}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vPoly(a.in(0), a.in(1), p, a.out(2), n); }});
    add({"vRec", slotOf<T>(85), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vRec(a.in(0), a.out(1), n); }});
    add({"vsDiv", slotOf<T>(87), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vsDiv(a.in(0), T(0.7), a.out(1), n); }});
    add({"vSignSplit", slotOf<T>(89), {in(), out(), out()}, 0, {0, 1}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vSignSplit(a.in(0), a.out(1), a.out(2), n, p != 0); }});
    // The keys are finite, so no NaN upsets their order. The output holds int whatever T is, and p
    // switches the boolean argument.
    add({"vSortIndex", slotOf<T>(91), {in(Draw::sorted), outInt()}, 0, {0, 1}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vSortIndex(a.in(0), a.outInt(1), n, p != 0); }});
    add({"vSub", slotOf<T>(93), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vSub(a.in(0), a.in(1), a.out(2), n); }});
    // Slots 95 to 100 come in threes, float, double and int, so vsMul starts at the even number 98
    // and the pairs resume at 101.
    add({"vsAdd", sizeof(T) == 8 ? 96 : 95, {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vsAdd(a.in(0), T(0.375), a.out(1), n); }});
    add({"vsMul", sizeof(T) == 8 ? 99 : 98, {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vsMul(a.in(0), T(-1.25), a.out(1), n); }});
    // Guarded by the element size so that a sweep over both types runs the int slots once, with
    // the float list.
    if constexpr (sizeof(T) == 4)
    {
        add({"vsAdd int", 97, {inInt(), outInt()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vsAdd(a.inInt(0), 7, a.outInt(1), n); }});
        add({"vsMul int", 100, {inInt(), outInt()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vsMul(a.inInt(0), -3, a.outInt(1), n); }});
    }
    add({"vsMulAdd", slotOf<T>(101), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vsMulAdd(a.in(0), T(0.625), a.in(1), a.out(2), n); }});
    add({"vsMulsAdd", slotOf<T>(103), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vsMulsAdd(a.in(0), T(1.1), T(-0.3), a.out(1), n); }});
    add({"vsMulsMulAdd", slotOf<T>(105), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vsMulsMulAdd(a.in(0), T(0.9), a.in(1), T(-1.7), a.out(2), n); }});
    add({"vSubMul", slotOf<T>(107), {in(), in(), in(), out()}, 0, {0}, 3, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vSubMul(a.in(0), a.in(1), a.in(2), a.out(3), n); }});
    add({"vSubsMul", slotOf<T>(109), {in(), in(), out()}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vSubsMul(a.in(0), a.in(1), T(1.3), a.out(2), n); }});
    // The slot takes a single pointer, so its only array is inout and starts from drawn values.
    add({"vSq in place", slotOf<T>(111), {io()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vSq(a.out(0), n); }});
    add({"vSq", slotOf<T>(113), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vSq(a.in(0), a.out(1), n); }});
    // Both arrays are inout, so each side of the exchange is compared.
    add({"vSwap", slotOf<T>(115), {io(), io()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vSwap(a.out(0), a.out(1), n); }});
    // Positions range from -8 to 72, so even the 64-element table is passed at both ends. With p =
    // 2 a position such as 40 lies far past the last element, and p = 0 passes an empty table.
    add({"vTabi", slotOf<T>(117), {in(Draw::position), in(Draw::ordinary, perParameter), out()}, 0, {0, 1, 2, 64}, 2,
         [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vTabi(a.in(0), T(1), T(0), a.in(1), p, a.out(2), n); }});
    // Has the same specs as vTabi, so for equal seed, n and p both slots see identical positions
    // and table values.
    add({"vTabiExtrp", slotOf<T>(119), {in(Draw::position), in(Draw::ordinary, perParameter), out()}, 0, {0, 1, 2, 64}, 2,
         [](QVLSIMD const& s, A const& a, unsigned n, unsigned p) { s.vTabiExtrp(a.in(0), T(1), T(0), a.in(1), p, a.out(2), n); }});
    add({"vThreshold", slotOf<T>(121), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vThreshold(a.in(0), T(0.25), a.out(1), n); }});
    add({"vThreshSignedConst", slotOf<T>(123), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vThreshSignedConst(a.in(0), T(0.5), T(2), a.out(1), n); }});
    add({"vSignedThreshold", slotOf<T>(125), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vSignedThreshold(a.in(0), T(0.25), a.out(1), n); }});
    add({"vTri", slotOf<T>(127), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vTri(a.in(0), T(1.5), T(0.75), a.out(1), n); }});
    add({"vTriNorm", slotOf<T>(129), {in(), out()}, 0, {0}, 1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) { s.vTriNorm(a.in(0), a.out(1), n); }});
    // Only output 4 can share memory with array 0; output 5 keeps its own storage in an in-place
    // run.
    add({"zvAdd", slotOf<T>(131), {in(), in(), in(), in(), out(), out()}, 0, {0}, 4, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             s.zvAdd(a.in(0), a.in(1), a.in(2), a.in(3), a.out(4), a.out(5), n);
         }});
    // The count passed is in complex elements, while the extents are in T: n = 3 covers 6 values
    // per array.
    add({"zvMul interleaved", slotOf<T>(133), {in(Draw::mixed, perComplex), in(Draw::mixed, perComplex), out(perComplex)}, 0, {0}, 2, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             s.zvMul(reinterpret_cast<QVLComplex<T> const*>(a.in(0)), reinterpret_cast<QVLComplex<T> const*>(a.in(1)), reinterpret_cast<QVLComplex<T>*>(a.out(2)), n);
         }});
    // In an in-place run the real part of z is the real part of x, while the imaginary parts stay
    // separate. A kernel that stored a real result before it had finished reading x there would
    // change its own input.
    add({"zvMul split", slotOf<T>(135), {in(), in(), in(), in(), out(), out()}, 0, {0}, 4, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             auto const x = split(a, 0, 1), y = split(a, 2, 3), z = split(a, 4, 5);
             s.zvMul(&x, &y, &z, n);
         }});
    // x is both factor and destination, so arrays 0 and 1 are inout and both are compared.
    add({"zvMul split in place", slotOf<T>(137), {io(), io(), in(), in()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             auto x = split(a, 0, 1);
             auto const y = split(a, 2, 3);
             s.zvMul(&x, &y, n);
         }});
    // The third array is added to, not just written, so it must start from drawn values and not
    // from the output marker.
    add({"zvMulAdd interleaved", slotOf<T>(139), {in(Draw::mixed, perComplex), in(Draw::mixed, perComplex), io(Draw::mixed, perComplex)}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             s.zvMulAdd(reinterpret_cast<QVLComplex<T> const*>(a.in(0)), reinterpret_cast<QVLComplex<T> const*>(a.in(1)), reinterpret_cast<QVLComplex<T>*>(a.out(2)), n);
         }});
    // Takes the arrays in the same order as the split test of zvMulAdd: the parts of A, of B and
    // then of C, with only those of C written.
    add({"zvMulAdd split", slotOf<T>(141), {in(), in(), in(), in(), io(), io()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             s.zvMulAdd(a.in(0), a.in(1), a.in(2), a.in(3), a.out(4), a.out(5), n);
         }});
    // With ten arrays this is the largest case; the guard arena has 12 slots, and a case beyond
    // that would make its guard runs throw.
    add({"zvMulAdd2", slotOf<T>(143), {in(), in(), in(), in(), in(), in(), io(), io(), io(), io()}, 0, {0}, -1, [](QVLSIMD const& s, A const& a, unsigned n, unsigned) {
             s.zvMulAdd2(a.in(0), a.in(1), a.in(2), a.in(3), a.in(4), a.in(5), a.out(6), a.out(7), a.out(8), a.out(9), n);
         }});
    return cases;
}

} // namespace slot_sweep_cases_detail

template <typename T>
std::vector<SlotCase<T>> const& slotCases()
{
    // Each T has its own list, built once; the returned reference stays valid for the rest of the
    // run, so callers can iterate over it directly.
    static std::vector<SlotCase<T>> const cases = slot_sweep_cases_detail::makeCases<T>();
    return cases;
}

// The template's body is visible only here, so another element type needs its own line to link.
template std::vector<SlotCase<float>> const& slotCases<float>();
template std::vector<SlotCase<double>> const& slotCases<double>();

} // namespace slotsweep
