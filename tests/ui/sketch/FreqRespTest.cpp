// The response curve element: its points, frequencies and smoothing kernel,
// the mapping of values to heights, the smoothing of setCurve, which layers
// each setter marks, and its three layers drawn into raster images at window
// scales 1 and 2 (the pictures go to the test-images folder).

#include "tests/support/AllocationCounter.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "ui/sketch/QVLFreqResp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace freq_resp_test {

namespace
{

using element_raster::ElementRaster;
using element_raster::kWindowScales;
using State = QVLSketch::SkiaDrawLayer::State;

/** The product's response displays: 318 x 256 points. */
constexpr int kFilterDisplay = 6;
constexpr float kWidth = 318.0f;
constexpr float kHeight = 256.0f;
constexpr QVLRange<float> kProductRange{6.5092f, 61451.0f};

std::vector<float> constant(QVLFreqResp const& curve, float value)
{
    return std::vector<float>(curve.mNumPoints, value);
}

/** A response a musician would recognise: a low shelf down, a resonant bump, a roll-off. */
std::vector<float> typicalResponse(QVLFreqResp const& curve)
{
    std::vector<float> values(curve.mNumPoints);
    for (std::uint32_t i = 0; i < curve.mNumPoints; ++i)
    {
        float const octaves = std::log2(curve.mFrequencies[i] / 1000.0f);
        float const shelf = -4.0f / (1.0f + std::exp(3.0f * (octaves + 3.0f)));
        float const bump = 7.0f * std::exp(-octaves * octaves * 2.0f);
        float const rollOff = -18.0f / (1.0f + std::exp(-2.0f * (octaves - 3.5f)));
        values[i] = shelf + bump + rollOff;
    }
    return values;
}

std::vector<State> layerStates(QVLFreqResp const& curve)
{
    std::vector<State> states;
    for (auto const& layer : curve.mLayers)
        states.push_back(layer.mState);
    return states;
}

/** Renders the element once so that every layer is clean. */
void renderOnce(QVLFreqResp& curve)
{
    ElementRaster raster(kWidth, kHeight, 1.0f);
    raster.draw(curve);
}

/** Sum of the alpha of one device column between two y (points), in points of full coverage. */
float columnCoverage(ElementRaster const& raster, float x, float fromY, float toY)
{
    int const column = static_cast<int>(std::floor(x * raster.scale()));
    int sum = 0;
    for (int y = static_cast<int>(fromY * raster.scale()); y < static_cast<int>(toY * raster.scale()); ++y)
        sum += raster.pixel(column, y)[3];
    return static_cast<float>(sum) / 255.0f / raster.scale();
}

} // namespace

