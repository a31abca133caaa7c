// The frequency grid behind the response curves, drawn into raster images at
// window scales 1 and 2: the frequency labels and decade lines on the
// product's range, the level scale with its ticks, dashes and labels, the
// highlight's easing and accent colours, and the labels' glyphs in the
// numbers font. Texts are compared with the same text drawn where the
// font's advance width and cap height place it. The pictures go to the
// test-images folder; one shows a curve in front of the grid in both schemes.

#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/text/FaceInstance.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLFreqRespBackground.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace freq_resp_background_test {

namespace
{

using element_raster::ElementRaster;
using element_raster::kDarkBackground;
using element_raster::kLightBackground;
using element_raster::kWindowScales;
using State = QVLSketch::SkiaDrawLayer::State;

constexpr int kFilterDisplay = 6;
constexpr int kEmphasisDisplay = 10;
constexpr float kWidth = 318.0f;
constexpr float kHeight = 256.0f;
constexpr QVLRange<float> kProductRange{6.5092f, 61451.0f};
constexpr int kNumbersFont = 4;
/** The normal scheme's label grey. */
constexpr std::uint32_t kLabelGrey = 0xFFBFBFBF;

struct Label
{
    char const* text;
    float centreX;
    float top;
    float bottom;
    float size;
};

/** Where the product's range puts the ten frequency labels on 318 points. */
std::vector<Label> const kFrequencyLabels{
    {"20", 39, 0.5f, 12.5f, 10},   {"50", 71, 0.5f, 12.5f, 10},  {"100", 95, 1, 13, 12},
    {"250", 127, 0.5f, 12.5f, 10}, {"500", 151, 0.5f, 12.5f, 10}, {"1K", 175, 1, 13, 12},
    {"2K", 199, 0.5f, 12.5f, 10},  {"4K", 223, 0.5f, 12.5f, 10},  {"10K", 255, 1, 13, 12},
    {"20K", 279, 0.5f, 12.5f, 10},
};

/**
    Draws a label where the numbers font's metrics place it: centred on its
    advance width, the cap height centred between top and bottom.
*/
void drawExpectedLabel(SkCanvas* canvas, Label const& label, std::uint32_t colour)
{
    juce::WMKTextStyle const style(kNumbersFont, colour, 1, 0xff111111, 0, label.size);
    auto const bytes = std::strlen(label.text);
    float const width = style.font.measureText(label.text, bytes, SkTextEncoding::kUTF8);
    SkFontMetrics metrics;
    style.font.getMetrics(&metrics);
    SkPaint paint;
    paint.setAntiAlias(true);
    paint.setColor(colour);
    canvas->drawSimpleText(label.text, bytes, SkTextEncoding::kUTF8, label.centreX - width / 2.0f,
                           (label.top + label.bottom) / 2.0f + metrics.fCapHeight / 2.0f, style.font, paint);
}

/** A raster of the given labels alone, in the raster's own points. */
ElementRaster expectedLabels(std::vector<Label> const& labels, float scale, std::uint32_t colour)
{
    ElementRaster raster(kWidth, kHeight, scale);
    raster.canvas()->save();
    raster.canvas()->scale(scale, scale);
    for (auto const& label : labels)
        drawExpectedLabel(raster.canvas(), label, colour);
    raster.canvas()->restore();
    return raster;
}

/** Every device pixel of a rectangle (points) matches within 3 per channel; reports the first that does not. */
void expectSameRegion(ElementRaster const& actual, ElementRaster const& expected, float left, float top, float right,
                      float bottom, std::string const& what)
{
    float const s = actual.scale();
    int const x0 = std::max(0, static_cast<int>(std::floor(left * s)));
    int const x1 = std::min(actual.width(), static_cast<int>(std::ceil(right * s)));
    int const y0 = std::max(0, static_cast<int>(std::floor(top * s)));
    int const y1 = std::min(actual.height(), static_cast<int>(std::ceil(bottom * s)));
    int inked = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            auto const a = actual.pixel(x, y);
            auto const e = expected.pixel(x, y);
            inked += e[3] > 0 ? 1 : 0;
            for (int c = 0; c < 4; ++c)
                if (std::abs(a[static_cast<std::size_t>(c)] - e[static_cast<std::size_t>(c)]) > 3)
                {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") at scale " << s;
                    return;
                }
        }
    EXPECT_GT(inked, 0) << what << ": the expected text left no ink";
}

