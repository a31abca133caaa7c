// The committed drawing description: what the plug-in embeds is the committed
// file, it keeps the rules of our artwork (per-parameter lists included), and
// its generator still writes it byte for byte.

#include "ui/toolkit/resources/WMDrawingJSON.h"

#include "definitions/WMKParameterDefinition.h"
#include "tests/support/GeneratedFiles.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace drawing_artwork_test {

namespace
{

using Json = nlohmann::json;
using juce::WMDrawingJSON;

// Relative to the source tree. The comparison with the embedded bytes and the generator test both
// use it, so they speak of the same file.
const char* const kCommitted = "resources/WMDrawing.json.gz";

/** The embedded description, parsed. */
Json const& description()
{
    // Parsed at the first call and then shared by the tests through a const reference.
    static Json const parsed = WMDrawingJSON::parseGzippedJson(BinaryData::WMDrawing_json_gz,
                                                               static_cast<std::size_t>(BinaryData::WMDrawing_json_gzSize));
    return parsed;
}

/** Every item of the document with the list it sits in. */
std::vector<std::pair<std::string, Json>> allItems(Json const& document)
{
    // Each entry pairs a copy of the item with a name that begins with its list's key.
    // everyItemKeepsTheRulesOfOurArtwork tells page items from parameter items by that beginning,
    // so the prefixes must stay as they are. A missing list makes at() throw, which fails the
    // calling test.
    std::vector<std::pair<std::string, Json>> items;
    for (const char* page : {"bg", "bg-adv"})
        for (auto const& item : document.at(page))
            items.emplace_back(page, item);
    // These lists have a language level between the list and its items, so an entry is named like
    // "clump-labels.en".
    for (const char* labels : {"clump-labels", "clump-labels-adv"})
        for (auto const& language : document.at(labels).items())
            for (auto const& item : language.value())
                items.emplace_back(std::string(labels) + "." + language.key(), item);
    for (auto const& parameter : document.at("param-labels").items())
        for (auto const& language : parameter.value().items())
            for (auto const& item : language.value())
                items.emplace_back("param-labels." + parameter.key(), item);
    // Backgrounds have no language level: the items sit directly under the parameter.
    for (auto const& parameter : document.at("param-bgs").items())
        for (auto const& item : parameter.value())
            items.emplace_back("param-bgs." + parameter.key(), item);
    // The deepest list: parameter, choice, language, item. A hidden choice is an empty object and
    // so adds nothing here.
    for (auto const& parameter : document.at("param-string-translations").items())
        for (auto const& choice : parameter.value().items())
            for (auto const& language : choice.value().items())
                for (auto const& item : language.value())
                    items.emplace_back("param-string-translations." + parameter.key(), item);
    return items;
}

bool isColour(Json const& value)
{
    // The upper limit is 2^32 - 1, the largest 32-bit colour. Reading the value as 64 bits keeps
    // such colours from turning negative, and a number written with a fraction, such as 255.0, is
    // refused because it is not an integer in JSON.
    return value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 4294967295LL;
}

/** Points each verb takes: 0 move, 1 line, 2 quadratic, 4 cubic, 5 close; -1 for a verb not allowed. */
int pointsOfVerb(Json const& verb)
{
    if (!verb.is_number_integer())
        return -1;
    // A move, a line, a cubic and a close need 1 + 1 + 3 + 0 = 5 points. Verb 3, the conic in
    // Skia's numbering, falls to the default: it would need a weight, which the points have no
    // place for.
    switch (verb.get<int>())
    {
        case 0: return 1;
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        case 5: return 0;
        default: return -1;
    }
}

// The embedded data is compared by its stated size, not as a C string, because compressed data can
// hold zero bytes that would end the string early.
TEST(DrawingArtwork, theEmbeddedDescriptionIsTheCommittedFile)
{
    auto const committed = wholeFile(sourceTreePath(kCommitted));
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(std::string(BinaryData::WMDrawing_json_gz, static_cast<std::size_t>(BinaryData::WMDrawing_json_gzSize)),
              committed);
    ASSERT_TRUE(description().is_object()) << "parseGzippedJson reads it";
    EXPECT_TRUE(WMDrawingJSON::isWellFormedDocument(description()));
}

TEST(DrawingArtwork, membersAreExactlyTheDescriptionsWithTheEmptyOnesEmpty)
{
    auto const& d = description();
    std::set<std::string> keys;
    for (auto const& member : d.items())
        keys.insert(member.key());
    // The sets must be equal, so a new member in the description fails here until it is added to
    // this list.
    EXPECT_EQ(keys, (std::set<std::string>{"bg", "bg-adv", "clump-labels", "clump-labels-adv", "param-labels", "param-bgs",
                                           "param-string-translations", "hud-controls", "flags", "md5"}));

    EXPECT_EQ(d.at("hud-controls"), Json::object());
    EXPECT_EQ(d.at("flags"), Json::parse(R"({"arm": []})"));
    ASSERT_TRUE(d.at("md5").is_string());
    // Only the form is checked, 32 lower-case hexadecimal digits; no sum is computed.
    EXPECT_TRUE(std::regex_match(d.at("md5").get<std::string>(), std::regex("[0-9a-f]{32}"))) << d.at("md5");

    for (const char* labels : {"clump-labels", "clump-labels-adv"})
    {
        ASSERT_TRUE(d.at(labels).is_object());
        EXPECT_EQ(d.at(labels).size(), 1u) << labels << " holds English only";
        // A missing "en" falls back to an empty array, so it fails this expectation instead of
        // throwing.
        EXPECT_FALSE(d.at(labels).value("en", Json::array()).empty()) << labels;
    }
    EXPECT_FALSE(d.at("bg").empty());
    EXPECT_FALSE(d.at("bg-adv").empty());
}

// The first checks hold for items of all lists, the page bounds only for those outside the
// parameter lists. The path is then checked by adding up the points its verbs need, and last come
// the colours of each style.
TEST(DrawingArtwork, everyItemKeepsTheRulesOfOurArtwork)
{
    auto const items = allItems(description());
    ASSERT_FALSE(items.empty());
    for (auto const& [list, item] : items)
    {
        // A failure names the list and shows the first 160 characters of the item, since the
        // document has no other handle for it.
        SCOPED_TRACE(list + ": " + item.dump().substr(0, 160));
        ASSERT_TRUE(item.is_object());
        EXPECT_TRUE(item.contains("default") && item.at("default").is_object()) << "every item has a default style";
        EXPECT_TRUE(item.contains("dark") && item.at("dark").is_object()) << "every item has a dark style";
        // Without bounds this is a null value, which is no array and so fails the check below
        // without throwing.
        auto const& bounds = item.value("bounds", Json());
        EXPECT_TRUE(bounds.is_array() && bounds.size() == 4
                    && std::all_of(bounds.begin(), bounds.end(), [](Json const& v) { return v.is_number(); }))
            << "four bounds numbers";
        // rfind with position 0 asks whether the name starts with the text. Parameter items are
        // left out because parameterItemsLieInsideTheirControl compares their bounds with the
        // control's.
        if (list.rfind("param-", 0) != 0)
        {
            // The advanced layer holds both advanced pages side by side.
            auto const advanced = list.rfind("bg-adv", 0) == 0 || list.rfind("clump-labels-adv", 0) == 0;
            auto const page = advanced ? "[0, 0, 1190, 410]" : "[0, 0, 826, 410]";
            EXPECT_EQ(item.value("bounds", Json()), Json::parse(page)) << "page items carry the page";
        }

        // Verbs 0, 1, 2, 4 and 5 only, with exactly the points they need.
        auto const& verbs = item.at("sk_verbs");
        auto const& points = item.at("sk_pts");
        ASSERT_TRUE(verbs.is_array() && points.is_array());
        std::size_t needed = 0;
        for (auto const& verb : verbs)
        {
            int const count = pointsOfVerb(verb);
            // The test must stop at a forbidden verb: its -1 would become a huge number in the
            // unsigned sum.
            ASSERT_GE(count, 0) << "verb " << verb;
            needed += static_cast<std::size_t>(count);
        }
        // front() on the next line needs at least one verb.
        ASSERT_FALSE(verbs.empty());
        EXPECT_EQ(verbs.front(), 0) << "a path starts with a move";
        EXPECT_EQ(points.size(), needed);
        for (auto const& point : points)
            EXPECT_TRUE(point.is_array() && point.size() == 2 && point[0].is_number() && point[1].is_number()) << point;

        // Fills "f" or "g"; every colour an integer from 0 to 4294967295.
        for (auto const& member : item.items())
        {
            // Members such as the bounds and the points are not objects and are passed over. The
            // objects are all treated as styles, so further states beside "default" and "dark"
            // have their colours checked too.
            if (!member.value().is_object())
                continue;
            auto const& style = member.value();
            if (style.contains("fill"))
            {
                // A fill is a pair of kind and content: "f" carries one colour, "g" a list of
                // stops with the colour first in each.
                auto const& fill = style.at("fill");
                ASSERT_TRUE(fill.is_array() && fill.size() == 2) << fill;
                if (fill[0] == "f")
                    EXPECT_TRUE(isColour(fill[1])) << fill;
                else if (fill[0] == "g")
                    for (auto const& stop : fill[1])
                        EXPECT_TRUE(isColour(stop.at(0))) << fill;
                else
                    ADD_FAILURE() << "fill of kind " << fill[0];
            }
            if (style.contains("stroke"))
            {
                // The colour comes first in a stroke but fourth in a shadow. A list too short for
                // that makes at() throw, which fails the test.
                EXPECT_TRUE(isColour(style.at("stroke").at(0))) << style;
            }
            if (style.contains("shadow"))
            {
                EXPECT_TRUE(isColour(style.at("shadow").at(3))) << style;
            }
        }
    }
}

// The keys stay text, as decimalKeys() makes them too, so two key sets compare directly although
// "10" sorts before "2" in both.
std::set<std::string> keysOf(Json const& object)
{
    std::set<std::string> keys;
    for (auto const& member : object.items())
        keys.insert(member.key());
    return keys;
}

// Both ends of a range are included: {3, 3} gives "3" alone and {0, 2} gives "0", "1" and "2". A
// range that ends before it starts gives nothing, as {0, -1} would for a parameter without
// choices.
std::set<std::string> decimalKeys(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<std::string> keys;
    for (auto const& [first, last] : ranges)
        for (int i = first; i <= last; ++i)
            keys.insert(std::to_string(i));
    return keys;
}

TEST(DrawingArtwork, parameterListsHaveTheirKeysAndOnlyEnglish)
{
    auto const& d = description();
    auto const& labels = d.at("param-labels");
    ASSERT_TRUE(labels.is_object());
    // All 48 parameters have an entry here, even where the list in it is empty; only parameter 1
    // is required below to have something drawn.
    EXPECT_EQ(keysOf(labels), decimalKeys({{0, 47}}));
    for (auto const& parameter : labels.items())
    {
        ASSERT_TRUE(parameter.value().is_object()) << parameter.key();
        EXPECT_EQ(keysOf(parameter.value()), std::set<std::string>{"en"}) << parameter.key();
        EXPECT_TRUE(parameter.value().at("en").is_array()) << parameter.key();
    }

    // Sketch controls (24 to 30, 34 to 40) have no background key.
    ASSERT_TRUE(d.at("param-bgs").is_object());
    EXPECT_EQ(keysOf(d.at("param-bgs")), decimalKeys({{0, 23}, {31, 33}, {41, 47}}));
    for (auto const& parameter : d.at("param-bgs").items())
        EXPECT_TRUE(parameter.value().is_array()) << parameter.key();
    EXPECT_FALSE(d.at("param-bgs").at("1").empty());
    EXPECT_FALSE(d.at("param-labels").at("1").at("en").empty());
}

// The parameter table decides how many choices there are and which are hidden, so a change to a
// parameter's short labels or hidden choices needs the drawing made again.
TEST(DrawingArtwork, choiceLabelsFollowTheChoicesTheParameterShows)
{
    auto const& translations = description().at("param-string-translations");
    ASSERT_TRUE(translations.is_object());
    EXPECT_EQ(keysOf(translations),
              decimalKeys({{3, 3}, {6, 6}, {8, 8}, {12, 12}, {14, 14}, {16, 22}, {42, 43}, {46, 47}}));
    for (auto const& parameter : translations.items())
    {
        auto const& record = parameterDefinitions[static_cast<std::size_t>(std::stoi(parameter.key()))];
        auto const choices = static_cast<int>(record.shortLabels.size());
        ASSERT_GT(choices, 0) << parameter.key();
        EXPECT_EQ(keysOf(parameter.value()), decimalKeys({{0, choices - 1}})) << parameter.key();
        for (int c = 0; c < choices; ++c)
        {
            SCOPED_TRACE(parameter.key() + " choice " + std::to_string(c));
            auto const& entry = parameter.value().at(std::to_string(c));
            ASSERT_TRUE(entry.is_object());
            // An empty hiddenChoices means that nothing is hidden, and testing for it first keeps
            // the index in range. Otherwise the list needs an entry for each short label.
            bool const hidden = !record.hiddenChoices.empty() && record.hiddenChoices[static_cast<std::size_t>(c)];
            if (hidden)
            {
                // A hidden choice keeps its key, so the numbering has no gaps, but holds no
                // language.
                EXPECT_TRUE(entry.empty());
                continue;
            }
            EXPECT_EQ(keysOf(entry), std::set<std::string>{"en"});
            auto const& items = entry.at("en");
            ASSERT_TRUE(items.is_array());
            EXPECT_TRUE(items.size() >= 1 && items.size() <= 3) << items.size();
            for (auto const& item : items)
            {
                // Choice labels start at their own origin and carry only a size, unlike the other
                // parameter items, whose bounds give the control's place on the page.
                auto const& bounds = item.at("bounds");
                ASSERT_EQ(bounds.size(), 4u);
                EXPECT_EQ(bounds[0], 0);
                EXPECT_EQ(bounds[1], 0);
                EXPECT_GT(bounds[2].get<double>(), 0.0);
                EXPECT_GT(bounds[3].get<double>(), 0.0);
            }
        }
    }
}

TEST(DrawingArtwork, parameterItemsLieInsideTheirControl)
{
    // The bounds are in page coordinates but the points count from the control's top left corner.
    // A control 40 wide at x = 300 has bounds starting at 300 and points from 0 to 40.
    auto check = [](std::string const& list, std::string const& key, Json const& item) {
        auto const& area = parameterDefinitions[static_cast<std::size_t>(std::stoi(key))].bounds;
        SCOPED_TRACE(list + "." + key);
        EXPECT_EQ(item.at("bounds"), (Json{area.x, area.y, area.width, area.height}));
        for (auto const& point : item.at("sk_pts"))
        {
            auto const x = point.at(0).get<double>();
            auto const y = point.at(1).get<double>();
            EXPECT_TRUE(x >= 0.0 && x <= area.width && y >= 0.0 && y <= area.height) << point;
        }
    };
    auto const& d = description();
    // Counted so that the test cannot pass on lists that are all empty.
    std::size_t items = 0;
    for (auto const& parameter : d.at("param-bgs").items())
        for (auto const& item : parameter.value())
        {
            check("param-bgs", parameter.key(), item);
            ++items;
        }
    for (auto const& parameter : d.at("param-labels").items())
        for (auto const& language : parameter.value().items())
            for (auto const& item : language.value())
            {
                check("param-labels", parameter.key(), item);
                ++items;
            }
    EXPECT_GT(items, 0u);
}

namespace
{

struct Box
{
    // The box starts inside out, so the first point sets all four sides. If there are no points it
    // stays that way and intersects no ordinary box.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;

