// Drawings built from lists of the drawing description: which style a theme
// picks, how fills, strokes, shadows and effects are read, which items the
// hidden parameters leave out, the group opacity, and what happens to
// elements of the wrong shape.

#include "ui/toolkit/resources/WMDrawingData.h"

#include "ui/toolkit/resources/WMDrawingJSON.h"

#include "platform/canvas/SkDiscretePathEffect.h"
#include "platform/canvas/SkRasterAccess.h"
#include "tests/platform/canvas/CanvasTestSupport.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace drawing_data_test {

namespace
{

using Json = nlohmann::json;
using juce::WMDrawingData;
using canvas_test_support::Raster;

/** A closed square from (10, 10) to (30, 30). */
Json square(Json style)
{
    // Verb 0 starts a contour and takes one point, 1 draws a line to one more, and 5 closes and
    // takes none, so these five verbs use exactly four points. The bounds are left, top, width and
    // height, not two corners.
    return {{"default", std::move(style)},
            {"sk_pts", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}},
            {"sk_verbs", {0, 1, 1, 1, 5}},
            {"bounds", {10, 10, 20, 20}}};
}

/** A closed rectangle with a red fill. */
Json redRectangle(float left, float right)
{
    return {{"default", {{"fill", {"f", 0xffff0000u}}}},
            {"sk_pts", {{left, 0}, {right, 0}, {right, 10}, {left, 10}}},
            {"sk_verbs", {0, 1, 1, 1, 5}}};
}

// Takes the element by value, so the caller's copy stays as it was. A member already there is
// overwritten, and calls can be nested to change several.
Json withMember(Json element, const char* name, Json value)
{
    element[name] = std::move(value);
    return element;
}

/** The drawing drawn onto a clear 40 x 40 raster. */
Raster drawn(WMDrawingData const& drawing)
{
    Raster raster(40, 40);
    drawing.draw(raster.canvas());
    return raster;
}

/** The outline a path effect makes of a wavy open line. */
SkPath filtered(SkPathEffect const& effect)
{
    // Two effects are compared through the outlines they make of the same line. The roughening is
    // seeded, so equal parameters and seed give equal paths.
    SkPath line;
    line.moveTo(0, 0);
    line.cubicTo(30, -10, 60, 10, 100, 0);
    SkPath out;
    SkRasterAccess::FilterPath(effect, &out, line, 1);
    return out;
}

void expectKept(WMDrawingData const& drawing)
{
    EXPECT_EQ(drawing.items.size(), 1u);
}

void expectDropped(WMDrawingData const& drawing)
{
    EXPECT_TRUE(drawing.items.empty());
}

// One row of the table: list, theme and hidden go to the WMDrawingData constructor, and check
// receives the result. The name becomes part of the test name, so it must be unique and hold only
// letters, digits and underscores.
struct Case
{
    const char* name;
    Json list;
    std::string theme;
    std::set<unsigned> hidden;
    std::function<void(WMDrawingData const&)> check;
};

void PrintTo(Case const& c, std::ostream* os)
{
    *os << c.name;
}

// Blue by default and green in the dark style, so the fill colour alone tells which style was
// picked.
Json const themed = Json::array({withMember(square({{"fill", {"f", 0xff0000ffu}}}), "dark", {{"fill", {"f", 0xff00ff00u}}})});
// The shadow list holds radius, opacity, clip rectangle and colour, in that order. A shadow
// suppresses the fill: the white given here ends as fillColour 0.
Json shadowed(Json const& shadow)
{
    return Json::array({square({{"fill", {"f", 0xffffffffu}}, {"shadow", shadow}})});
}
// The item stays only if every listed parameter is in the hidden set: {3, 8} with only 3 hidden
// drops it, with 3, 8 and 12 hidden keeps it. An empty list asks for nothing, so it keeps the item
// whatever the set holds.
Json hiddenBy(Json parameters)
{
    return Json::array({withMember(square({{"fill", {"f", 0xff0000ffu}}}), "hideIfParametersVisible", std::move(parameters))});
}

/** The stroke draws round the square while its inside stays clear. */
void strokeOnly(WMDrawingData const& drawing)
{
    ASSERT_EQ(drawing.items.size(), 1u);
    EXPECT_EQ(drawing.items[0].fillColour, 0u);
    ASSERT_TRUE(drawing.items[0].stroke.has_value());
    EXPECT_EQ(drawing.items[0].stroke->colour, 0xffffffffu);
    EXPECT_EQ(drawing.items[0].stroke->width, 2.0f);
    auto const raster = drawn(drawing);
    // A stroke of width 2 centred on x = 10 covers 9 to 11, so pixel column 10 lies fully inside
    // it and reads 255.
    EXPECT_EQ(raster.alpha(10, 20), 255) << "the stroke";
    EXPECT_EQ(raster.alpha(20, 20), 0) << "no fill inside";
}