// Point count, x positions, kernel and what the kernel does to one spike.
// The spike shows the smoothing's direction and weights: the heights after
// smoothing, taken relative to a flat 0, are the kernel laid from the spike
// to the right.
TEST(FreqRespTest, PointsKernelAndSmoothingFollowPointsPerUnit)
{
    struct Case
    {
        float pointsPerUnit;
        std::uint32_t points;
        std::vector<float> kernel;
    };
    Case const cases[] = {
        {1.0f, 319, {1 / 9.0f, 2 / 9.0f, 3 / 9.0f, 2 / 9.0f, 1 / 9.0f}},
        {-1.0f, 319, {}},
        {0.25f, 80, {1 / 4.0f, 2 / 4.0f, 1 / 4.0f}},
        {0.2f, 64, {}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE("points per unit " + std::to_string(c.pointsPerUnit));
        QVLFreqResp curve(kFilterDisplay, kProductRange, c.pointsPerUnit);
        ASSERT_EQ(curve.mNumPoints, c.points);
        float const spacing = kWidth / static_cast<float>(c.points - 1);
        for (std::uint32_t i = 0; i < c.points; ++i)
            ASSERT_NEAR(curve.mXPositions[i], spacing * static_cast<float>(i), 1e-3f) << i;
        EXPECT_FLOAT_EQ(curve.mXPositions[c.points - 1], kWidth);
        EXPECT_EQ(curve.mSmoothingSpan >= 2, !c.kernel.empty());
        if (!c.kernel.empty())
        {
            ASSERT_EQ(curve.mKernelLength, c.kernel.size());
            for (std::size_t k = 0; k < c.kernel.size(); ++k)
                EXPECT_FLOAT_EQ(curve.mKernel[k], c.kernel[k]) << k;
        }

        // A spike of +12 at point j over 0 (range {-12, 12}: 0 sits at half
        // the height, +12 a full half-height above it).
        std::uint32_t const j = 20;
        auto values = constant(curve, 0.0f);
        values[j] = 12.0f;
        curve.setCurve(values.data());
        std::vector<float> expectedRise(c.points, 0.0f);
        if (c.kernel.empty())
            expectedRise[j] = 1.0f;
        else
            for (std::size_t k = 0; k < c.kernel.size(); ++k)
                expectedRise[j + k] = c.kernel[c.kernel.size() - 1 - k];
        for (std::uint32_t i = 0; i < c.points; ++i)
            ASSERT_NEAR((kHeight / 2.0f - curve.mYValues[i]) / (kHeight / 2.0f), expectedRise[i], 1e-5f) << i;
        // The smoothed peak lies half the kernel to the right of the spike.
        auto const peak = std::max_element(curve.mYValues.begin(), curve.mYValues.end(),
                                           [](float a, float b) { return a > b; })
                          - curve.mYValues.begin();
        EXPECT_EQ(static_cast<std::uint32_t>(peak), j + (c.kernel.empty() ? 0 : c.kernel.size() / 2));
    }
}

// Values map linearly onto the height, first at the bottom, second at the
// top, without clipping; x comes from the point positions.
TEST(FreqRespTest, ValuesLandOnHeightsOfTheRange)
{
    struct Case
    {
        float value;
        float y;
    };
    Case const cases[] = {{-12.0f, kHeight}, {12.0f, 0.0f}, {0.0f, kHeight / 2.0f}, {18.0f, -kHeight / 4.0f},
                          {-6.0f, kHeight * 0.75f}};
    QVLFreqResp curve(kFilterDisplay, kProductRange, -1.0f);
    for (auto const& c : cases)
    {
        auto const values = constant(curve, c.value);
        curve.setCurve(values.data());
        ASSERT_TRUE(curve.mPath.isValid());
        auto const path = curve.mPath.get();
        ASSERT_EQ(path.countPoints(), 319);
        EXPECT_EQ(curve.mPathPointCount, 319u);
        for (int i = 0; i < path.countPoints(); ++i)
        {
            ASSERT_FLOAT_EQ(path.getPoint(i).fX, static_cast<float>(i)) << c.value;
            ASSERT_NEAR(path.getPoint(i).fY, c.y, 1e-3f) << c.value << " at " << i;
        }
    }
}

// The padding repeats the first height, so smoothing a flat input leaves it
// flat all the way to the left edge.
TEST(FreqRespTest, ConstantInputGivesAHorizontalPathOverTheFullWidth)
{
    QVLFreqResp curve(kFilterDisplay, kProductRange, 1.0f);
    auto const values = constant(curve, 6.0f);
    curve.setCurve(values.data());
    auto const path = curve.mPath.get();
    ASSERT_EQ(path.countPoints(), 319);
    EXPECT_FLOAT_EQ(path.getPoint(0).fX, 0.0f);
    EXPECT_FLOAT_EQ(path.getPoint(318).fX, kWidth);
    for (int i = 0; i < path.countPoints(); ++i)
        ASSERT_NEAR(path.getPoint(i).fY, kHeight / 4.0f, 1e-3f) << i;

    // Only the first point at 0, the rest at +12: the first output sees
    // nothing but the first point, the fifth the whole step.
    auto step = constant(curve, 12.0f);
    step[0] = 0.0f;
    curve.setCurve(step.data());
    EXPECT_FLOAT_EQ(curve.mYValues[0], kHeight / 2.0f);
    EXPECT_NEAR(curve.mYValues[1], kHeight / 2.0f * 8.0f / 9.0f, 1e-3f);
    EXPECT_NEAR(curve.mYValues[5], 0.0f, 1e-3f);
}

TEST(FreqRespTest, FrequenciesAreLogSpacedAndNeverBelowOneHertz)
{
    QVLFreqResp product(kFilterDisplay, kProductRange, 1.0f);
    EXPECT_NEAR(product.mFrequencies[0], kProductRange.first, 1e-4f);
    EXPECT_NEAR(product.mFrequencies[318], kProductRange.second, 0.02f);
    // Equal ratios between neighbours: the points lie evenly on a log axis.
    float const ratio = std::pow(kProductRange.second / kProductRange.first, 1.0f / 318.0f);
    for (std::uint32_t i = 1; i < product.mNumPoints; ++i)
        ASSERT_NEAR(product.mFrequencies[i] / product.mFrequencies[i - 1], ratio, 1e-4f) << i;

    // From 0.01 Hz, ln runs from -4.61 to 9.90: points 0 to 100 (318 x 4.61 / 14.51 = 100.9) lie below 1 Hz.
    QVLFreqResp low(kFilterDisplay, {0.01f, 20000.0f}, 1.0f);
    float const a = std::log(0.01f);
    float const b = std::log(20000.0f);
    for (std::uint32_t i = 0; i < low.mNumPoints; ++i)
    {
        float const raw = std::exp(a + static_cast<float>(i) / 318.0f * (b - a));
        if (raw < 1.0f)
            ASSERT_EQ(low.mFrequencies[i], 1.0f) << i;
        else
            ASSERT_NEAR(low.mFrequencies[i], raw, raw * 1e-5f) << i;
    }
    EXPECT_EQ(low.mFrequencies[100], 1.0f);
    EXPECT_GT(low.mFrequencies[101], 1.0f);
}

// setValueRange and setReferenceLevel mark the two line layers only when the
// stored value changes; the curve keeps its heights until the next setCurve.
TEST(FreqRespTest, SettersMarkOnlyTheLineLayersAndOnlyOnChange)
{
    QVLFreqResp curve(kFilterDisplay, kProductRange, -1.0f);
    auto const values = constant(curve, 6.0f);
    curve.setCurve(values.data());
    renderOnce(curve);
    std::vector<State> const clean(3, State::clean);
    std::vector<State> const lines{State::dirty, State::dirty, State::clean};
    ASSERT_EQ(layerStates(curve), clean);

    curve.setValueRange({-12.0f, 12.0f});
    curve.setReferenceLevel(0.0f);
    EXPECT_EQ(layerStates(curve), clean);

    curve.setValueRange({-24.0f, 24.0f});
    EXPECT_EQ(layerStates(curve), lines);
    EXPECT_FLOAT_EQ(curve.mYValues[10], kHeight / 4.0f);
    curve.setCurve(values.data());
    EXPECT_FLOAT_EQ(curve.mYValues[10], kHeight * 3.0f / 8.0f);
    EXPECT_EQ(layerStates(curve), (std::vector<State>{State::dirty, State::dirty, State::dirty}));

    renderOnce(curve);
    curve.setReferenceLevel(3.0f);
    EXPECT_EQ(layerStates(curve), lines);
}

TEST(FreqRespTest, SetCurveAllocatesNothing)
{
    QVLFreqResp curve(kFilterDisplay, kProductRange, 1.0f);
    auto const first = typicalResponse(curve);
    auto const second = constant(curve, -3.0f);
    curve.setCurve(first.data());
    AllocationCounter::Scope scope;
    for (int frame = 0; frame < 4; ++frame)
        curve.setCurve(frame % 2 == 0 ? second.data() : first.data());
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_NEAR(curve.mYValues[200], kHeight * 0.5f - first[198] * kHeight / 24.0f, 1.0f);
}

TEST(FreqRespTest, ElementWithoutDefinitionIsRefused)
{
    try
    {
        QVLFreqResp curve(12, kProductRange, 1.0f);
        FAIL() << "constructed";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

// The dashed line is half a point thinner than the curve, never thinner than
// half a point; dashes of 3 on, 1.5 off from the left edge.
TEST(FreqRespTest, ReferenceLineWidthFollowsTheCurveWidth)
{
    struct Case
    {
        float lineWidth;
        float dashWidth;
    };
    Case const cases[] = {{2.0f, 1.5f}, {2.5f, 2.0f}, {0.5f, 0.5f}};
    for (auto const& c : cases)
        for (float scale : kWindowScales)
        {
            SCOPED_TRACE("line width " + std::to_string(c.lineWidth) + " at scale " + std::to_string(scale));
            QVLFreqResp curve(kFilterDisplay, kProductRange, 1.0f);
            curve.mLineWidth = c.lineWidth;
            ElementRaster raster(kWidth, kHeight, scale);
            raster.draw(curve);
            raster.save("freqresp_reference_" + std::to_string(static_cast<int>(c.lineWidth * 10)));
            // Coverage across the line at the middle of a dash, over the grid colour's alpha 0.6.
            EXPECT_NEAR(columnCoverage(raster, 1.5f, 120.0f, 136.0f) / 0.6f, c.dashWidth, 0.12f);
            EXPECT_NEAR(columnCoverage(raster, 6.0f, 120.0f, 136.0f) / 0.6f, c.dashWidth, 0.12f);
            // Inside the gaps, nothing.
            EXPECT_EQ(columnCoverage(raster, 3.75f, 120.0f, 136.0f), 0.0f);
            EXPECT_EQ(columnCoverage(raster, 8.25f, 120.0f, 136.0f), 0.0f);
            // Nothing but the dashed line: no level lines by default, no curve before setCurve.
            EXPECT_EQ(columnCoverage(raster, 1.5f, 0.0f, 120.0f), 0.0f);
            EXPECT_EQ(columnCoverage(raster, 1.5f, 136.0f, kHeight), 0.0f);
        }
}

// Level lines every 6 from the reference level within the range; the
// reference level itself is left to the dashed line.
TEST(FreqRespTest, LevelLinesEverySixUnitsButNotAtTheReference)
{
    struct Case
    {
        float y;
        float coverage;
    };
    // Edge lines lie half outside the element.
    Case const cases[] = {{0.0f, 0.5f}, {64.0f, 1.0f}, {128.0f, 0.0f}, {192.0f, 1.0f}, {256.0f, 0.5f}};
    for (float scale : kWindowScales)
    {
        QVLFreqResp curve(kFilterDisplay, kProductRange, 1.0f);
        curve.mShowLevelLines = true;
        curve.mShowReferenceLine = false;
        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(curve);
        raster.save("freqresp_level_lines");
        for (auto const& c : cases)
            for (float x : {0.5f, 159.0f, 317.5f})
            {
                float const from = std::max(c.y - 3.0f, 0.0f);
                float const to = std::min(c.y + 3.0f, kHeight);
                EXPECT_NEAR(columnCoverage(raster, x, from, to) / 0.6f, c.coverage, 0.1f)
                    << "y " << c.y << ", x " << x << ", scale " << scale;
            }
        // Nothing between the lines.
        EXPECT_EQ(columnCoverage(raster, 159.0f, 4.0f, 60.0f), 0.0f);
        EXPECT_EQ(columnCoverage(raster, 159.0f, 68.0f, 188.0f), 0.0f);
    }
}

// The curve in the scheme's colour, opaque, on every layer's surface even
// with metering off (the display's definition is a metering one).
TEST(FreqRespTest, CurveDrawsInTheSchemeColourWithMeteringOff)
{
    struct Case
    {
        int element;
        bool dark;
        std::array<int, 3> rgb;
    };
    Case const cases[] = {{6, false, {172, 57, 106}}, {10, false, {92, 104, 214}}, {10, true, {20, 200, 40}}};
    for (auto const& c : cases)
        for (float scale : kWindowScales)
        {
            QVLFreqResp curve(c.element, kProductRange, 1.0f);
            curve.mColours[1] = {20 / 255.0f, 200 / 255.0f, 40 / 255.0f, 1.0f};
            curve.mShowReferenceLine = false;
            curve.mDarkScheme = c.dark;
            curve.mMeteringOn = false;
            curve.mLineWidth = 3.0f;
            auto const values = constant(curve, 6.0f);
            curve.setCurve(values.data());
            ElementRaster raster(kWidth, kHeight, scale);
            raster.draw(curve);
            raster.save("freqresp_curve_" + std::to_string(c.element) + (c.dark ? "_dark" : ""));
            auto const pixel = raster.unpremultipliedAt(150.0f, 64.0f);
            EXPECT_EQ(pixel[3], 255);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixel[channel], c.rgb[static_cast<std::size_t>(channel)], 3) << channel;
            EXPECT_EQ(raster.alphaAt(150.0f, 60.0f), 0);
            EXPECT_EQ(raster.alphaAt(150.0f, 68.0f), 0);
        }
}

// Fewer than one point per unit of width leaves a single point: a path of
// its start alone, which draws nothing.
TEST(FreqRespTest, SinglePointDrawsNothing)
{
    for (float scale : kWindowScales)
    {
        QVLFreqResp curve(kFilterDisplay, {20.0f, 20000.0f}, 0.003f);
        ASSERT_EQ(curve.mNumPoints, 1u);
        EXPECT_NEAR(curve.mFrequencies[0], 20.0f, 1e-4f);
        EXPECT_EQ(curve.mXPositions[0], 0.0f);
        curve.mShowReferenceLine = false;
        float const value = 3.0f;
        curve.setCurve(&value);
        ASSERT_TRUE(curve.mPath.isValid());
        EXPECT_EQ(curve.mPath.get().countPoints(), 1);
        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(curve);
        for (int y = 0; y < raster.height(); ++y)
            for (int x = 0; x < raster.width(); ++x)
                ASSERT_EQ(raster.pixel(x, y)[3], 0) << x << ", " << y;
    }
}

} // namespace freq_resp_test