    // The comparisons are strict: boxes that only share an edge do not intersect.
    bool intersects(Box const& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (top + bottom) / 2; }
};

/** The box of an item's points moved by (dx, dy): curves lie inside their control points. */
Box boxOf(Json const& item, double dx = 0, double dy = 0)
{
    // The control points can reach further than the curve they draw, so a box may be larger than
    // the visible name but not smaller. The overlap test therefore errs on the strict side.
    Box b;
    for (auto const& point : item.at("sk_pts"))
    {
        b.left = std::min(b.left, point[0].get<double>() + dx);
        b.right = std::max(b.right, point[0].get<double>() + dx);
        b.top = std::min(b.top, point[1].get<double>() + dy);
        b.bottom = std::max(b.bottom, point[1].get<double>() + dy);
    }
    return b;
}

/** A control's active area (its track) in page coordinates. */
Box trackOf(int index)
{
    // The track's origin counts from the control's corner. A control at (100, 50) with a track
    // origin of (10, 5) and a size of 20 x 200 has its track from (110, 55) to (130, 255).
    auto const& d = parameterDefinitions[static_cast<std::size_t>(index)];
    double const x = d.bounds.x + d.trackOrigin.x;
    double const y = d.bounds.y + d.trackOrigin.y;
    return {x, y, x + d.trackSize.width, y + d.trackSize.height};
}

/**
    Where a slider's handle can reach beyond its track: the large handle is 20
    thick and, on a horizontal track, turned by 44 degrees (its box then
    reaches about 21.3 either way); a small handle grows to about 24 while it
    shows its value, and the horizontal ones are kept inside their control.
*/
Box reachOf(int index)
{
    auto const& d = parameterDefinitions[static_cast<std::size_t>(index)];
    Box b = trackOf(index);
    if (d.controlKind != ControlKind::slider)
        return b;
    // Style 0 has the large handle. Upright handles add half their thickness, 20 / 2 = 10 or 24 /
    // 2 = 12. The box grows only along the track, left and right for a horizontal one and up and
    // down otherwise; its width across stays that of the track.
    double const along = d.style == 0 ? (d.horizontal ? 21.3 : 10.0) : (d.horizontal ? 0.0 : 12.0);
    (d.horizontal ? b.left : b.top) -= along;
    (d.horizontal ? b.right : b.bottom) += along;
    return b;
}

/**
    Every name the artwork writes, in page coordinates: the free ones of the
    main page and of the first advanced page (the layer's copies for the
    second page repeat the footer's), and every control's own.
*/
std::vector<Box> nameBoxes(Json const& d)
{
    // Free labels already have page coordinates, while a control's own need its corner added. All
    // go into one list in the same coordinates, so a name on the main page may not overlap one on
    // the advanced page either.
    std::vector<Box> boxes;
    for (const char* labels : {"clump-labels", "clump-labels-adv"})
        for (auto const& item : d.at(labels).at("en"))
            if (boxOf(item).left < 826)
                boxes.push_back(boxOf(item));
    for (auto const& parameter : d.at("param-labels").items())
    {
        auto const& area = parameterDefinitions[static_cast<std::size_t>(std::stoi(parameter.key()))].bounds;
        for (auto const& item : parameter.value().at("en"))
            boxes.push_back(boxOf(item, area.x, area.y));
    }
    return boxes;
}

/** The controls the editor places on the main panel and on both advanced pages (not the sketch's handles). */
std::vector<int> placedControls()
{
    // The indexes come out in rising order from the table's 48 entries.
    std::vector<int> placed;
    for (int i = 0; i < 48; ++i)
        if (parameterDefinitions[static_cast<std::size_t>(i)].controlKind != ControlKind::sketch)
            placed.push_back(i);
    return placed;
}

} // namespace

TEST(DrawingArtwork, everyPlacedControlIsNamed)
{
    enum class Name
    {
        band,       ///< its own label in the band beside its track
        above,      ///< a free label just above its track
        left,       ///< a free label just left of its track
        right,      ///< a free label just right of its track
        below,      ///< a free label just below its track
        eachChoice, ///< every drawn choice puts its name over its state
        itsOwnText, ///< what it shows says what it is
    };
    struct Row
    {
        int index;
        Name name;
    };
    // A newly placed control needs a row here, or the loop at the end of the test fails for it.
    // The sketch's handles, 24 to 30 and 34 to 40, have none.
    Row const rows[] = {
        {0, Name::itsOwnText},  // the power symbol
        {1, Name::band},        {2, Name::above},      {3, Name::above},      {4, Name::left},
        {5, Name::left},        {6, Name::itsOwnText}, // "Tube -> Tape"
        {7, Name::above},       {8, Name::above},      {9, Name::right},      {10, Name::right},
        {11, Name::band},       {12, Name::above},      {13, Name::above},      {14, Name::above},
        {15, Name::band},       {16, Name::eachChoice}, {17, Name::eachChoice}, {18, Name::eachChoice},
        {19, Name::eachChoice}, {20, Name::eachChoice}, {21, Name::below},
        {22, Name::left},       {23, Name::band},       {31, Name::band},       {32, Name::band},
        {33, Name::band},       {41, Name::band},       {42, Name::itsOwnText}, // the page tabs
        {43, Name::right},      {44, Name::left},       {45, Name::left},       {46, Name::left},
        {47, Name::left},
    };
    auto const& d = description();
    auto const names = nameBoxes(d);
    std::set<int> covered;
    for (auto const& row : rows)
    {
        SCOPED_TRACE("parameter " + std::to_string(row.index));
        covered.insert(row.index);
        auto const key = std::to_string(row.index);
        // A copy, because parameter 45 is measured against the track of 44 instead.
        Box track = trackOf(row.index);
        if (row.index == 45)
            track = trackOf(44); // one name over the clump of the two gains
        // The name must be near the track and centred within its extent. With a track top of 100,
        // a name above it may end between 88 and 100.5; with a left side of 200, a name to its
        // left may end between 176 and 200.
        auto const beside = [&](Box const& n) {
            switch (row.name)
            {
                case Name::above:
                    return n.bottom <= track.top + 0.5 && n.bottom >= track.top - 12 && n.centreX() > track.left
                           && n.centreX() < track.right;
                case Name::left:
                    return n.right <= track.left && n.right >= track.left - 24 && n.centreY() > track.top
                           && n.centreY() < track.bottom;
                case Name::right:
                    return n.left >= track.right && n.left <= track.right + 24 && n.centreY() > track.top
                           && n.centreY() < track.bottom;
                case Name::below:
                    return n.top >= track.bottom - 0.5 && n.top <= track.bottom + 12 && n.centreX() > track.left
                           && n.centreX() < track.right;
                // The other kinds have no position to measure and are handled in the switch below.
                default:
                    return false;
            }
        };
        switch (row.name)
        {
            case Name::band:
                EXPECT_FALSE(d.at("param-labels").at(key).at("en").empty());
                break;
            case Name::eachChoice:
                // A hidden choice has no "en" and would throw here, so this kind is only for
                // controls that draw all their choices.
                for (auto const& choice : d.at("param-string-translations").at(key).items())
                    EXPECT_EQ(choice.value().at("en").size(), 2u) << "name and state, choice " << choice.key();
                break;
            case Name::itsOwnText:
                // There is nothing to measure; the row only marks the control as covered.
                break;
            default:
                EXPECT_TRUE(std::any_of(names.begin(), names.end(), beside)) << "no name beside the track";
        }
    }
    for (int const index : placedControls())
        EXPECT_TRUE(covered.count(index) == 1) << "parameter " << index << " is placed but not in the table";
}

TEST(DrawingArtwork, namesKeepOffEveryControlAndEachOther)
{
    auto const names = nameBoxes(description());
    // Guards against a nearly empty list, with which the loops below would have little to compare.
    ASSERT_GT(names.size(), 20u);
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        auto const& n = names[i];
        SCOPED_TRACE(::testing::Message() << "name at " << n.left << ", " << n.top << " to " << n.right << ", "
                                          << n.bottom);
        EXPECT_GE(n.left, 0.0);
        EXPECT_GE(n.top, 0.0);
        EXPECT_LE(n.right, 1190.0) << "the advanced layer's second page ends at 1190";
        EXPECT_LE(n.bottom, 410.0);
        // The handle's whole travel counts, not just the track, and a name must keep off its own
        // control as well.
        for (int const index : placedControls())
            EXPECT_FALSE(n.intersects(reachOf(index))) << "over parameter " << index;
        // Starting after i compares each pair once and no name with itself.
        for (std::size_t j = i + 1; j < names.size(); ++j)
            EXPECT_FALSE(n.intersects(names[j])) << "over the name at " << names[j].left << ", " << names[j].top;
    }
}

TEST(GeneratedDrawing, generatorRewritesTheCommittedDescriptionByteForByte)
{
    // Together with theEmbeddedDescriptionIsTheCommittedFile this ties the script to the embedded
    // bytes. The comparison covers the compressed file, so the gzip header must not change from
    // run to run, for instance through a time stamp.
    expectGeneratorRewritesCommittedFiles({"tools/make_drawing.py", kCommitted});
}

} // namespace

} // namespace drawing_artwork_test