std::vector<Case> cases()
{
    // Json::array is spelled out round single elements because a brace list with one entry can be
    // taken as the entry itself.
    return {
        {"darkThemeUsesItsStyle", themed, "dark", {},
         [](WMDrawingData const& d) {
             ASSERT_EQ(d.items.size(), 1u);
             EXPECT_EQ(d.items[0].fillColour, 0xff00ff00u);
         }},
        {"defaultThemeUsesDefault", themed, "default", {},
         [](WMDrawingData const& d) {
             ASSERT_EQ(d.items.size(), 1u);
             EXPECT_EQ(d.items[0].fillColour, 0xff0000ffu);
         }},
        {"aThemeTheItemLacksUsesDefault", themed, "light", {},
         [](WMDrawingData const& d) {
             ASSERT_EQ(d.items.size(), 1u);
             EXPECT_EQ(d.items[0].fillColour, 0xff0000ffu);
         }},
        {"fillOfColourZeroWithAStroke", Json::array({square({{"fill", {"f", 0}}, {"stroke", {0xffffffffu, 2}}})}), "default", {},
         strokeOnly},
        {"noFillWithAStroke", Json::array({square({{"stroke", {0xffffffffu, 2}}})}), "default", {}, strokeOnly},
        {"shadowColourRadiusClipAndNoFill", shadowed({4, 0.3, {466, 0, 360, 388}, 4278190080u}), "default", {},
         [](WMDrawingData const& d) {
             ASSERT_EQ(d.items.size(), 1u);
             auto const& item = d.items[0];
             ASSERT_TRUE(item.shadow.has_value());
             // The opacity becomes the alpha byte over the colour's red, green and blue. 0.3 x 255
             // is 76.5 and must give 76 (0x4C), while 0.5 x 255 in the next case is 127.5 and must
             // give 128 (0x80), so neither truncating that product nor rounding its halves up
             // passes both.
             EXPECT_EQ(item.shadow->colour, 0x4C000000u);
             EXPECT_EQ(item.shadow->radius, 4);
             EXPECT_EQ(item.shadow->clip, (std::array<std::int32_t, 4>{466, 0, 360, 388}));
             EXPECT_EQ(item.fillColour, 0u);
         }},
        {"shadowOpacityHalf", shadowed({4, 0.5, {0, 0, 40, 40}, 0xff123456u}), "default", {},
         [](WMDrawingData const& d) {
             ASSERT_TRUE(d.items.at(0).shadow.has_value());
             EXPECT_EQ(d.items[0].shadow->colour, 0x80123456u);
         }},
        {"shadowRadiusTruncated", shadowed({1.5, 1, {0, 0, 40, 40}, 0xff000000u}), "default", {},
         [](WMDrawingData const& d) {
             ASSERT_TRUE(d.items.at(0).shadow.has_value());
             // 1.5 tells truncation from rounding, which would give 2.
             EXPECT_EQ(d.items[0].shadow->radius, 1);
             // The shadow is drawn, clipped to its rectangle: only its blurred edge shows round the square.
             auto const raster = drawn(d);
             // The square starts at x = 10: one pixel outside still gets some blur, six pixels
             // outside is beyond its reach.
             EXPECT_GT(raster.alpha(9, 20), 0);
             EXPECT_EQ(raster.alpha(4, 20), 0);
         }},
        {"blurRadiusSixIsSigmaTwo", Json::array({withMember(square({{"fill", {"f", 0xffffffffu}}}), "blur", Json::array({6}))}), "default", {},
         [](WMDrawingData const& d) {
             ASSERT_EQ(d.items.size(), 1u);
             ASSERT_TRUE(d.items[0].maskFilter);
             // The blur member is a radius and sigma is a third of it: 6 / 3 = 2.
             EXPECT_FLOAT_EQ(SkRasterAccess::BlurSigma(*d.items[0].maskFilter), 2.0f);
             EXPECT_TRUE(SkRasterAccess::BlurRespectsTransform(*d.items[0].maskFilter));
         }},
        {"shakeReplacesTheDash",
         Json::array({withMember(square({{"fill", {"f", 0xffffffffu}}, {"dash", {{4, 3}, 0}}}), "shake", {5, 2})}), "default", {},
         [](WMDrawingData const& d) {
             ASSERT_EQ(d.items.size(), 1u);
             ASSERT_TRUE(d.items[0].pathEffect);
             // Segment length 5 and deviation 2 come from the shake member. Had the dash of 4 on
             // and 3 off survived or been combined with it, the two outlines would differ.
             auto const roughening = SkDiscretePathEffect::Make(5, 2, 0);
             EXPECT_EQ(filtered(*d.items[0].pathEffect), filtered(*roughening)) << "the roughening alone, seed 0";
         }},
        {"hiddenOneOfTwoDrops", hiddenBy({3, 8}), "default", {3}, expectDropped},
        {"hiddenBothKeeps", hiddenBy({3, 8}), "default", {3, 8}, expectKept},
        {"hiddenMoreKeeps", hiddenBy({3, 8}), "default", {3, 8, 12}, expectKept},
        {"hiddenNoneDrops", hiddenBy({3, 8}), "default", {}, expectDropped},
        {"emptyListKeeps", hiddenBy(Json::array()), "default", {}, expectKept},
        {"emptyListKeepsWithAnySet", hiddenBy(Json::array()), "default", {3, 8}, expectKept},
        {"groupOpacityIsOneLayer", Json::array({redRectangle(0, 20), redRectangle(10, 30)}), "default", {},
         [](WMDrawingData const& built) {
             auto drawing = built;
             EXPECT_EQ(drawing.alpha, 1.0f);
             auto const opaque = drawn(drawing);
             EXPECT_EQ(opaque.alpha(15, 5), 255) << "alpha 1 draws straight";
             drawing.alpha = 0.5f;
             Raster raster(40, 40);
             raster.canvas()->save();
             drawing.draw(raster.canvas());
             // A new canvas has save count 1 and save() makes it 2; a layer opened in draw() and
             // not restored would leave it higher.
             EXPECT_EQ(raster.canvas()->getSaveCount(), 2) << "save count as found";
             // The overlap equals one rectangle alone: alpha 128 applied once to the group.
             for (int x : {5, 15, 25})
             {
                 // x = 5 is in the first rectangle only, 15 in both, 25 in the second only.
                 // Opacity applied to each item would give about 191 at 15. Red is premultiplied,
                 // so 255 at half alpha also reads 128.
                 auto const p = raster.at(x, 5);
                 EXPECT_NEAR(p.a, 128, 1) << x;
                 EXPECT_NEAR(p.r, 128, 1) << x;
             }
         }},
        {"tooFewPointsGiveAnEmptyPath",
         Json::array({square({{"fill", {"f", 0xffffffffu}}}),
                      withMember(withMember(square({{"fill", {"f", 0xffffffffu}}}), "sk_pts", {{0, 0}, {40, 0}}),
                                 "sk_verbs", {0, 4})}),
         "default", {},
         [](WMDrawingData const& d) {
             // Verb 4 is a cubic and takes three points after the move's one, but only two points
             // are given. The item stays in the list with an empty path, and its neighbour is
             // unaffected.
             ASSERT_EQ(d.items.size(), 2u);
             EXPECT_FALSE(d.items[0].path.isEmpty());
             EXPECT_TRUE(d.items[1].path.isEmpty());
             Raster raster(40, 40);
             d.items[1].draw(raster.canvas());
             EXPECT_EQ(raster.alpha(20, 0), 0);
         }},
        {"gradientFill",
         Json::array({square({{"fill", {"g", {{4278190080u, {0, 0}}, {4294967295u, {0, 10}}}}}})}), "default", {},
         [](WMDrawingData const& d) {
             ASSERT_EQ(d.items.size(), 1u);
             ASSERT_TRUE(d.items[0].shader);
             EXPECT_EQ(d.items[0].fillColour, 0u);
             auto const gradient = SkRasterAccess::GradientOf(*d.items[0].shader);
             EXPECT_EQ(gradient.end.fY, 10.0f);
             auto const raster = drawn(d);
             // The ramp runs from y = 0 to 10 and its last colour continues past the end.
             // fillColour 0 has alpha 0, so the paint must not take its opacity from there when a
             // shader is set.
             EXPECT_EQ(raster.at(20, 20).r, 255) << "white beyond the second point, at full opacity";
             EXPECT_EQ(raster.at(20, 20).a, 255);
         }},
        {"malformedElementsAreSkippedAndWrongMembersIgnored",
         Json::array({5, "text", nullptr, Json::array({1, 2}),
          {{"default", 7}, {"dark", {{"fill", "red"}}}},
          {{"default", {{"fill", {"f", -1}}, {"stroke", {"white", 2}}, {"dash", {4, 3}}, {"shadow", {4, 0.3, {1, 2}, 0}}}},
           {"sk_pts", {Json::array({0}), {1, 1}}}, {"sk_verbs", {0, 1}}, {"bounds", {1, 2}}, {"blur", "soft"},
           {"shake", Json::array({5})}, {"hideIfParametersVisible", Json::array({"three"})}},
          {{"default", {{"fill", {"g", Json::array({Json::array({1, Json::array({0})})})}}}},
           {"sk_pts", {{0, 0}, {1, 1}}}, {"sk_verbs", {0, 300}}},
          square({{"fill", {"f", 0xffffffffu}}})}),
         "dark", {},
         [](WMDrawingData const& d) {
             // The number, string, null and inner array give no item; the four objects do,
             // whatever their members hold.
             ASSERT_EQ(d.items.size(), 4u) << "the objects, each with what could be read";
             for (std::size_t i = 0; i < 3; ++i)
             {
                 // The hidden set is empty, so a readable parameter would have dropped the second
                 // object; "three" is not a number and is passed over. A point of one number and
                 // verb 300 leave the path empty.
                 auto const& item = d.items[i];
                 EXPECT_EQ(item.fillColour, 0u) << i;
                 EXPECT_FALSE(item.stroke || item.shadow || item.shader || item.pathEffect || item.maskFilter) << i;
                 EXPECT_TRUE(item.path.isEmpty()) << i;
                 EXPECT_EQ(item.bounds, (std::array<float, 4>{})) << i;
             }
             EXPECT_EQ(d.items[3].fillColour, 0xffffffffu);
             EXPECT_EQ(d.items[3].bounds, (std::array<float, 4>{10, 10, 20, 20}));
         }},
        {"objectListInKeyOrder",
         {{"b", square({{"fill", {"f", 2}}})}, {"a", square({{"fill", {"f", 1}}})}}, "default", {},
         [](WMDrawingData const& d) {
             ASSERT_EQ(d.items.size(), 2u);
             // nlohmann::json keeps object members sorted by key, so "a" comes first though "b" is
             // written first.
             EXPECT_EQ(d.items[0].fillColour, 1u);
             EXPECT_EQ(d.items[1].fillColour, 2u);
         }},
        {"notAListHasNoItems", "bg", "default", {}, expectDropped},
    };
}

