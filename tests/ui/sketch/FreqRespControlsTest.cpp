// The band handles without controls: the band record's operations, handle
// geometry on the product's filter display, the link bar, the focus ring and
// focus target, the failures of a band without a resonance and of fewer than
// two bands, the drawn layer (pictures at window scales 1 and 2) and the
// paths that run every frame allocating nothing.

#include "definitions/ParameterValueMapping.h"
#include "definitions/ProductTables.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "ui/sketch/QVLFreqRespControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace freq_resp_controls_test {

namespace
{

using element_raster::ElementRaster;
using element_raster::kWindowScales;
using Kind = QVLFreqRespControls::ControlKind;
using Band = QVLFreqRespControls::FilterBand;
using State = QVLSketch::SkiaDrawLayer::State;

// Element ids handed to the constructor. Both displays share the geometry below, but the ring
// colour differs: 0xFFAC396A on display 6 and 0xFF5C68D6 on display 10.
constexpr int kFilterDisplay = 6;
constexpr int kEmphasisDisplay = 10;
// The expected coordinates in the tests are worked out for this size: the middle row is y 128, and
// the link bar's y 241 to 251 ends 5 points above the bottom edge.
constexpr float kWidth = 318.0f;
constexpr float kHeight = 256.0f;
// Frequencies lie on a logarithmic axis: x = 318 * ln(f / 6.5092) / ln(61451 / 6.5092). For 125 Hz
// that is 318 * 2.955 / 9.153 = 102.67, and for 4000 Hz it is 223.08. Changing either end moves
// nearly every expected x in this file.
constexpr QVLRange<float> kProductRange{6.5092f, 61451.0f};
// Control ids are unsigned here because the constructor calls use them that way; the active
// control id is an int, hence the casts wherever one of them is stored.
constexpr unsigned kFilterScale = 30;
constexpr unsigned kLinkBar = 49;
constexpr unsigned kTracked = 48;

QVLFreqRespControls::FilterBands description(std::vector<Band> const& bands)
{
    QVLFreqRespControls::FilterBands d;
    d.setBands(bands);
    return d;
}

// Builds a fresh element with a value axis of -16.5 to +16.5, the range behind all expected
// heights. The scale and link bar ids depend on the display: 30 and 49 for the filter display, 40
// and 50 otherwise.
std::unique_ptr<QVLFreqRespControls> makeElement(std::vector<Band> const& bands = filterBands,
                                                 int elementId = kFilterDisplay)
{
    auto element = std::make_unique<QVLFreqRespControls>(elementId, kProductRange, description(bands),
                                                         elementId == kFilterDisplay ? 30u : 40u,
                                                         elementId == kFilterDisplay ? kLinkBar : 50u, kTracked);
    element->setValueHalfRange(16.5f);
    return element;
}

// Takes the centre of the path's bounding box, so it works alike for round main handles and square
// slope handles. It throws if the band has no resonance, as getHandlePath does.
juce::Point<float> centre(QVLFreqRespControls& e, Band const& band, Kind kind)
{
    return e.getHandlePath(band, kind).getBounds().getCentre();
}

std::vector<float> rectangle(juce::Rectangle<float> r)
{
    return {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
}

// Flattens a ring to id, colour, position, size and radius. The colour is split into two 16-bit
// halves because a float holds only 24 bits of integer precision; 0xFFAC396A becomes 0xFFAC and
// 0x396A, both exact.
std::vector<float> ring(QVLSketch::FocusRing const& r)
{
    return {static_cast<float>(r.controlId), static_cast<float>(r.colour >> 16),
            static_cast<float>(r.colour & 0xffff), r.x, r.y, r.width, r.height, r.cornerRadius};
}

// Gives every kind a different id and assigns them out of kind order, so a result of 1, 2, 3, 4, 9
// must come from the kinds and not from the order of assignment.
Band bandWithAllKinds()
{
    Band band;
    band.id = 5;
    band.extraId = 9;
    band.lowSlopeId = 3;
    band.frequencyId = 1;
    band.highSlopeId = 4;
    band.resonanceId = 2;
    return band;
}

std::vector<float> asFloats(std::vector<int> const& ids)
{
    return {ids.begin(), ids.end()};
}

} // namespace

TEST(FreqRespControlsTest, bandsHandlesLinkBarAndFocusFollowTheParameters)
{
    // One row per behaviour. Whatever is measured is turned into floats, so ids, positions, states
    // and flags can share a single comparison loop.
    struct Case
    {
        char const* what;
        // Receives an element made for this row alone, and may change its parameters freely. Rows
        // that test only the band record, or that build their own element, ignore it.
        std::function<std::vector<float>(QVLFreqRespControls&)> measure;
        std::vector<float> expected;
        float tolerance = 0.01f;
    };
    // Copies of the table's two bands: the first has a low slope (26) and the second a high slope
    // (29). Handle positions still come from the element's parameter values, which are looked up
    // by the ids in the copy.
    auto const low = filterBands[0];
    auto const high = filterBands[1];
    Case const cases[] = {
        {"controlIds come in kind order", [](auto&) { return asFloats(bandWithAllKinds().controlIds()); },
         {1, 2, 3, 4, 9}},
        {"getControlId of kinds 0 to 4, and 7 means frequency",
         [](auto&) {
             auto const band = bandWithAllKinds();
             std::vector<float> ids;
             // Kinds 0 to 4 are frequency, resonance, low slope, high slope and extra. 7 is
             // outside that list and yields the frequency's id, 1.
             for (int kind : {0, 1, 2, 3, 4, 7})
                 ids.push_back(static_cast<float>(band.getControlId(static_cast<Kind>(kind))));
             return ids;
         },
         {1, 2, 3, 4, 9, 1}},
        {"primary control: the frequency, else the resonance",
         [](auto&) {
             auto band = bandWithAllKinds();
             std::vector<float> ids{static_cast<float>(band.getPrimaryControlId())};
             // A default-constructed QVLChecked holds no value, so this unsets the frequency and
             // the primary control changes from 1 to 2.
             band.frequencyId = QVLChecked<int>();
             ids.push_back(static_cast<float>(band.getPrimaryControlId()));
             return ids;
         },
         {1, 2}},
        {"setBands of the filter table",
         [](auto&) {
             auto const d = description(filterBands);
             return std::vector<float>(d.controlIds.begin(), d.controlIds.end());
         },
         {24, 25, 26, 27, 28, 29}},
        {"centre x at 125 Hz, 4000 Hz and without a frequency id (24000 Hz)",
         [](auto& e) {
             Band fixed;
             fixed.id = 7;
             // The resonance id is needed even though only x is measured: handle geometry throws
             // for a band without one. With no frequency id the band is placed at 24000 Hz, x
             // 285.33.
             fixed.resonanceId = 25;
             return std::vector<float>{centre(e, e.mBands[0], Kind::frequency).x,
                                       centre(e, e.mBands[1], Kind::frequency).x,
                                       centre(e, fixed, Kind::frequency).x};
         },
         {102.67f, 223.08f, 285.33f}},
        {"resonance +16.5 on the top edge, 0 in the middle",
         [](auto& e) {
             // The value equals the half range, so it lands on y 0. The second band keeps its
             // default and stays on the middle row, y 128.
             e.mParameterValues[25].store(16.5f);
             return std::vector<float>{centre(e, e.mBands[0], Kind::resonance).y,
                                       centre(e, e.mBands[1], Kind::resonance).y};
         },
         {0, 128}},
        {"a slope at its minimum 29 below the centre, at its maximum 29 above, 29 to the side",
         [low, high](auto& e) {
             // y grows downwards, so the low slope at its minimum gives an offset of +29 and the
             // high slope at its maximum gives -29. On x the low slope sits to the left of its
             // main handle and the high slope to the right.
             e.mParameterValues[26].store(-100.0f);
             e.mParameterValues[29].store(100.0f);
             auto const lowOffset = centre(e, low, Kind::lowSlope) - centre(e, low, Kind::frequency);
             auto const highOffset = centre(e, high, Kind::highSlope) - centre(e, high, Kind::frequency);
             auto const square = e.getHandlePath(low, Kind::lowSlope).getBounds();
             return std::vector<float>{lowOffset.x, lowOffset.y, highOffset.x, highOffset.y, square.getWidth()};
         },
         {-29, 29, 29, -29, 13}},
        {"extra has no handle",
         [low](auto& e) { return std::vector<float>{e.getHandlePath(low, Kind::extra).isEmpty() ? 1.0f : 0.0f}; },
         {1}},
        {"the link bar with the default bands",
         [](auto& e) { return rectangle(e.getLinkBarBounds()); }, {102.67f, 241, 120.41f, 10}},
        {"the link bar 10 wide and centred when the bands coincide",
         [](auto& e) {
             // Equal frequencies leave no distance between the handles, so the bar falls back to a
             // width of 10. Its centre is compared with the handle's x, which keeps the row
             // independent of where 1000 Hz lies.
             e.mParameterValues[24].store(1000.0f);
             e.mParameterValues[27].store(1000.0f);
             float const c = centre(e, e.mBands[0], Kind::frequency).x;
             auto const bar = e.getLinkBarBounds();
             return std::vector<float>{bar.getCentreX() - c, bar.getWidth()};
         },
         {0, 10}},
        {"setValueHalfRange with the current value marks nothing, another value does",
         [](auto& e) {
             ElementRaster raster(kWidth, kHeight, 1.0f);
             // The draw leaves the layer clean, so a dirty state afterwards can only come from
             // setValueHalfRange. 16.5 is the value makeElement already set.
             raster.draw(e);
             e.setValueHalfRange(16.5f);
             float const same = static_cast<float>(e.mLayers[0].mState);
             e.setValueHalfRange(33.0f);
             return std::vector<float>{same, static_cast<float>(e.mLayers[0].mState)};
         },
         {static_cast<float>(State::clean), static_cast<float>(State::dirty)}},
        {"focus ring: none active", [](auto& e) { return ring(e.getFocusRing()); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"focus ring: the scale strip",
         [](auto& e) {
             e.mActiveControlId.store(static_cast<int>(kFilterScale));
             return ring(e.getFocusRing());
         },
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"focus ring: the link bar, radius 0",
         [](auto& e) {
             e.mActiveControlId.store(static_cast<int>(kLinkBar));
             return ring(e.getFocusRing());
         },
         {49, 0xFFAC, 0x396A, 102.67f, 241, 120.41f, 10, 0}},
        {"focus ring: a main handle, 36 x 36, radius 18",
         [](auto& e) {
             // Control 25 is the first band's resonance, and its ring surrounds the whole main
             // handle: 36 points wide around (102.67, 128), so it starts at x 84.67 and y 110.
             e.mActiveControlId.store(25);
             return ring(e.getFocusRing());
         },
         {25, 0xFFAC, 0x396A, 102.67f - 18, 110, 36, 36, 18}},
        {"focus ring: a slope, radius 2",
         [](auto& e) {
             // The slope's centre is 29 points right of its main handle. Half of the 13-point
             // square is then taken off: 223.08 + 29 - 6.5 = 245.58, and 128 - 6.5 = 121.5.
             e.mActiveControlId.store(29);
             return ring(e.getFocusRing());
         },
         {29, 0xFFAC, 0x396A, 223.08f + 29 - 6.5f, 121.5f, 13, 13, 2}},
        {"focus ring on the emphasis display",
         [](auto&) {
             auto emphasis = makeElement(emphasisBands, kEmphasisDisplay);
             emphasis->mActiveControlId.store(34);
             return ring(emphasis->getFocusRing());
         },
         {34, 0xFF5C, 0x68D6, 102.67f - 18, 110, 36, 36, 18}},
        {"focus target with the link bar active: the first resonance with two bands",
         [](auto& e) {
             // Only the link bar combined with two bands leads to the first band's resonance, 25.
             // With a handle active the same element answers 23.
             e.mActiveControlId.store(static_cast<int>(kLinkBar));
             auto const twoBands = e.getFocusTarget().get();
             e.mActiveControlId.store(24);
             return std::vector<float>{static_cast<float>(twoBands), static_cast<float>(e.getFocusTarget().get())};
         },
         {25, 23}},
        {"focus target with the link bar active: the definition's with three bands",
         [](auto&) {
             auto bands = filterBands;
             // The third band repeats the second one's control ids and differs only in its band
             // id; the number of bands alone turns the target from 25 to 23.
             bands.push_back(bands[1]);
             bands[2].id = 2;
             auto three = makeElement(bands);
             three->mActiveControlId.store(static_cast<int>(kLinkBar));
             return std::vector<float>{static_cast<float>(three->getFocusTarget().get())};
         },
         {23}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new element for each row keeps stored parameters and the active control from leaking
        // into the next one.
        auto element = makeElement();
        auto const got = c.measure(*element);
        // The loop below indexes both vectors by the size of the result, so a length mismatch has
        // to end the test here.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << "value " << i;
    }
}

TEST(FreqRespControlsTest, aBandWithoutResonanceAndFewerThanTwoBandsFailWithTheirTexts)
{
    // Only the first band loses its resonance. Drawing, handle geometry, band updates, the focus
    // ring and vertical arrow keys all need that id and throw without it.
    auto withoutResonance = filterBands;
    withoutResonance[0].resonanceId = QVLChecked<int>();
    std::vector<Band> const oneBand{filterBands[0]};

    struct Case
    {
        char const* what;
        std::vector<Band> bands;
        std::function<void(QVLFreqRespControls&)> action;
        char const* message;
    };
    Case const cases[] = {
        {"geometry", withoutResonance, [](auto& e) { e.getHandlePath(e.mBands[0], Kind::frequency); },
         "QVLChecked: value not valid"},
        {"drawing", withoutResonance, [](auto& e) { ElementRaster(kWidth, kHeight, 1.0f).draw(e); },
         "QVLChecked: value not valid"},
        {"updateBandControls", withoutResonance, [](auto& e) { e.updateBandControls(e.mBands[0], Kind::frequency); },
         "QVLChecked: value not valid"},
        {"focus ring", withoutResonance,
         [](auto& e) {
             e.mActiveControlId.store(24);
             e.getFocusRing();
         },
         "QVLChecked: value not valid"},
        {"arrow key up on its frequency", withoutResonance,
         [](auto& e) {
             e.mActiveControlId.store(24);
             std::vector<int> touched;
             e.handleArrowKey(juce::KeyPress(juce::KeyPress::upKey), touched);
         },
         "QVLChecked: value not valid"},
        {"arrow key up with the link bar active", withoutResonance,
         [](auto& e) {
             e.mActiveControlId.store(static_cast<int>(kLinkBar));
             std::vector<int> touched;
             e.handleArrowKey(juce::KeyPress(juce::KeyPress::downKey), touched);
         },
         "QVLChecked: value not valid"},
        {"getControlId of an unset kind", filterBands, [](auto& e) { e.mBands[1].getControlId(Kind::lowSlope); },
         "QVLChecked: value not valid"},
        {"one band: the link bar in a draw", oneBand, [](auto& e) { ElementRaster(kWidth, kHeight, 1.0f).draw(e); },
         "vector"},
        {"one band: the link bar's focus ring", oneBand,
         [](auto& e) {
             e.mActiveControlId.store(static_cast<int>(kLinkBar));
             e.getFocusRing();
         },
         "vector"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built outside the try block: construction and setValueHalfRange must accept these bands,
        // and only the action may throw.
        auto element = makeElement(c.bands);
        try
        {
            c.action(*element);
            ADD_FAILURE() << "no exception";
        }
        catch (std::exception const& e)
        {
            EXPECT_STREQ(e.what(), c.message);
            // Ties the text to the type in both directions. "vector" is libc++'s message for
            // std::vector::at and must arrive as std::out_of_range; the QVLChecked failure must
            // not be of that type.
            bool const outOfRange = dynamic_cast<std::out_of_range const*>(&e) != nullptr;
            EXPECT_EQ(outOfRange, std::string(c.message) == "vector");
        }
    }
}

namespace
{

/** Heights that put the curve 56 points above the bottom edge everywhere. */
std::vector<float> flatHeights(float height)
{
    // One height per whole point from x 0 to x 318, both edges included, which makes 319 values.
    // setCurveHeights receives a bare pointer, so the length has to be right here.
    return std::vector<float>(static_cast<std::size_t>(kWidth) + 1, height);
}

/** Rows of one device column between two y (points) whose alpha exceeds a level. */
int coveredRows(ElementRaster const& raster, float x, float fromY, float toY, int level)
{
    // x and y are scaled to device pixels first. The lower row is included and the upper one is
    // not: 135 to 195 at scale 2 covers rows 270 to 389.
    int const column = static_cast<int>(std::floor(x * raster.scale()));
    int rows = 0;
    for (int y = static_cast<int>(fromY * raster.scale()); y < static_cast<int>(toY * raster.scale()); ++y)
        rows += raster.pixel(column, y)[3] > level ? 1 : 0;
    return rows;
}

} // namespace

// Checks the layer by sampling single pixels. The last two points lie about 14 and 12 points from
// the main handles' centres, inside their 18-point radius but away from the dashed line, so they
// must be fully transparent.
TEST(FreqRespControlsTest, theLayerDrawsTheLinkBarConnectorsAndSlopeSquaresButNoCircles)
{
    for (float scale : kWindowScales)
    {
        SCOPED_TRACE(scale);
        auto element = makeElement();
        auto const heights = flatHeights(56.0f);
        element->setCurveHeights(heights.data());
        // Heights are measured upwards from the bottom edge and stored as y: 256 - 56 = 200.
        EXPECT_FLOAT_EQ(element->mCurveY[0], 200.0f);

        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(*element);

        // The link bar in the display's colour from y 241 to 251.
        for (float y : {241.5f, 246.0f, 250.5f})
        {
            // x 160 lies between the two bands' handles at 102.67 and 223.08, and the three rows
            // test the bar near its top, middle and bottom.
            auto const p = raster.unpremultipliedAt(160.0f, y);
            EXPECT_NEAR(p[0], 172, 3);
            EXPECT_NEAR(p[1], 57, 3);
            EXPECT_NEAR(p[2], 106, 3);
            EXPECT_EQ(p[3], 255);
        }
        // Five points above the bar some faint ink is tolerated, up to an alpha of 63.
        EXPECT_LT(raster.alphaAt(160.0f, 236.0f), 0x40);

        // A dashed line from the curve (y 200) up to the handle centre (y 128), nothing above it.
        float const x = 102.67f;
        // The sampled stretch is 60 points long, so 60 or 120 rows. Requiring between a quarter
        // and three quarters of them to be inked rejects both a missing line and a solid one.
        int const rows = static_cast<int>(60.0f * scale);
        int const inked = coveredRows(raster, x, 135.0f, 195.0f, 20);
        EXPECT_GT(inked, rows / 4);
        EXPECT_LT(inked, rows * 3 / 4);
        EXPECT_EQ(coveredRows(raster, x, 20.0f, 100.0f, 0), 0);

        // The slope squares in their parameter's colour.
        for (auto const square : {juce::Point<float>(102.67f - 29.0f, 128.0f), {223.08f + 29.0f, 128.0f}})
        {
            // Three points below the centre is still inside the square, which reaches 6.5 points
            // each way.
            auto const p = raster.unpremultipliedAt(square.x, square.y + 3.0f);
            EXPECT_NEAR(p[0], 209, 3);
            EXPECT_NEAR(p[1], 71, 3);
            EXPECT_NEAR(p[2], 129, 3);
        }

        // The circles are the controls' to paint.
        for (auto const inside : {juce::Point<float>(112.0f, 138.0f), {230.0f, 118.0f}})
            EXPECT_EQ(raster.alphaAt(inside.x, inside.y), 0);
    }
}

// Makes four pictures, two schemes at two scales, and checks only that they can be written. One
// element serves all of them because ElementRaster::draw releases its surfaces and redraws every
// layer at the new scale.
TEST(FreqRespControlsTest, picturesOfTheHandlesInBothSchemes)
{
    auto element = makeElement();
    element->mParameterValues[24].store(180.0f);
    element->mParameterValues[25].store(6.0f);
    element->mParameterValues[26].store(60.0f);
    element->mParameterValues[27].store(2500.0f);
    element->mParameterValues[28].store(-3.0f);
    element->mParameterValues[29].store(-40.0f);
    std::vector<float> heights(static_cast<std::size_t>(kWidth) + 1);
    // The heights swing between 78 and 178 over about one full sine wave, so the curve passes both
    // above and below the middle row.
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = 128.0f + 50.0f * std::sin(static_cast<float>(i) / 50.0f);
    element->setCurveHeights(heights.data());
    for (float scale : kWindowScales)
        for (auto [name, background] : {std::pair{"light", element_raster::kLightBackground},
                                        std::pair{"dark", element_raster::kDarkBackground}})
        {
            ElementRaster raster(kWidth, kHeight, scale, background);
            raster.draw(*element);
            raster.save(std::string("band-handles-") + name);
        }
}

TEST(FreqRespControlsTest, arrowKeysNameWhatTheActiveHandleMoves)
{
    using juce::KeyPress;
    struct Case
    {
        int active;
        int key;
        std::vector<int> touched;
    };
    // Vertical keys act on resonances and horizontal keys on frequencies, whichever of a main
    // handle's two ids is active: 24 with down names 25, and 28 with right names 27. The link bar
    // names both bands' controls, and a slope names itself on either axis. No active control, the
    // scale strip or another key names nothing.
    Case const cases[] = {
        {static_cast<int>(kLinkBar), KeyPress::upKey, {25, 28}},
        {static_cast<int>(kLinkBar), KeyPress::rightKey, {24, 27}},
        {26, KeyPress::leftKey, {26}},
        {29, KeyPress::upKey, {29}},
        {24, KeyPress::downKey, {25}},
        {25, KeyPress::upKey, {25}},
        {28, KeyPress::rightKey, {27}},
        {24, KeyPress::leftKey, {24}},
        {-1, KeyPress::upKey, {}},
        {static_cast<int>(kFilterScale), KeyPress::upKey, {}},
        {24, KeyPress::pageUpKey, {}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.active) + " key " + std::to_string(c.key));
        auto element = makeElement();
        element->mActiveControlId.store(c.active);
        std::vector<int> touched;
        element->handleArrowKey(KeyPress(c.key), touched);
        EXPECT_EQ(touched, c.touched);
    }
}

// Everything that may allocate is prepared before the counting scope opens, so the count covers
// only the four calls inside it.
TEST(FreqRespControlsTest, theEveryFramePathsAllocateNothing)
{
    auto element = makeElement();
    auto const heights = flatHeights(80.0f);
    QVLFreqRespControls::FilterBands bands;
    // Filling the bands once beforehand gives their storage its size; the counted call then
    // repeats the same assignment.
    bands.setBands(filterBands);
    std::vector<int> touched;
    // Room for the named controls is reserved up front, as growing this vector during the key
    // press would count as an allocation.
    touched.reserve(8);
    element->mActiveControlId.store(static_cast<int>(kLinkBar));

    AllocationCounter::Scope scope;
    element->setCurveHeights(heights.data());
    // Differs from the 16.5 set by makeElement, so the path that marks the layer dirty is measured
    // and not the early way out for an unchanged value.
    element->setValueHalfRange(33.0f);
    bands.setBands(filterBands);
    element->handleArrowKey(juce::KeyPress(juce::KeyPress::upKey), touched);
    // Must come before the next check, which builds a vector of its own and so allocates while the
    // scope is still open.
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(touched, (std::vector<int>{25, 28}));
}

} // namespace freq_resp_controls_test
