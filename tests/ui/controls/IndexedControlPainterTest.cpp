// The indexed control's painter drawn into transparent rasters at 1x and 2x
// over a description without artwork (or one made here): each row of the box
// table lit and unlit, the product's stage switch, the selector arrows'
// hover fade, and a drawn choice label centred in the box. Pictures go under
// the build folder's test-images.

#include "tests/ui/controls/ControlRasterProbes.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKIndexedControl.h"
#include "ui/controls/WMKIndexedControlPainter.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace indexed_control_painter_test {

namespace
{

using Json = nlohmann::json;
using text_style_test_support::Raster;
using text_style_test_support::savePng;
using IndexedPainter = juce::WMKIndexedControl::ControlPainter;

constexpr std::uint32_t c = 0xc32266;
// These three are positions in parameterDefinitions, and as text they are also the parameter keys
// in a drawing document.
constexpr std::uint32_t tubeOnOff = 16;
constexpr std::uint32_t tubeMode = 3;
constexpr std::uint32_t tapeMode = 8;

using control_raster_probes::argb;
using control_raster_probes::near;

/** The largest alpha inside [x0, x1] x [y0, y1]. */
int maxAlpha(Raster const& raster, int x0, int y0, int x1, int y1)
{
    // Both ends of each range are included. Starting from 0 means a fully transparent area, or a
    // range whose end lies before its start, gives 0.
    int a = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            a = std::max(a, raster.alpha(x, y));
    return a;
}

std::shared_ptr<juce::WMDrawingJSON> descriptionOf(Json document)
{
    // Makes a description of its own instead of changing the shared one, so no artwork leaks from
    // one test into the next.
    auto description = std::make_shared<juce::WMDrawingJSON>();
    description->json.store(std::make_shared<Json const>(std::move(document)));
    return description;
}

class IndexedControlPainterTest : public testing::Test
{
protected:
    void SetUp() override { text_style_test_support::installFonts(); }

    /** A painter of record at plain value, over description (none: an empty document), its runs ended. */
    std::shared_ptr<IndexedPainter> makePainter(WMKParameterDefinition const& record, float plain,
                                                std::shared_ptr<juce::WMDrawingJSON> description = nullptr)
    {
        auto const index = static_cast<std::uint32_t>(record.index);
        // The record goes in by address, so each test keeps its record alive for as long as it
        // paints.
        auto painter = std::make_shared<IndexedPainter>(owner, &record, parameterToNormalised(index, plain));
        // Replaces whatever description the painter started with. An empty document holds no
        // artwork, so the outcome does not depend on the product's drawings.
        painter->mDrawingFile = description != nullptr ? description : descriptionOf(Json::object());
        painter->mActiveRect = {record.trackOrigin.x, record.trackOrigin.y, record.trackSize.width,
                                record.trackSize.height};
        // Set last, once the description and the rectangle are in place, so the next paint
        // rebuilds from both.
        painter->mNeedsRebuild = true;
        for (auto& run : painter->animations)
            run.advance();
        return painter;
    }

    static Raster paint(IndexedPainter& painter, int scale) { return control_raster_probes::paintScaled(painter, scale); }

    // Has to stay the first member: members are destroyed in reverse order, so the owner component
    // and the look and feel are gone before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> shared = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKComponent owner;
};

} // namespace

