// The product's drawn texts on its boxed controls, painted by the real
// indexed painter over the embedded drawing description at 2x: every drawn
// choice label lies inside its box (and clear of a mode menu's arrows) for
// every choice the control shows, and the power switch's "On" and "Off"
// keep clear of the power symbol of our artwork, in both themes.

#include "tests/ui/controls/ControlRasterProbes.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKDrawingLookup.h"
#include "ui/controls/WMKIndexedControl.h"
#include "ui/controls/WMKIndexedControlPainter.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace control_label_fit_test {

namespace
{

using Json = nlohmann::json;
using text_style_test_support::InkBox;
using text_style_test_support::Raster;
using text_style_test_support::savePng;
using IndexedPainter = juce::WMKIndexedControl::ControlPainter;

// Index of the power switch in parameterDefinitions. The artwork lookup further down names the
// same parameter by the string key "0", so the two must change together.
constexpr std::uint32_t kPower = 0;
// Raster pixels per unit of the control records. Ink is measured in pixels, so each record
// coordinate is multiplied by this before it is compared.
constexpr int kScale = 2;

std::shared_ptr<juce::WMDrawingJSON> descriptionOf(Json document)
{
    // The document moves into an immutable shared object that is stored whole, so a reader's
    // snapshot stays as it was when another document is stored later.
    auto description = std::make_shared<juce::WMDrawingJSON>();
    description->json.store(std::make_shared<Json const>(std::move(document)));
    return description;
}

/** The embedded description without its per-parameter backgrounds: only what the control writes is drawn. */
std::shared_ptr<juce::WMDrawingJSON> labelsOnly()
{
    // Dereferencing the snapshot makes a deep copy, so emptying the backgrounds leaves the shared
    // description untouched for the other tests.
    Json document = *juce::WMDrawingJSON::getShared()->snapshot();
    document["param-bgs"] = Json::object();
    return descriptionOf(std::move(document));
}

bool overlaps(InkBox const& a, float left, float top, float right, float bottom)
{
    // Without ink there is nothing to overlap and the answer is false. The comparisons are strict,
    // so boxes that merely touch do not overlap: ink ending at 20 is clear of a rectangle starting
    // at 20.
    return a.any && static_cast<float>(a.left) < right && left < static_cast<float>(a.right)
           && static_cast<float>(a.top) < bottom && top < static_cast<float>(a.bottom);
}

class ControlLabelFitTest : public testing::Test
{
protected:
    void SetUp() override { text_style_test_support::installFonts(); }

    /** A painter of record at a plain value over a description in a theme, its runs ended. */
    std::shared_ptr<IndexedPainter> makePainter(WMKParameterDefinition const& record, float plain,
                                                std::shared_ptr<juce::WMDrawingJSON> description, int theme)
    {
        // Callers give the value in the parameter's own units, and the index selects the
        // conversion to the normalised value that the constructor takes. The painter gets the
        // record's address, so the callers keep the record alive for as long as they paint.
        auto const index = static_cast<std::uint32_t>(record.index);
        auto painter = std::make_shared<IndexedPainter>(owner, &record, parameterToNormalised(index, plain));
        painter->mDrawingFile = std::move(description);
        painter->mActiveRect = {record.trackOrigin.x, record.trackOrigin.y, record.trackSize.width,
                                record.trackSize.height};
        {
            // The write handle lives in its own block, so the staged values are handed over before
            // the painter is used further.
            auto const staged = painter->mDataMover.write();
            staged.value->language = 0;
            staged.value->theme = theme;
        }
        // The description and the active rectangle were set after construction, so what the
        // painter has built must be built anew from them.
        painter->mNeedsRebuild = true;
        // With the runs ended, the single paint that follows shows the settled state and not one
        // frame of a fade.
        for (auto& run : painter->animations)
            run.advance();
        return painter;
    }

    static Raster paint(IndexedPainter& painter) { return control_raster_probes::paintScaled(painter, kScale); }

    // Declared first, so JUCE is initialised before the look-and-feel and the component are
    // constructed and is shut down after both are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> shared = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKComponent owner;
};

} // namespace