/** y (points) of the centres of the inked device rows of one column. */
std::vector<float> inkedRows(ElementRaster const& raster, float x)
{
    std::vector<float> rows;
    int const column = static_cast<int>(std::floor(x * raster.scale()));
    for (int y = 0; y < raster.height(); ++y)
        if (raster.pixel(column, y)[3] > 0)
            rows.push_back((static_cast<float>(y) + 0.5f) / raster.scale());
    return rows;
}

float distanceToNearest(float y, std::vector<float> const& marks)
{
    float best = 1e9f;
    for (float m : marks)
        best = std::min(best, std::abs(y - m));
    return best;
}

/** The inked rows of a column are exactly the hairlines at `marks` (centres, points), give or take a pixel. */
void expectHairlinesAt(ElementRaster const& raster, float x, std::vector<float> const& marks, std::string const& what)
{
    auto const rows = inkedRows(raster, x);
    float const pixel = 1.0f / raster.scale();
    for (float mark : marks)
        EXPECT_LE(distanceToNearest(mark, rows), 0.5f + pixel) << what << ": no line at y " << mark;
    for (float row : rows)
        EXPECT_LE(distanceToNearest(row, marks), 0.5f + pixel) << what << ": stray ink at y " << row;
}

bool inked(ElementRaster const& raster, float x, float y)
{
    return raster.alphaAt(x, y) > 0;
}

/** Draws the layer once (first draw: the animation's start flags are taken). */
void renderOnce(QVLSketch& element, ElementRaster& raster)
{
    raster.canvas()->save();
    raster.canvas()->scale(raster.scale(), raster.scale());
    element.render(raster.canvas(), false);
    raster.canvas()->restore();
}

/** One host frame: advance, then render what is dirty. */
void frame(QVLFreqRespBackground& grid, ElementRaster& raster)
{
    grid.advance(1.0f / 60.0f);
    renderOnce(grid, raster);
}

} // namespace

