// The layout layers: which lists of the drawing description a page draws for
// a language, a theme and a hidden-parameter set, when the cached drawings
// are rebuilt, the image at the display scale, and the bridge's mouse passing.

#include "ui/toolkit/widgets/WMKLayoutComponent.h"

#include "definitions/ProductTables.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/ui/toolkit/resources/DrawingTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace layout_component_test {

namespace
{

using Json = nlohmann::json;
using juce::WMKLayoutComponent;

/** A description item: the square (x, y, 10, 10) filled with `light`, and `dark` in the dark theme. */
Json square(float x, float y, std::uint32_t light, std::uint32_t dark, Json hideIf = nullptr)
{
    // In nlohmann's brace syntax a list made up only of pairs that begin with a string becomes an
    // object, and other lists become arrays. So {{"fill", ...}} is an object, while {"f", light}
    // and {x, y} are arrays. Dropping one pair of braces silently changes the kind.
    Json item = {{"default", {{"fill", {"f", light}}}},
                 {"dark", {{"fill", {"f", dark}}}},
                 {"sk_pts", {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}}},
                 {"sk_verbs", {0, 1, 1, 1, 5}},
                 {"bounds", {x, y, 10, 10}}};
    // Without a condition the key is left out altogether, rather than written as null.
    if (!hideIf.is_null())
        item["hideIfParametersVisible"] = hideIf;
    return item;
}

// Where each list draws on a 40 x 20 layer (one 10-pixel cell each) and its colours.
constexpr std::uint32_t kBgLight = 0xffff0000, kBgDark = 0xff0000ff;
// Every colour here is opaque and different from the others, so one pixel tells which list was
// drawn and in which style. None equals 0, the value of a pixel nothing was drawn on.
constexpr std::uint32_t kHiddenOnly = 0xff00ff00;
constexpr std::uint32_t kBgAdv = 0xffffff00;
constexpr std::uint32_t kLabelsLight = 0xff00ffff, kLabelsDark = 0xff800080;
constexpr std::uint32_t kLabelsAdv = 0xffff00ff;
constexpr std::uint32_t kKorean = 0xff808080;

// Each list has a cell of its own, so lists drawn together never cover one another. The "-adv"
// lists and the item tied to parameter 13 use one colour for both themes, since only "bg" and
// "clump-labels" are used to tell the themes apart.
Json const kDocument = {
    {"bg", {square(0, 0, kBgLight, kBgDark), square(20, 0, kHiddenOnly, kHiddenOnly, Json::array({13}))}},
    {"bg-adv", {square(10, 0, kBgAdv, kBgAdv)}},
    {"clump-labels", {{"en", {square(0, 10, kLabelsLight, kLabelsDark)}}}},
    {"clump-labels-adv", {{"en", {square(10, 10, kLabelsAdv, kLabelsAdv)}}}},
};
// The pack holds only "ko" labels for the first page and puts them in a cell the English ones do
// not use. A test can therefore see both that the Korean labels appeared and that the English ones
// are gone.
Json const kPack = {{"clump-labels", {{"ko", {square(30, 10, kKorean, kKorean)}}}}};

/** The centres of the cells. */
juce::Point<int> const kBgCell{5, 5}, kBgAdvCell{15, 5}, kHiddenCell{25, 5};
// Centres are sampled because they lie 5 units from any edge, out of reach of antialiasing.
juce::Point<int> const kLabelsCell{5, 15}, kLabelsAdvCell{15, 15}, kKoreanCell{35, 15};

/** A description holding kDocument, with kPack installed as the translation pack. */
class LayoutLayerTest : public testing::Test
{
protected:
    // Puts the pack on disk before any layer exists. The description itself gets kDocument alone,
    // so Korean labels can only come from a later merge.
    LayoutLayerTest()
    {
        auto const path = data.path() / "Quillfern" / translationPackPath;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any layer can read it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << gzipped(kPack.dump());
        description->json.store(std::make_shared<const Json>(kDocument));
    }

    // Makes a new layer on the fixture's one description. Layers made in the same test share that
    // document, so a merge caused by one of them is seen by the others.
    std::unique_ptr<WMKLayoutComponent> layer(int language, int theme, int page) const
    {
        auto made = std::make_unique<WMKLayoutComponent>(language, theme, page, description);
        made->setSize(40, 20);
        return made;
    }