TEST_F(IndexedControlPainterTest, EachBoxStyleDrawsItsRowLitAndUnlit)
{
    // Over "Tube On/Off"'s box (3, 3, 30, 19), radius 3, without its labels so only the box draws.
    constexpr std::uint32_t none = 0;
    struct Case
    {
        std::int32_t style;
        ControlKind kind;
        std::int32_t valueMode;
        float value;
        std::uint32_t inside; ///< at the box's middle
        int edgeAlpha;        ///< the most alpha on the left edge at 2x (a fill over a stroke adds up); 0 for none
    };
    auto const choice = ControlKind::choice;
    auto const power = ControlKind::powerSwitch;
    // Where a translucent fill lies over a translucent stroke the alphas combine. Style 1,
    // momentary and on: 0x4d is 77 and 0x80 is 128, so the edge has 128 + 77 * (1 - 128 / 255),
    // about 166. Style 11 has a stroke of 0x40, which is 64, so its edge has 64 + 77 * (1 - 64 /
    // 255), about 122.
    Case const cases[] = {
        {1, power, 0, 1.0f, 0xff000000 | c, 255},  {1, power, 0, 0.0f, none, 0x26},
        {1, choice, 0, 1.0f, none, 0x80},          {1, power, 1, 1.0f, 0x4d000000 | c, 166},
        {1, power, 1, 0.0f, none, 0x80},           {2, power, 0, 1.0f, 0xff000000 | c, 255},
        {2, power, 0, 0.0f, none, 0x80},           {2, choice, 0, 0.0f, 0xff000000 | c, 255},
        {3, choice, 0, 1.0f, 0xff000000 | c, 255}, {4, power, 0, 1.0f, 0xff000000 | c, 255},
        {4, power, 0, 0.0f, none, 0},              {4, choice, 0, 1.0f, none, 0},
        {8, power, 0, 1.0f, 0xff8b1848, 255},      {8, power, 0, 0.0f, 0xff000000 | c, 255},
        {8, choice, 0, 1.0f, none, 0},             {11, power, 1, 1.0f, 0x4d000000 | c, 122},
        {11, power, 1, 0.0f, none, 0x40},          {11, power, 0, 1.0f, none, 0},
        {0, power, 0, 1.0f, none, 0},              {5, power, 0, 1.0f, none, 0},
    };
    for (auto const& k : cases)
    {
        // A copy, so the changes below never reach the global table that other tests read.
        WMKParameterDefinition record = parameterDefinitions[tubeOnOff];
        record.style = k.style;
        record.controlKind = k.kind;
        record.valueMode = k.valueMode;
        record.shortLabels.clear();
        auto const painter = makePainter(record, k.value);
        // The same painter is drawn at both scales, so the second pass also shows that it follows
        // a change of scale.
        for (int const scale : {1, 2})
        {
            SCOPED_TRACE(::testing::Message() << "style " << k.style << ", kind " << static_cast<int>(k.kind)
                                              << ", momentary " << k.valueMode << ", value " << k.value << ", "
                                              << scale << "x");
            Raster const raster = paint(*painter, scale);
            // The box runs from x = 3 to 33 and from y = 3 to 22, so (18, 12) is its middle, far
            // from the stroke and the rounded corners.
            EXPECT_TRUE(near(argb(raster, 18 * scale, 12 * scale), k.inside));
            // The 1-pixel edge at x = 3 covers two half pixels at 1x and two whole ones at 2x.
            int const edge = maxAlpha(raster, 2 * scale, 10 * scale, 4 * scale - 1, 14 * scale);
            // Only an upper limit holds at both scales, because at 1x the stroke's coverage is
            // split over two columns and its alpha is lower. A style that draws an edge must
            // therefore show some alpha, and one that draws none exactly 0.
            if (k.edgeAlpha == 0)
                EXPECT_EQ(edge, 0);
            else
                EXPECT_GT(edge, 0);
            // The 3 extra steps leave room for rounding when alphas are blended.
            EXPECT_LE(edge, k.edgeAlpha + 3);
            if (scale == 2)
                savePng(raster, "indexed-box-style-" + std::to_string(k.style) + "-kind-"
                                    + std::to_string(static_cast<int>(k.kind)) + "-momentary-"
                                    + std::to_string(k.valueMode) + "-value-" + std::to_string(static_cast<int>(k.value)));
        }
    }
}