TEST(FreqRespBackgroundTest, ElementWithoutDefinitionIsRefused)
{
    try
    {
        QVLFreqRespBackground grid(-1, kProductRange);
        FAIL() << "constructed";
    }
    catch (std::out_of_range const& e)
    {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

// Labels at round(x) of each frequency on the log axis, centred by their
// advance width; decade lines with a gap around the middle.
TEST(FreqRespBackgroundTest, FrequencyLabelsAndDecadeLinesOnTheProductRange)
{
    for (float scale : kWindowScales)
    {
        QVLFreqRespBackground grid(kFilterDisplay, kProductRange);
        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(grid);
        raster.save("freqresp_grid_frequencies");

        auto const expected = expectedLabels(kFrequencyLabels, scale, kLabelGrey);
        expectSameRegion(raster, expected, 0.0f, 0.0f, kWidth, 13.5f, "label strip");

        for (float x : {95.0f, 175.0f, 255.0f})
        {
            SCOPED_TRACE("decade line at " + std::to_string(x) + ", scale " + std::to_string(scale));
            bool const onLine = inked(raster, x - 0.5f, 20.0f) || inked(raster, x + 0.5f, 20.0f);
            EXPECT_TRUE(onLine);
            EXPECT_TRUE(inked(raster, x - 0.5f, 250.0f) || inked(raster, x + 0.5f, 250.0f));
            EXPECT_FALSE(inked(raster, x - 0.5f, 128.0f) || inked(raster, x + 0.5f, 128.0f));
            EXPECT_FALSE(inked(raster, x - 0.5f, 13.2f) || inked(raster, x + 0.5f, 13.2f));
            // The gap is 4 points around the middle: 126 to 130.
            EXPECT_TRUE(inked(raster, x - 0.5f, 124.5f) || inked(raster, x + 0.5f, 124.5f));
            EXPECT_TRUE(inked(raster, x - 0.5f, 131.5f) || inked(raster, x + 0.5f, 131.5f));
            EXPECT_FALSE(inked(raster, x - 2.5f, 20.0f) || inked(raster, x + 2.5f, 20.0f));
        }
        // Minor frequencies have labels only.
        for (float x : {39.0f, 71.0f, 127.0f, 151.0f, 199.0f, 223.0f, 279.0f})
            EXPECT_TRUE(inkedRows(raster, x).empty() || inkedRows(raster, x).back() < 13.5f) << x;
        // Without a level range there is no scale: nothing at the edges below the labels.
        EXPECT_TRUE(inkedRows(raster, 0.5f).empty());
        EXPECT_TRUE(inkedRows(raster, kWidth - 0.5f).empty());
    }
}

// On 20 Hz to 20 kHz the end labels sit on the edges, half outside; a range
// that leaves out a frequency leaves out its line and label.
TEST(FreqRespBackgroundTest, FrequenciesOutsideTheRangeAreSkipped)
{
    for (float scale : kWindowScales)
    {
        QVLFreqRespBackground full(kFilterDisplay, {20.0f, 20000.0f});
        ElementRaster raster(kWidth, kHeight, scale);
        raster.draw(full);
        raster.save("freqresp_grid_20_to_20k");
        std::vector<Label> const ends{{"20", 0, 0.5f, 12.5f, 10}, {"20K", kWidth, 0.5f, 12.5f, 10}};
        auto const expected = expectedLabels(ends, scale, kLabelGrey);
        expectSameRegion(raster, expected, 0.0f, 0.0f, 12.0f, 13.5f, "20 on the left edge");
        expectSameRegion(raster, expected, kWidth - 12.0f, 0.0f, kWidth, 13.5f, "20K on the right edge");

        // From 200 Hz to 5 kHz only 250, 500, 1K, 2K and 4K remain; 1K is the only decade line.
        QVLFreqRespBackground narrow(kFilterDisplay, {200.0f, 5000.0f});
        ElementRaster narrowRaster(kWidth, kHeight, scale);
        narrowRaster.draw(narrow);
        auto const at = [](float f) {
            return std::round((std::log(f) - std::log(200.0f)) * kWidth / (std::log(5000.0f) - std::log(200.0f)));
        };
        std::vector<Label> const inside{{"250", at(250), 0.5f, 12.5f, 10}, {"500", at(500), 0.5f, 12.5f, 10},
                                        {"1K", at(1000), 1, 13, 12},       {"2K", at(2000), 0.5f, 12.5f, 10},
                                        {"4K", at(4000), 0.5f, 12.5f, 10}};
        expectSameRegion(narrowRaster, expectedLabels(inside, scale, kLabelGrey), 0.0f, 0.0f, kWidth, 13.5f,
                         "labels inside 200 Hz to 5 kHz");
        int lineColumns = 0;
        for (int x = 0; x < narrowRaster.width(); ++x)
            lineColumns += narrowRaster.pixel(x, static_cast<int>(40 * scale))[3] > 0 ? 1 : 0;
        EXPECT_EQ(lineColumns, static_cast<int>(scale));
        EXPECT_TRUE(inked(narrowRaster, at(1000) - 0.5f, 40.0f) || inked(narrowRaster, at(1000) + 0.5f, 40.0f));
    }
}

// The level scale for the product's ranges and the step boundaries: the
// rows at which ticks and dashed lines lie, the tick lengths on both sides
// and the labels on the right.
TEST(FreqRespBackgroundTest, LevelScaleMarksTicksAndLabels)
{
    struct Case
    {
        float range;
        /** Levels (both signs) with 5-point ticks on both sides. */
        std::vector<float> shortTicks;
        /** Levels with 12-point ticks on the left and a label on the right. */
        std::vector<std::pair<float, char const*>> labels;
        /** Levels with a dashed line across. */
        std::vector<float> dashed;
    };
    std::vector<Case> const cases{
        {33.0f, {6, -6, 18, -18, 30, -30}, {{12, "+12"}, {-12, "-12"}, {24, "+24"}, {-24, "-24"}}, {0}},
        {16.5f, {3, -3, 9, -9, 15, -15}, {{6, "+6"}, {-6, "-6"}, {12, "+12"}, {-12, "-12"}}, {0}},
        {8.25f, {1.5f, -1.5f, 4.5f, -4.5f, 7.5f, -7.5f}, {{3, "+3"}, {-3, "-3"}, {6, "+6"}, {-6, "-6"}}, {0}},
        {24.0f, {6, -6, 18, -18}, {{12, "+12"}, {-12, "-12"}}, {0, 24}},
        // Step boundaries: 6 from 20 up, 3 from 15 up, 1.5 below.
        {20.0f, {6, -6, 18, -18}, {{12, "+12"}, {-12, "-12"}}, {0}},
        {19.9f,
         {3, -3, 9, -9, 15, -15},
         {{6, "+6"}, {-6, "-6"}, {12, "+12"}, {-12, "-12"}, {18, "+18"}, {-18, "-18"}},
         {0}},
        {15.0f, {3, -3, 9, -9}, {{6, "+6"}, {-6, "-6"}, {12, "+12"}, {-12, "-12"}}, {0, 15}},
        {14.9f,
         {1.5f, -1.5f, 4.5f, -4.5f, 7.5f, -7.5f, 10.5f, -10.5f, 13.5f, -13.5f},
         {{3, "+3"}, {-3, "-3"}, {6, "+6"}, {-6, "-6"}, {9, "+9"}, {-9, "-9"}, {12, "+12"}, {-12, "-12"}},
         {0}},
        {0.0f, {}, {}, {}},
    };
    for (auto const& c : cases)
        for (float scale : kWindowScales)
        {
            std::string const name = "range " + std::to_string(c.range) + " at scale " + std::to_string(scale);
            SCOPED_TRACE(name);
            QVLFreqRespBackground grid(kFilterDisplay, kProductRange);
            grid.setLevelRange(c.range);
            ElementRaster raster(kWidth, kHeight, scale);
            raster.draw(grid);
            raster.save("freqresp_grid_scale_" + std::to_string(static_cast<int>(c.range * 100)));

            float const r = c.range;
            auto const rowOf = [r](float level) { return std::round(kHeight - kHeight * (r + level) / (2.0f * r)); };
            // Ticks are hairlines centred half a point above their row; dashed lines on it.
            auto const tickY = [&](float level) { return rowOf(level) - 0.5f; };

            std::vector<float> leftMarks;
            for (float level : c.shortTicks)
            {
                leftMarks.push_back(tickY(level));
                EXPECT_TRUE(inked(raster, 4.5f, tickY(level))) << level;
                EXPECT_FALSE(inked(raster, 5.5f, tickY(level))) << level;
                EXPECT_TRUE(inked(raster, kWidth - 4.5f, tickY(level))) << level;
                EXPECT_FALSE(inked(raster, kWidth - 5.5f, tickY(level))) << level;
            }
            std::vector<Label> labels;
            for (auto const& [level, text] : c.labels)
            {
                leftMarks.push_back(tickY(level));
                EXPECT_TRUE(inked(raster, 11.5f, tickY(level))) << level;
                EXPECT_FALSE(inked(raster, 12.5f, tickY(level))) << level;
                float const y = tickY(level);
                labels.push_back({text, kWidth - 9.0f, y - 6.0f, y + 6.0f, 12.0f});
            }
            for (float level : c.dashed)
            {
                // A line centred on the top edge covers the row above the
                // image at scale 1 (the canvas fills a non-anti-aliased
                // pixel whose centre lies on the line's upper edge); it is
                // looked for where it shows, at scale 2.
                if (rowOf(level) == 0.0f && scale == 1.0f)
                    continue;
                leftMarks.push_back(rowOf(level));
                // Dashes of 3 with gaps of 3 from the left edge.
                float const y = std::max(rowOf(level), 0.25f);
                bool const dash = inked(raster, 1.5f, y) || inked(raster, 1.5f, y - 0.5f);
                bool const gap = inked(raster, 4.5f, y) || inked(raster, 4.5f, y - 0.5f);
                EXPECT_TRUE(dash) << level;
                EXPECT_FALSE(gap) << level;
            }
            expectHairlinesAt(raster, 0.5f, leftMarks, "left edge");

            // The frequency labels too: a label near the top edge may come close to "20K".
            auto withFrequencies = kFrequencyLabels;
            withFrequencies.insert(withFrequencies.end(), labels.begin(), labels.end());
            auto const expected = expectedLabels(withFrequencies, scale, kLabelGrey);
            // Up to the right edge: a right-hand tick beside a label would show here too.
            for (auto const& label : labels)
                expectSameRegion(raster, expected, kWidth - 30.0f, label.top - 2.0f, kWidth, label.bottom + 2.0f,
                                 label.text);
            // No label beside a short tick.
            for (float level : c.shortTicks)
                for (float x = kWidth - 24.0f; x < kWidth - 6.0f; x += 0.5f)
                    for (float dy : {-4.0f, 0.0f, 4.0f})
                        ASSERT_FALSE(inked(raster, x, tickY(level) + dy)) << level << " at " << x;
        }
}

// The highlight eases towards its target by e^(-1/6) per drawn frame, lands
// exactly on it and stops marking the layer; a toggle during a run eases
// on from where the amount is, and one before the first draw applies at once.
TEST(FreqRespBackgroundTest, HighlightEasesPerDrawnFrame)
{
    float const factor = std::exp(-1.0f / 6.0f);
    ElementRaster raster(kWidth, kHeight, 1.0f);

    QVLFreqRespBackground early(kFilterDisplay, kProductRange);
    early.setLevelRange(33.0f);
    early.setHighlighted(true);
    renderOnce(early, raster);
    EXPECT_EQ(early.mHighlightAmount, 1.0f);
    EXPECT_FALSE(early.mHighlightAnimation.running);
    early.advance(1.0f / 60.0f);
    EXPECT_EQ(early.mLayers[0].mState, State::clean);

    QVLFreqRespBackground grid(kFilterDisplay, kProductRange);
    grid.setLevelRange(33.0f);
    renderOnce(grid, raster);
    grid.setHighlighted(true);
    std::vector<float> amounts;
    while (amounts.size() < 40 && (grid.mHighlightAnimation.running || grid.mHighlightAmount != 1.0f))
    {
        frame(grid, raster);
        amounts.push_back(grid.mHighlightAmount);
    }
    // Thirty eased frames (float steps may add one), then one on the target itself.
    ASSERT_GE(amounts.size(), 31u);
    ASSERT_LE(amounts.size(), 32u);
    for (std::size_t k = 0; k + 1 < amounts.size(); ++k)
        EXPECT_NEAR(amounts[k], 1.0f - std::pow(factor, static_cast<float>(k + 1)), 1e-5f) << k;
    EXPECT_NEAR(amounts[29], 1.0f - std::exp(-5.0f), 1e-5f);
    EXPECT_EQ(amounts.back(), 1.0f);
    EXPECT_FALSE(grid.mHighlightAnimation.running);
    // Once the run is over the layer is left alone.
    grid.advance(1.0f / 60.0f);
    EXPECT_EQ(grid.mLayers[0].mState, State::clean);

    // Off after ten frames, back on after five more: each toggle eases on
    // from the amount reached, and each restarts the run.
    grid.setHighlighted(false);
    float amount = 1.0f;
    for (int i = 0; i < 10; ++i)
    {
        frame(grid, raster);
        amount *= factor;
        ASSERT_NEAR(grid.mHighlightAmount, amount, 1e-5f) << i;
    }
    grid.setHighlighted(true);
    for (int i = 0; i < 5; ++i)
    {
        frame(grid, raster);
        amount = 1.0f + factor * (amount - 1.0f);
        ASSERT_NEAR(grid.mHighlightAmount, amount, 1e-5f) << i;
    }
    int frames = 5;
    while ((grid.mHighlightAnimation.running || grid.mHighlightAmount != 1.0f) && frames < 40)
    {
        frame(grid, raster);
        ++frames;
    }
    EXPECT_GE(frames, 31);
    EXPECT_LE(frames, 32);
    EXPECT_EQ(grid.mHighlightAmount, 1.0f);
}

// The scheme's greys, and at full highlight the right-hand ticks in the
// accent: the definition's colour with white over it.
TEST(FreqRespBackgroundTest, SchemeColoursAndHighlightAccent)
{
    struct Case
    {
        int element;
        bool dark;
        bool highlighted;
        std::array<int, 3> rightTick;
        std::array<int, 3> leftTick;
        std::array<int, 3> decadeLine;
    };
    Case const cases[] = {
        {kFilterDisplay, false, true, {190, 101, 139}, {199, 199, 199}, {230, 230, 230}},
        {kFilterDisplay, true, true, {182, 81, 124}, {56, 56, 56}, {51, 51, 51}},
        {kEmphasisDisplay, false, true, {128, 138, 223}, {199, 199, 199}, {230, 230, 230}},
        {kEmphasisDisplay, false, false, {199, 199, 199}, {199, 199, 199}, {230, 230, 230}},
        {kFilterDisplay, true, false, {56, 56, 56}, {56, 56, 56}, {51, 51, 51}},
    };
    for (auto const& c : cases)
        for (float scale : kWindowScales)
        {
            SCOPED_TRACE("element " + std::to_string(c.element) + (c.dark ? " dark" : " normal")
                         + (c.highlighted ? " highlighted" : "") + " at scale " + std::to_string(scale));
            QVLFreqRespBackground grid(c.element, kProductRange);
            grid.setLevelRange(33.0f);
            grid.mDarkScheme = c.dark;
            // Before the first draw: no easing.
            grid.setHighlighted(c.highlighted);
            ElementRaster raster(kWidth, kHeight, scale, c.dark ? kDarkBackground : kLightBackground);
            raster.draw(grid);
            raster.save("freqresp_grid_accent_" + std::to_string(c.element) + (c.dark ? "_dark" : "")
                        + (c.highlighted ? "_on" : "_off"));
            // The 5-point ticks at +6 (y 104.5), the decade line at 1 kHz:
            // opaque lines without anti-aliasing keep their colour to the level.
            auto const expectRgb = [](std::array<int, 4> pixel, std::array<int, 3> rgb, char const* what) {
                for (std::size_t i = 0; i < 3; ++i)
                    EXPECT_NEAR(pixel[i], rgb[i], 1) << what << " channel " << i;
            };
            expectRgb(raster.at(kWidth - 2.5f, 104.5f), c.rightTick, "right tick");
            expectRgb(raster.at(2.5f, 104.5f), c.leftTick, "left tick");
            // The hairline falls on one of the two pixels beside x = 175.
            auto const background = raster.at(170.0f, 60.0f);
            auto const line = raster.at(174.5f, 60.0f) != background ? raster.at(174.5f, 60.0f) : raster.at(175.5f, 60.0f);
            expectRgb(line, c.decadeLine, "decade line");
        }
}

// Every character of every label the grid draws has a glyph in the numbers font.
TEST(FreqRespBackgroundTest, EveryLabelHasItsGlyphsInTheNumbersFont)
{
    std::vector<std::string> texts;
    for (auto const& label : kFrequencyLabels)
        texts.emplace_back(label.text);
    for (char const* level : {"3", "6", "9", "12", "18", "24", "30"})
        for (char const* sign : {"+", "-"})
            texts.push_back(std::string(sign) + level);
    for (float size : {10.0f, 12.0f})
    {
        juce::WMKTextStyle const style(kNumbersFont, kLabelGrey, 1, 0xff111111, 0, size);
        auto const face = style.font.instance();
        ASSERT_NE(face, nullptr);
        for (auto const& text : texts)
            for (char c : text)
                EXPECT_NE(face->glyphFor(static_cast<unsigned char>(c)), 0u) << "'" << c << "' of " << text;
    }
}

// Not a check of its own: the grid with a curve in front, in both schemes, to be looked at.
TEST(FreqRespBackgroundTest, GridWithCurveInFrontPicture)
{
    for (bool dark : {false, true})
        for (float scale : kWindowScales)
        {
            QVLFreqRespBackground grid(kFilterDisplay, kProductRange);
            grid.setLevelRange(16.5f);
            grid.mDarkScheme = dark;
            QVLFreqResp curve(kFilterDisplay, kProductRange, 1.0f);
            curve.mDarkScheme = dark;
            curve.mShowLevelLines = true;
            curve.setValueRange({-16.5f, 16.5f});
            std::vector<float> values(curve.mNumPoints);
            for (std::uint32_t i = 0; i < curve.mNumPoints; ++i)
            {
                float const octaves = std::log2(curve.mFrequencies[i] / 800.0f);
                values[i] = 9.0f * std::exp(-octaves * octaves * 1.5f) - 12.0f / (1.0f + std::exp(-2.0f * (octaves - 4.0f)));
            }
            curve.setCurve(values.data());
            ElementRaster raster(kWidth, kHeight, scale, dark ? kDarkBackground : kLightBackground);
            raster.draw(grid);
            raster.draw(curve);
            raster.save(std::string("freqresp_grid_with_curve_") + (dark ? "dark" : "light"));
            // The curve covers the grid where they cross: the 0 line at the left edge.
            auto const pixel = raster.at(1.5f, 128.0f);
            EXPECT_NEAR(pixel[0], 172, 3);
            EXPECT_NEAR(pixel[1], 57, 3);
        }
}

} // namespace freq_resp_background_test