class DrawingData : public testing::TestWithParam<Case>
{
};

TEST_P(DrawingData, buildsAndDraws)
{
    auto const& c = GetParam();
    std::optional<WMDrawingData> drawing;
    ASSERT_NO_THROW(drawing.emplace(c.list, c.theme, c.hidden));
    c.check(*drawing);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawingData, testing::ValuesIn(cases()),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(DrawingDataOfTheDescription, everyItemBuildsWithAnOutline)
{
    auto const document = juce::WMDrawingJSON::parseGzippedJson(
        BinaryData::WMDrawing_json_gz, static_cast<std::size_t>(BinaryData::WMDrawing_json_gzSize));
    ASSERT_TRUE(document.is_object());
    // Every list of the description, whatever its depth: a list is an array.
    std::vector<std::pair<std::string, Json const*>> lists;
    // A std::function so that it can call itself by name. It stores pointers into document, which
    // must therefore outlive lists. Arrays are taken whole and not searched further.
    std::function<void(std::string const&, Json const&)> collect = [&](std::string const& where, Json const& value) {
        if (value.is_array())
            lists.emplace_back(where, &value);
        else if (value.is_object())
            for (auto const& member : value.items())
                collect(where + "/" + member.key(), member.value());
    };
    collect("", document);
    std::size_t items = 0;
    for (auto const& [where, list] : lists)
        for (const char* theme : {"default", "dark"})
        {
            WMDrawingData const drawing(*list, theme, {});
            // Equal sizes mean no element was skipped. With no parameters hidden, an item that
            // names one would be dropped and fail here too.
            ASSERT_EQ(drawing.items.size(), list->size()) << where;
            for (std::size_t i = 0; i < drawing.items.size(); ++i)
                EXPECT_FALSE(drawing.items[i].path.isEmpty()) << where << " item " << i;
            items += drawing.items.size();
        }
    // Without these two checks an empty description would pass, as the loops above would never
    // run.
    EXPECT_GE(lists.size(), 4u) << "both pages and their labels at least";
    EXPECT_GT(items, 0u);
}

} // namespace

} // namespace drawing_data_test