TEST_F(ControlLabelFitTest, EveryDrawnChoiceLabelLiesInsideItsBox)
{
    auto const description = labelsOnly();
    // Held to the end of the test because translations below is a reference into this document.
    auto const document = description->snapshot();
    auto const& translations = juce::drawingMember(*document, "param-string-translations");
    ASSERT_TRUE(translations.is_object());
    int painted = 0;
    for (auto const& parameter : translations.items())
    {
        // A copy, because the style, and for menus also the kind, are changed below. The keys of
        // the translation table are parameter indices written in decimal.
        WMKParameterDefinition record = parameterDefinitions[static_cast<std::size_t>(std::stoi(parameter.key()))];
        auto const kind = static_cast<int>(record.controlKind);
        if (kind != 1 && kind != 2 && kind != 3 && kind != 13)
            continue; // the segmented toggles lay their labels out per segment
        bool const menu = record.controlKind == ControlKind::modeMenu;
        record.style = 0; // no box fill: only the label draws
        float const x = record.trackOrigin.x;
        float const y = record.trackOrigin.y;
        float const w = record.trackSize.width;
        float const h = record.trackSize.height;
        // A menu's arrows, alone: the label keeps between their ink.
        int arrowLeft = static_cast<int>(x * kScale);
        int arrowRight = static_cast<int>((x + w) * kScale);
        if (menu)
        {
            WMKParameterDefinition bare = record;
            // With no labels and an empty description, the arrows are the only ink in this raster.
            bare.shortLabels.clear();
            auto const arrows = makePainter(bare, 0.0f, descriptionOf(Json::object()), 2);
            Raster const drawn = paint(*arrows);
            // The arrows sit on either side of the middle, so each half is searched alone: the
            // right edge of the left half's ink and the left edge of the right half's ink bound
            // the label.
            int const middle = static_cast<int>((x + w / 2) * kScale);
            arrowLeft = text_style_test_support::inkBox(drawn, 0, middle).right;
            arrowRight = text_style_test_support::inkBox(drawn, middle).left;
            ASSERT_LT(arrowLeft, arrowRight) << "both arrows draw";
            // Drawn as a plain choice, the label comes without arrows. Their ink would otherwise
            // widen the measured box and fail the comparisons below.
            record.controlKind = ControlKind::choice;
        }
        for (auto const& choice : parameter.value().items())
        {
            // In nlohmann::json this holds for null and for an empty array or object.
            if (choice.value().empty())
                continue; // a hidden choice
            SCOPED_TRACE(parameter.key() + " choice " + choice.key());
            auto const painter = makePainter(record, std::stof(choice.key()), description, 2);
            Raster const raster = paint(*painter);
            InkBox const ink = text_style_test_support::inkBox(raster);
            ASSERT_TRUE(ink.any) << "the label draws";
            // Strict at the sides, so ink has to start past the limit: with a limit of 20, ink
            // from 20 fails and ink from 21 passes. At the top and bottom it may reach the edge of
            // the box.
            EXPECT_GT(ink.left, arrowLeft);
            EXPECT_LT(ink.right, arrowRight);
            EXPECT_GE(ink.top, static_cast<int>(y * kScale));
            EXPECT_LE(ink.bottom, static_cast<int>((y + h) * kScale));
            if (parameter.key() == "6" || parameter.key() == "16" || parameter.key() == "21")
                savePng(raster, "editor-names-choice-" + parameter.key() + "-" + choice.key());
            ++painted;
        }
    }
    // Guards against passing because the filters above skipped nearly everything.
    EXPECT_GT(painted, 30);
}

TEST_F(ControlLabelFitTest, ThePowerStateKeepsClearOfThePowerSymbol)
{
    auto const& record = parameterDefinitions[kPower];
    // Hides the fixture member of the same name for this test: here it is the product's drawing
    // description, not the look-and-feel.
    auto const shared = juce::WMDrawingJSON::getShared();
    auto const document = shared->snapshot();
    Json const& items = juce::drawingMember(juce::drawingMember(*document, "param-bgs"), "0");
    ASSERT_TRUE(items.is_array());
    // The symbol's outline, with half of its stroke around it.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (auto const& item : items)
        if (item.at("tag") == "power")
            for (auto const& point : item.at("sk_pts"))
            {
                left = std::min(left, point[0].get<float>());
                right = std::max(right, point[0].get<float>());
                top = std::min(top, point[1].get<float>());
                bottom = std::max(bottom, point[1].get<float>());
            }
    ASSERT_LT(left, right) << "the artwork draws a power symbol";
    // A stroke lies centred on its outline, so half of its width reaches outwards. The width is
    // read from the last item of the list, which must therefore carry a stroke.
    float const halfStroke = items.back().at("default").at("stroke").at(1).get<float>() / 2.0f;

    for (int const theme : {2, 1})
        for (float const value : {0.0f, 1.0f})
        {
            SCOPED_TRACE(::testing::Message() << "theme " << theme << ", value " << value);
            // Over a description without artwork only the state's text draws.
            auto const text = makePainter(record, value, descriptionOf(Json::object()), theme);
            Raster const written = paint(*text);
            InkBox const ink = text_style_test_support::inkBox(written);
            ASSERT_TRUE(ink.any) << "the state is written";
            // The outline is widened in record units first and scaled afterwards, so the stroke is
            // scaled along with it.
            EXPECT_FALSE(overlaps(ink, (left - halfStroke) * kScale, (top - halfStroke) * kScale,
                                  (right + halfStroke) * kScale, (bottom + halfStroke) * kScale))
                << "text " << ink.left << ", " << ink.top << " to " << ink.right << ", " << ink.bottom
                << "; symbol down to " << (bottom + halfStroke) * kScale;

            // Painted with the full artwork for the picture alone; nothing is measured on it.
            auto const whole = makePainter(record, value, shared, theme);
            savePng(paint(*whole), std::string("editor-names-power-") + (value != 0.0f ? "on-" : "off-")
                                       + (theme == 1 ? "dark" : "light"));
        }
}

} // namespace control_label_fit_test