TEST_F(IndexedControlPainterTest, TheOutlinedStyleWithShadowBlursAFaintDarkEdgeOutsideTheBox)
{
    WMKParameterDefinition record = parameterDefinitions[tubeOnOff];
    record.style = 3;
    record.controlKind = ControlKind::choice;
    record.shortLabels.clear();
    // Value 0 of a choice; the labels were cleared above so that no text can add alpha near the
    // edge.
    auto const painter = makePainter(record, 0.0f);
    Raster const raster = paint(*painter, 2);
    // Two pixels outside the left edge: only the blurred dark stroke reaches.
    int const shadow = raster.alpha(3, 24);
    EXPECT_GT(shadow, 0);
    // 0x2b is 43 of 255, so the shadow has to stay faint even this close to the box.
    EXPECT_LE(shadow, 0x2b);
    EXPECT_LT(raster.at(3, 24).r, raster.at(3, 24).a) << "black, not the control colour";
}

TEST_F(IndexedControlPainterTest, TheProductsStageSwitchIsFilledOnlyWhenOn)
{
    auto const& record = parameterDefinitions[tubeOnOff];
    for (int const scale : {1, 2})
    {
        auto const on = makePainter(record, 1.0f);
        Raster const lit = paint(*on, scale);
        // (5, 12) lies 2 pixels inside the left edge at x = 3: past the 1-pixel stroke, so only a
        // fill can colour it. The label stays off this point, as the alpha of 0 in the unlit
        // picture shows.
        EXPECT_TRUE(near(argb(lit, 5 * scale, 12 * scale), 0xff000000 | c)) << scale << "x";
        auto const off = makePainter(record, 0.0f);
        Raster const unlit = paint(*off, scale);
        EXPECT_EQ(unlit.alpha(5 * scale, 12 * scale), 0) << scale << "x";
        if (scale == 2)
        {
            savePng(lit, "indexed-tube-on-off-on");
            savePng(unlit, "indexed-tube-on-off-off");
        }
    }
}

TEST_F(IndexedControlPainterTest, HoveringThePreviousArrowFadesItInAndGrowsItOver250Ms)
{
    // Two selectors at two scales, since the arrow has to behave alike for different records.
    for (auto const& [index, scale] : {std::pair{tapeMode, 1}, std::pair{tapeMode, 2}, std::pair{tubeMode, 1},
                                      std::pair{tubeMode, 2}})
    {
        SCOPED_TRACE(::testing::Message() << parameterDefinitions[index].name << ", " << scale << "x");
        auto const painter = makePainter(parameterDefinitions[index], 0.0f);
        Raster const rest = paint(*painter, scale);
        // The range covers the previous arrow at the box's left end and stops well before the
        // label in the middle.
        int const restAlpha = maxAlpha(rest, 5 * scale, 5 * scale, 15 * scale, 25 * scale);
        EXPECT_GT(restAlpha, 0) << "the arrow draws at rest";
        // At rest the arrow has about a quarter of full alpha, 64 of 255, again with 3 steps for
        // rounding.
        EXPECT_LE(restAlpha, 64 + 3);

        // Zone 1 is the previous arrow and zone 2 the next one; they are also the positions read
        // from mZoneHover below.
        painter->mHoverZone = 1;
        // No mouse event reaches a painter without its control, so the test starts the fade by
        // hand. skipNextStart has to be cleared before start() is called.
        auto& fade = painter->animations[juce::WMKIndexedControl::zoneHoverAnimation];
        fade.skipNextStart = false;
        fade.start();
        fade.restartPending = false;
        Raster first = paint(*painter, scale);
        EXPECT_LT(maxAlpha(first, 5 * scale, 5 * scale, 15 * scale, 25 * scale), 250) << "the fade takes time";
        // Painting is what moves the fade on, so the number of paints matters: one above, fourteen
        // here and one below make sixteen. At 60 frames a second 250 ms are 15 frames, so the last
        // paint shows the finished fade.
        for (int frame = 1; frame < 15; ++frame)
            first = paint(*painter, scale);
        Raster const hovered = paint(*painter, scale);
        EXPECT_GE(maxAlpha(hovered, 5 * scale, 5 * scale, 15 * scale, 25 * scale), 250);
        EXPECT_EQ(painter->mZoneHover[1], 1.0f);
        EXPECT_EQ(painter->mZoneHover[2], 0.0f) << "the next arrow stays at rest";
        if (index == tapeMode && scale == 2)
        {
            savePng(rest, "indexed-tape-mode-rest");
            savePng(hovered, "indexed-tape-mode-previous-hovered");
        }
    }
}