    /** Paints the layer into a cleared image of its size at `scale` and returns it. */
    static juce::Image paint(WMKLayoutComponent& layer, float scale = 1.0f)
    {
        juce::Image target(juce::Image::ARGB, juce::roundToInt(static_cast<float>(layer.getWidth()) * scale),
                           juce::roundToInt(static_cast<float>(layer.getHeight()) * scale), true,
                           juce::SoftwareImageType());
        juce::Graphics g(target);
        // The layer is not told the scale; it has to take it from the graphics context, as it
        // would on a scaled display.
        g.addTransform(juce::AffineTransform::scale(scale));
        layer.paint(g);
        return target;
    }

    // Returns 0 where nothing was drawn, because paint() starts from a cleared, transparent image.
    static std::uint32_t at(juce::Image const& image, juce::Point<int> p) { return image.getPixelAt(p.x, p.y).getARGB(); }

    juce::ScopedJuceInitialiser_GUI gui;
    TemporaryFolder const data{"varn-layout"};
    // Has to stay below `data`, since its initialiser calls data.path() and members are built in
    // declaration order. They are destroyed in reverse, so this one goes before the folder does.
    ScopedEnvironment const dataHome{"XDG_DATA_HOME", data.path().string()};
    std::shared_ptr<juce::WMDrawingJSON> const description = std::make_shared<juce::WMDrawingJSON>();
};

TEST_F(LayoutLayerTest, eachPageAndThemeDrawsItsOwnListsWithItsStyles)
{
    struct Case
    {
        int page;
        int theme;
        std::uint32_t bg, bgAdv, labels, labelsAdv;
    };
    // Only theme 1 picks the dark style; theme 2 draws the same as 0. Page 1 draws the "-adv"
    // lists in place of the plain ones, not on top of them, hence the zeros.
    Case const cases[] = {
        {0, 0, kBgLight, 0, kLabelsLight, 0},
        {0, 2, kBgLight, 0, kLabelsLight, 0},
        {0, 1, kBgDark, 0, kLabelsDark, 0},
        {1, 0, 0, kBgAdv, 0, kLabelsAdv},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " theme " << c.theme);
        auto const shown = layer(0, c.theme, c.page);
        auto const image = paint(*shown);
        EXPECT_EQ(at(image, kBgCell), c.bg);
        EXPECT_EQ(at(image, kBgAdvCell), c.bgAdv);
        EXPECT_EQ(at(image, kLabelsCell), c.labels);
        EXPECT_EQ(at(image, kLabelsAdvCell), c.labelsAdv);
    }
}

TEST_F(LayoutLayerTest, englishNeverMergesTheTranslationPackAndKoreanMergesAtTheFirstPaint)
{
    // A snapshot that compares equal later shows that nothing was merged into the description in
    // between.
    auto const before = description->snapshot();
    auto const english = layer(0, 0, 0);
    paint(*english);
    EXPECT_EQ(description->snapshot(), before) << "language 0 merged the pack";

    // Making a Korean layer costs nothing yet: the pack is merged when the layer first paints,
    // which is why the snapshot is compared both before and after the paint.
    auto const korean = layer(1, 0, 0);
    EXPECT_EQ(description->snapshot(), before) << "merged before painting";
    auto const image = paint(*korean);
    EXPECT_NE(description->snapshot(), before);
    EXPECT_EQ(at(image, kKoreanCell), kKorean);
    EXPECT_EQ(at(image, kLabelsCell), 0u) << "the English labels were drawn";
}

TEST_F(LayoutLayerTest, theSameHiddenSetKeepsTheDrawingsAndAnotherRebuildsBoth)
{
    auto const shown = layer(0, 0, 0);
    shown->setVisibleParameters({13});
    paint(*shown);
    // The address of the list's storage stands for its identity: if it is unchanged after a paint,
    // the drawing was kept and not built again.
    auto const* const background = shown->getBackground().items.data();
    auto const* const labels = shown->getLabels().items.data();

    shown->setVisibleParameters({13});
    paint(*shown);
    EXPECT_EQ(shown->getBackground().items.data(), background);
    EXPECT_EQ(shown->getLabels().items.data(), labels);

    // No item refers to parameter 14, yet both drawings are rebuilt. The layer compares the sets
    // themselves and does not work out whether the difference affects any item.
    shown->setVisibleParameters({13, 14});
    paint(*shown);
    EXPECT_NE(shown->getBackground().items.data(), background);
    EXPECT_NE(shown->getLabels().items.data(), labels);
}

TEST_F(LayoutLayerTest, anItemTiedToAHiddenParameterGoesAtTheFirstPaintAfterItShows)
{
    auto const shown = layer(0, 0, 0);
    // Despite the method's name, the set lists the parameters that are hidden. With 13 in it the
    // item tied to 13 is drawn; once 13 is gone from it, the parameter counts as visible and the
    // item disappears.
    shown->setVisibleParameters({4, 13});
    EXPECT_EQ(at(paint(*shown), kHiddenCell), kHiddenOnly);
    shown->setVisibleParameters({4});
    EXPECT_EQ(at(paint(*shown), kHiddenCell), 0u);
}

TEST_F(LayoutLayerTest, languageRebuildsOnlyTheLabelsAndThemeRebuildsBoth)
{
    auto const shown = layer(0, 0, 0);
    paint(*shown);
    auto const* const background = shown->getBackground().items.data();

    shown->setLanguage(1);
    auto const korean = paint(*shown);
    // The paint after the switch also merges the pack into the description, and even that must not
    // cause the background to be rebuilt.
    EXPECT_EQ(shown->getBackground().items.data(), background) << "the language rebuilt the background";
    EXPECT_EQ(at(korean, kKoreanCell), kKorean);
    EXPECT_EQ(at(korean, kLabelsCell), 0u);

    // Taken after the Korean paint, so the comparison below measures the theme change alone and
    // not the language change before it.
    auto const* const labels = shown->getLabels().items.data();
    shown->setTheme(1);
    auto const dark = paint(*shown);
    EXPECT_NE(shown->getBackground().items.data(), background);
    EXPECT_NE(shown->getLabels().items.data(), labels);
    EXPECT_EQ(at(dark, kBgCell), kBgDark);
}

TEST_F(LayoutLayerTest, theImageFollowsTheDisplayScaleAndAZeroSizeDrawsNothing)
{
    auto const shown = layer(0, 0, 0);
    // Odd sizes make 1.5 times the size fall between whole pixels (61.5 x 31.5), which is what
    // brings the rounding up into play.
    shown->setSize(41, 21);
    paint(*shown, 1.0f);
    EXPECT_EQ(shown->getPixelImage().getBounds(), juce::Rectangle<int>(0, 0, 41, 21));
    auto const scaled = paint(*shown, 1.5f);
    // ceil(41 x 1.5) = 62, ceil(21 x 1.5) = 32.
    EXPECT_EQ(shown->getPixelImage().getBounds(), juce::Rectangle<int>(0, 0, 62, 32));
    EXPECT_EQ(at(scaled, {7, 7}), kBgLight) << "drawn in component units";

    shown->setSize(0, 21);
    // The layer still holds the image of the scaled paint at this point. Painting at zero width
    // has to drop it, not leave the old picture in place.
    paint(*shown);
    EXPECT_FALSE(shown->getPixelImage().isValid());
}

TEST_F(LayoutLayerTest, theLayerTakesNoClicksAndNoFocus)
{
    auto const shown = layer(0, 0, 0);
    // Both start as true, so the false values below must have been written by the call.
    bool self = true, children = true;
    shown->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    EXPECT_FALSE(shown->getWantsKeyboardFocus());
}

/** A plain JUCE parent that counts the presses it receives. */
struct CountingParent : juce::Component
{
    void mouseDown(juce::MouseEvent const&) override { ++downs; }
    int downs = 0;
};

TEST(TempJuceSkiaComponent, passesAPressToItsParentAndFollowsItsParentsEnablement)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingParent parent;
    juce::WMKTempJuceSkiaComponent bridge;
    int notified = 0;
    WMKSignals::Trackable owner;
    // Counts the signal through a captured reference, so one change that was announced twice would
    // show up as well as one that was missed.
    bridge.enablementChangedSignal.connect([&notified] { ++notified; }, &owner);
    parent.addAndMakeVisible(bridge);
    auto const now = juce::Time::getCurrentTime();
    // The event is built by hand and names the bridge as its component, then handed straight to
    // the bridge. No window or real mouse is involved, so a press counted by the parent can only
    // have been passed on by the bridge.
    juce::MouseEvent const press(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &bridge, &bridge, now, {1.0f, 1.0f}, now, 1, false);
    bridge.mouseDown(press);
    EXPECT_EQ(parent.downs, 1);

    // Only the parent is switched off; the bridge's own flag is not touched. JUCE tells child
    // components when a parent's enablement changes, and the bridge answers by no longer taking
    // clicks.
    parent.setEnabled(false);
    bool self = true, children = true;
    bridge.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    // Read before the parent is enabled again, so the 1 stands for the disabling alone.
    EXPECT_EQ(notified, 1);
    parent.setEnabled(true);
    bridge.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self && children);
    parent.removeChildComponent(&bridge);
}

} // namespace

} // namespace layout_component_test