TEST_F(IndexedControlPainterTest, ADrawnChoiceLabelIsCentredInTheBoxWithEnglishAsFallback)
{
    auto const square = [](std::uint32_t colour) {
        // Default and dark carry the same colour, so the expected pixel does not depend on which
        // of the two is picked.
        return Json::array({Json{{"default", {{"fill", {"f", colour}}}},
                                 {"dark", {{"fill", {"f", colour}}}},
                                 {"sk_pts", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
                                 {"sk_verbs", {0, 1, 1, 1, 5}},
                                 {"bounds", {0, 0, 10, 10}}}});
    };
    Json document;
    // The keys are the parameter's index, 3 for Tube Mode, then the choice, 2 to match the value
    // the painters get below, then the language.
    document["param-string-translations"]["3"]["2"]["en"] = square(0xff00ff00);
    document["param-string-translations"]["3"]["2"]["fr"] = square(0xff0000ff);
    auto const& record = parameterDefinitions[tubeMode];
    struct Case
    {
        std::int32_t language;
        std::uint32_t colour;
    };
    // Language 0 finds the English list and 4 the French one. Language 1 has no list in this
    // document and has to show the English green.
    for (auto const k : {Case{0, 0xff00ff00}, Case{4, 0xff0000ff}, Case{1, 0xff00ff00}})
    {
        auto const painter = makePainter(record, 2.0f, descriptionOf(document));
        {
            // The inner block ends the life of the write handle before the paint, so the painter
            // reads the new language and not a half-finished change.
            auto const staged = painter->mDataMover.write();
            staged.value->language = k.language;
        }
        // The box's middle is 3 + 107 / 2 = 56.5 across and 3 + 24 / 2 = 15 down; taking off half
        // of the label's 10 gives its corner (51.5, 10). It therefore ends at x = 61.5, which
        // leaves the columns at 50 and 63 empty.
        Raster const raster = paint(*painter, 2);
        // The 10 x 10 label lands at (51.5, 10) in the box (3, 3, 107, 24).
        EXPECT_TRUE(near(argb(raster, 2 * 56, 2 * 15), k.colour)) << "language " << k.language;
        EXPECT_EQ(raster.alpha(2 * 50, 2 * 15), 0);
        EXPECT_EQ(raster.alpha(2 * 63, 2 * 15), 0);
        if (k.language == 0)
            savePng(raster, "indexed-tube-mode-drawn-label");
    }
}

TEST_F(IndexedControlPainterTest, WithoutADrawingTheShortLabelIsWrittenInTheControlColour)
{
    // Without a third argument the painter gets an empty document, so no drawn label is found and
    // the text has to serve.
    auto const painter = makePainter(parameterDefinitions[tubeMode], 2.0f);
    Raster const raster = paint(*painter, 2);
    savePng(raster, "indexed-tube-mode-text-label");
    int inked = 0;
    // Only the middle of the box is searched, from x = 30 to 85, so the arrows at both ends cannot
    // count as text.
    for (int y = 2 * 8; y < 2 * 22; ++y)
        for (int x = 2 * 30; x < 2 * 85; ++x)
            inked += raster.alpha(x, y) > 0 ? 1 : 0;
    // The limit of 20 pixels keeps a few stray edge pixels from passing as a label.
    EXPECT_GT(inked, 20) << "the label's text";
}

} // namespace indexed_control_painter_test
