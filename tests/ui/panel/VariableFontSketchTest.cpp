// The title's three words: their outlines between the key frames of the
// glyph document (text written with two decimals, linear blends, no word
// outside the key frames), their colours from drive, master and stage
// switches in both schemes, and the errors of path texts and of key frames
// that do not correspond. Drawn into raster images at window scales 1 and 2
// (pictures in the test-images folder) and probed inside each word's box.

#include "definitions/WMKDisplayDefinition.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "ui/panel/QVL0047VariableFontSketch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace variable_font_sketch_test {

namespace
{

using element_raster::ElementRaster;
using element_raster::kWindowScales;
using Sketch = QVL0047VariableFontSketch;

// The key looked up in displayDefinitions by rawFrame and also given to each Sketch, so the
// expected texts and the drawn title come from the same definition.
constexpr int kTitle = 3;
// The canvas in the title's own units, not pixels: at window scale 2 the raster has two pixels per
// unit.
constexpr float kWidth = 404.0f;
constexpr float kHeight = 358.0f;

// An axis-aligned rectangle in title units, with y growing downwards and its edges counted as
// inside.
struct Box
{
    float xMin, xMax, yMin, yMax;

    Box grown(float by) const { return {xMin - by, xMax + by, yMin - by, yMax + by}; }
    // The smallest box holding both. A linear blend keeps each point between its two key frame
    // positions, so a word drawn between key frames stays within the union of their boxes.
    Box unitedWith(Box const& o) const
    {
        return {std::min(xMin, o.xMin), std::max(xMax, o.xMax), std::min(yMin, o.yMin), std::max(yMax, o.yMax)};
    }
    bool contains(float x, float y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
};

// One word of the title. Its place in kWords is also its index in glyphSets, items and the on and
// alpha arrays of the cases, so the four orders must change together.
struct Word
{
    // The word's key in the glyph document's JSON, under which the key frames are stored by
    // number.
    char const* member;
    char const* name;
    /** The word's extents at key frames 0, 100 and 200. */
    std::map<int, Box> extents;
};

Word const kWords[] = {
    {"2", "tube", {{0, {136.1f, 268.2f, 9.0f, 72.0f}}, {100, {120.4f, 284.2f, 9.0f, 72.0f}}, {200, {117.2f, 286.8f, 5.8f, 74.9f}}}},
    {"7", "tape", {{0, {135.0f, 269.3f, 101.8f, 166.2f}}, {100, {117.7f, 287.0f, 100.8f, 166.2f}}, {200, {118.9f, 285.1f, 97.1f, 166.2f}}}},
    {"13", "Opto", {{0, {178.7f, 225.3f, 274.1f, 303.3f}}, {100, {178.0f, 226.0f, 273.0f, 303.8f}}, {200, {175.7f, 228.1f, 273.0f, 306.2f}}}},
};

/** Extents hold within this many units. */
constexpr float kExtentSlack = 2.0f;

// Parses the document afresh on each call and returns the stored text untouched. A missing member
// or key frame throws from at, which fails the test instead of comparing with an empty text.
std::string rawFrame(char const* member, int key)
{
    auto const document = nlohmann::json::parse(checkedAt(displayDefinitions, kTitle).text);
    return document.at(member).at(std::to_string(key)).get<std::string>();
}

// Splits at any run of whitespace, so no token is empty and token[0] can be read in the helpers
// below. This is more lenient than parsePath, which stops at a double space.
std::vector<std::string> tokensOf(std::string const& text)
{
    std::vector<std::string> tokens;
    std::istringstream stream(text);
    for (std::string token; stream >> token;)
        tokens.push_back(token);
    return tokens;
}

/** The stored text as the title writes it: every number with two decimals. */
std::string withTwoDecimals(std::string const& text)
{
    // Ends with a space after the last token as well, because the title's texts do; trimming it
    // would break the exact comparisons.
    std::string out;
    for (auto const& token : tokensOf(text))
    {
        // The first character tells a command from a number. The cast is needed because isalpha is
        // undefined for negative char values.
        if (std::isalpha(static_cast<unsigned char>(token[0])) != 0)
            out += token;
        else
        {
            char number[32];
            // Pads and rounds alike: "138" becomes "138.00".
            std::snprintf(number, sizeof number, "%.2f", std::stod(token));
            out += number;
        }
        out += ' ';
    }
    return out;
}

// Only the numbers, in text order, so that the same index in two corresponding key frames means
// the same coordinate.
std::vector<float> numbersOf(std::string const& text)
{
    std::vector<float> numbers;
    for (auto const& token : tokensOf(text))
        if (std::isalpha(static_cast<unsigned char>(token[0])) == 0)
            numbers.push_back(std::stof(token));
    return numbers;
}

// Only the command letters run together: "m 1 2 l 3 4 z" gives "mlz".
std::string commandsOf(std::string const& text)
{
    std::string commands;
    for (auto const& token : tokensOf(text))
        if (std::isalpha(static_cast<unsigned char>(token[0])) != 0)
            commands += token;
    return commands;
}

// Pointers into the title itself, in kWords order; they are usable only while that title lives.
std::array<Sketch::GlyphSet*, 3> glyphSets(Sketch& title)
{
    return {&title.mTubeGlyphs, &title.mTapeGlyphs, &title.mOptoGlyphs};
}

std::array<juce::WMDrawingData::Item const*, 3> items(Sketch const& title)
{
    return {&title.mTube, &title.mTape, &title.mOpto};
}

/** The highest alpha inside a box of points and that pixel's unpremultiplied colour. */
std::array<int, 4> strongestPixelIn(ElementRaster const& raster, Box const& box)
{
    // Starting at alpha 0 means that a box without ink returns four zeros, which the caller reads
    // as nothing drawn.
    std::array<int, 4> strongest{0, 0, 0, 0};
    // Steps by half a pixel, 0.5 units at scale 1 and 0.25 at scale 2, so that no pixel in the box
    // is stepped over. The limits are clipped to the canvas, so a grown box never samples outside
    // the raster.
    for (float y = std::max(0.0f, box.yMin); y < std::min(kHeight, box.yMax); y += 0.5f / raster.scale())
        for (float x = std::max(0.0f, box.xMin); x < std::min(kWidth, box.xMax); x += 0.5f / raster.scale())
        {
            auto const p = raster.unpremultipliedAt(x, y);
            if (p[3] > strongest[3])
                strongest = p;
        }
    return strongest;
}

/** Whether any ink lies outside every one of the boxes. */
bool inkOutside(ElementRaster const& raster, std::vector<Box> const& boxes)
{
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
        {
            // Even the faintest antialiased edge pixel counts as ink, so the boxes passed in need
            // some slack.
            if (raster.pixel(x, y)[3] == 0)
                continue;
            // Boxes are in units, so the pixel's centre is converted: column 10 at scale 2 lies at
            // 5.25.
            float const cx = (static_cast<float>(x) + 0.5f) / raster.scale();
            float const cy = (static_cast<float>(y) + 0.5f) / raster.scale();
            if (std::none_of(boxes.begin(), boxes.end(), [&](Box const& b) { return b.contains(cx, cy); }))
                return true;
        }
    return false;
}

// Each case checks the same update twice: first the path text, path bounds and fill colour held by
// the title, then the pixels that result from them.
TEST(VariableFontSketchTest, WordsFollowAmountsDriveSwitchesAndScheme)
{
    // What the amount should select: a stored key frame as it is, a blend of two neighbours, or no
    // outline at all.
    enum class Outline
    {
        keyFrame,
        between,
        none,
    };
    struct Case
    {
        char const* name;
        // Given to all three words alike, as tube, tape and opto amount.
        float amount;
        float drive;
        float masterOn;
        // The switches of tube, tape and Opto, in that order.
        std::array<float, 3> on;
        bool dark;
        /** The Opto member's key frames are dropped, as if the document lacked it. */
        bool optoMissing;
        Outline outline;
        // The key frames on either side of the amount, equal when one is hit exactly. With no
        // outline they only choose the box that is probed for stray ink.
        int lower;
        int upper;
        // The blend's fraction of the way from lower to upper: amount 150.5 between 100 and 200
        // gives 0.505.
        float h;
        /** The word colour, and each word's alpha. */
        std::array<float, 3> rgb;
        std::array<int, 3> alpha;
    };
    // 90 % of the way from the element's colour to the grey: 242 light, 51 dark.
    auto const towardsGrey = [](std::array<float, 3> c, float grey) {
        // For the light scheme's first channel, 228 + 0.9 * (242 - 228) = 240.6.
        for (auto& v : c)
            v += 0.9f * (grey - v);
        return c;
    };
    std::array<float, 3> const light{228, 130, 103};
    std::array<float, 3> const dark{116, 74, 62};
    std::array<float, 3> const on{1, 1, 1};
    std::array<int, 3> const opaque{255, 255, 255};
    // The alpha at the lowest drive or with the master off: 255 * sqrt(0.35) = 150.9, rounded to
    // 151. Full drive gives sqrt(0.65 + 0.35) = 1, hence 255.
    std::array<int, 3> const faded{151, 151, 151};
    // The key frame is chosen by the truncated amount: 0.6 counts as 0 and 200.4 as 200, while 1.0
    // already blends and 201 lies past the last key. A switch turns only its own word's alpha to
    // 0, whereas drive and master change all three.
    Case const cases[] = {
        {"key_frame_100", 100.0f, 100, 1, on, false, false, Outline::keyFrame, 100, 100, 0, light, opaque},
        {"truncated_to_key_frame_0", 0.6f, 100, 1, on, false, false, Outline::keyFrame, 0, 0, 0, light, opaque},
        {"just_above_0", 1.0f, 100, 1, on, false, false, Outline::between, 0, 100, 0.01f, light, opaque},
        {"between_100_and_200", 150.5f, 100, 1, on, false, false, Outline::between, 100, 200, 0.505f, light, opaque},
        {"truncated_to_key_frame_200", 200.4f, 100, 1, on, false, false, Outline::keyFrame, 200, 200, 0, light, opaque},
        {"beyond_last_key", 201.0f, 100, 1, on, false, false, Outline::none, 0, 0, 0, light, opaque},
        {"below_0", -1.0f, 100, 1, on, false, false, Outline::none, 0, 0, 0, light, opaque},
        {"lowest_drive", 100.0f, -100, 1, on, false, false, Outline::keyFrame, 100, 100, 0, towardsGrey(light, 242), faded},
        {"master_off", 100.0f, 100, 0, on, false, false, Outline::keyFrame, 100, 100, 0, towardsGrey(light, 242), faded},
        {"tube_off", 100.0f, 100, 1, {0, 1, 1}, false, false, Outline::keyFrame, 100, 100, 0, light, {0, 255, 255}},
        {"tape_off", 200.0f, -100, 1, {1, 0, 1}, false, false, Outline::keyFrame, 200, 200, 0, towardsGrey(light, 242), {151, 0, 151}},
        {"opto_off", 0.0f, 100, 1, {1, 1, 0}, false, false, Outline::keyFrame, 0, 0, 0, light, {255, 255, 0}},
        {"dark_full_drive", 100.0f, 100, 1, on, true, false, Outline::keyFrame, 100, 100, 0, dark, opaque},
        {"dark_lowest_drive", 0.0f, -100, 1, on, true, false, Outline::keyFrame, 0, 0, 0, towardsGrey(dark, 51), faded},
        {"opto_missing", 100.0f, 100, 1, on, false, true, Outline::keyFrame, 100, 100, 0, light, opaque},
    };

    for (auto const& c : cases)
    {
        // A new title for each case, so that no outline or colour carries over from the previous
        // one.
        Sketch title(kTitle);
        if (c.optoMissing)
            title.mOptoGlyphs = {};
        // Set ahead of update, so that the fill colours read below come from a call made with the
        // scheme in place.
        title.mDarkScheme = c.dark;
        title.update(c.amount, c.amount, c.drive, c.on[0], c.on[1], c.amount, c.on[2], c.masterOn);

        std::vector<Box> boxes;
        std::array<bool, 3> drawn{};
        for (std::size_t w = 0; w < 3; ++w)
        {
            auto const& word = kWords[w];
            std::string const where = std::string(c.name) + " " + word.name;
            // Asks for the text at the same amount that update was given, so text and item path
            // describe the same outline.
            auto const& text = Sketch::interpolatePaths(*glyphSets(title)[w], c.amount);
            auto const& item = *items(title)[w];
            bool const missing = w == 2 && c.optoMissing;

            if (c.outline == Outline::none || missing)
            {
                EXPECT_EQ(text, "") << where;
                EXPECT_TRUE(item.path.isEmpty()) << where;
            }
            else if (c.outline == Outline::keyFrame)
            {
                EXPECT_EQ(text, withTwoDecimals(rawFrame(word.member, c.lower))) << where;
                // Compares with the fixed extents as well as the text, so a path built wrongly
                // from a correct text is still noticed.
                auto const bounds = item.path.getBounds();
                auto const& extent = word.extents.at(c.lower);
                EXPECT_NEAR(bounds.left(), extent.xMin, kExtentSlack) << where;
                EXPECT_NEAR(bounds.right(), extent.xMax, kExtentSlack) << where;
                EXPECT_NEAR(bounds.top(), extent.yMin, kExtentSlack) << where;
                EXPECT_NEAR(bounds.bottom(), extent.yMax, kExtentSlack) << where;
            }
            else
            {
                auto const lower = rawFrame(word.member, c.lower);
                auto const upper = rawFrame(word.member, c.upper);
                // The commands have to agree first; only then do equal indexes in the number lists
                // refer to the same coordinate.
                EXPECT_EQ(commandsOf(text), commandsOf(lower)) << where;
                auto const got = numbersOf(text);
                auto const l = numbersOf(lower);
                auto const u = numbersOf(upper);
                ASSERT_EQ(got.size(), l.size()) << where;
                // Two decimals can be off by up to 0.005; the remaining 0.0001 allows for float
                // arithmetic.
                for (std::size_t i = 0; i < got.size(); ++i)
                    ASSERT_NEAR(got[i], l[i] + (u[i] - l[i]) * c.h, 0.0051f) << where << " number " << i;
                // The set remembers the amount untruncated, for example 150.5 and not 150.
                EXPECT_EQ(glyphSets(title)[w]->currentWeight, c.amount) << where;
            }

            // Packed as alpha, red, green, blue from the highest byte down.
            auto const argb = item.fillColour;
            EXPECT_EQ(static_cast<int>(argb >> 24), c.alpha[w]) << where;
            std::array<int, 3> const rgb{static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                                         static_cast<int>(argb & 0xff)};
            for (std::size_t ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(rgb[ch], c.rgb[ch], 2.0f) << where << " channel " << ch;

            auto box = word.extents.at(c.lower).unitedWith(word.extents.at(c.upper)).grown(kExtentSlack);
            // Added even for words that are not drawn, to keep the index equal to the word's and
            // to give the check for absent ink a place to look.
            boxes.push_back(box);
            // A word that is switched off keeps its outline and has alpha 0, so both conditions
            // are needed to expect ink.
            drawn[w] = !missing && c.outline != Outline::none && c.alpha[w] > 0;
        }

        for (float const scale : kWindowScales)
        {
            // Drawn without a background, since the probes take any alpha above 0 for ink.
            ElementRaster raster(kWidth, kHeight, scale);
            raster.draw(title);
            std::string const at = std::string(c.name) + " @" + std::to_string(static_cast<int>(scale)) + "x";
            EXPECT_FALSE(inkOutside(raster, boxes)) << at;
            for (std::size_t w = 0; w < 3; ++w)
            {
                auto const strongest = strongestPixelIn(raster, boxes[w]);
                std::string const where = at + " " + kWords[w].name;
                if (!drawn[w])
                {
                    EXPECT_EQ(strongest[3], 0) << where;
                    continue;
                }
                // The thin key frame of the small word covers no whole pixel at scale 1.
                EXPECT_LE(strongest[3], c.alpha[w] + 1) << where;
                // At scale 1 a fifth of the alpha may be lost to partly covered pixels: 255 allows
                // 204 and 151 allows 120. At scale 2 some pixel must reach the full value to
                // within 1.
                EXPECT_GE(strongest[3], scale > 1.0f ? c.alpha[w] - 1 : c.alpha[w] * 4 / 5) << where;
                for (std::size_t ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(strongest[ch], c.rgb[ch], 3.0f) << where << " channel " << ch;
            }
            // A second raster over the scheme's background, only for the saved picture; nothing is
            // checked on it.
            ElementRaster picture(kWidth, kHeight, scale,
                                  c.dark ? element_raster::kDarkBackground : element_raster::kLightBackground);
            picture.draw(title);
            picture.save(std::string("title_") + c.name);
        }
    }
}

TEST(VariableFontSketchTest, KeyFrameTextKeepsTheDocumentsNumbersWithTwoDecimals)
{
    Sketch title(kTitle);
    auto const& text = Sketch::interpolatePaths(title.mTubeGlyphs, 100.0f);
    // This number is stored without decimals, so it shows that the title formats its numbers anew
    // and does not copy the stored text.
    EXPECT_EQ(tokensOf(rawFrame("2", 100))[121], "138");
    EXPECT_EQ(tokensOf(text)[121], "138.00");
    EXPECT_TRUE(text.starts_with("m 146.41 24.51 l ")) << text.substr(0, 40);
    EXPECT_TRUE(text.ends_with(" z ")) << "the stored texts' layout: a space after every token";
}

TEST(VariableFontSketchTest, BuiltAsThePanelExpectsIt)
{
    Sketch title(kTitle);
    EXPECT_EQ(title.mDrawOrder, 10) << "drawn over the meters";
    // The grid reaches the canvas corners and also falls inside the words: at x 200, the heights
    // 40, 130 and 290 lie within the boxes of tube, tape and Opto.
    for (float const y : {0.0f, 40.0f, 130.0f, 290.0f, 357.0f})
        for (float const x : {0.0f, 200.0f, 403.0f})
            EXPECT_FALSE(title.hitTest({x, y})) << "the title is never hit: " << x << ", " << y;
    // The first update, made when built: amounts 0, drive 0.5, everything on.
    float const e = (0.5f + 100.0f) / 200.0f;
    // Here e is 0.5025, so the alpha is 255 * sqrt(0.6766) = 209.8, rounded to 210, the same for
    // all three words.
    int const alpha = static_cast<int>(std::lround(255.0f * std::sqrt(0.65f * e + 0.35f)));
    for (auto const* item : items(title))
    {
        EXPECT_EQ(static_cast<int>(item->fillColour >> 24), alpha);
        EXPECT_FALSE(item->path.isEmpty());
    }
}

// A text with too few tokens throws, but a bad token further on only ends the reading: the
// segments read so far stay, and the written text is left empty.
TEST(VariableFontSketchTest, PathTextsAreReadUpToTheFirstBadToken)
{
    // One segment as parsePath should return it. Repeated coordinates after one command stay in
    // that segment, so "l 3 4 5 6" is a single segment with four.
    struct Expected
    {
        char command;
        std::size_t coordinates;
        // A "z" makes no segment of its own; it marks the one before it as closed.
        bool closed;
    };
    struct Case
    {
        char const* name;
        char const* text;
        bool refused;
        std::vector<Expected> segments;
        /** Written back only when every token was read. */
        char const* written;
    };
    // In double_space the empty token between the two spaces ends the reading after "m". In
    // not_a_number the "l" keeps the one coordinate read before the bad token.
    Case const cases[] = {
        {"four_tokens", "m 1 2 z ", true, {}, ""},
        {"six_tokens", "m 1 2 l 3 4", false, {{'m', 2, false}, {'l', 2, false}}, "m 1.00 2.00 l 3.00 4.00 "},
        {"closed_curve", "m 1 2 c 3 4 5 6 7.5 8.25 l 9 10 z ", false,
         {{'m', 2, false}, {'c', 6, false}, {'l', 2, true}},
         "m 1.00 2.00 c 3.00 4.00 5.00 6.00 7.50 8.25 l 9.00 10.00 z "},
        {"repeated_lines", "m 1 2 l 3 4 5 6 z ", false, {{'m', 2, false}, {'l', 4, true}},
         "m 1.00 2.00 l 3.00 4.00 5.00 6.00 z "},
        {"number_before_first_command", "7 m 1 2 l 3 4 z ", false, {}, ""},
        {"double_space", "m 1 2  l 3 4 z ", false, {{'m', 2, false}}, ""},
        {"not_a_number", "m 1 2 l 3 .. z ", false, {{'m', 2, false}, {'l', 1, false}}, ""},
    };
    for (auto const& c : cases)
    {
        if (c.refused)
        {
            try
            {
                Sketch::parsePath(c.text);
                ADD_FAILURE() << c.name << ": accepted";
            }
            catch (std::runtime_error const& e)
            {
                // The exact message is part of what is tested, so rewording it in the sketch means
                // changing it here.
                EXPECT_STREQ(e.what(), "QVL0047VariableFontSketch wrong token count") << c.name;
            }
            continue;
        }
        auto const path = Sketch::parsePath(c.text);
        // Stops the test on a different count, since the loop below indexes both lists.
        ASSERT_EQ(path.segments.size(), c.segments.size()) << c.name;
        for (std::size_t i = 0; i < c.segments.size(); ++i)
        {
            EXPECT_EQ(path.segments[i].command, c.segments[i].command) << c.name << " " << i;
            EXPECT_EQ(path.segments[i].coordinates.size(), c.segments[i].coordinates) << c.name << " " << i;
            EXPECT_EQ(path.segments[i].closed, c.segments[i].closed) << c.name << " " << i;
        }
        EXPECT_EQ(path.text, c.written) << c.name;
    }
}

// Key frames are compared when two of them are blended, not when they are stored, so a mismatch
// stays unnoticed until an amount falls between them.
TEST(VariableFontSketchTest, KeyFramesThatDoNotCorrespondAreRefused)
{
    struct Case
    {
        char const* name;
        // Path texts by key frame number; they replace the tube's frames from the document.
        std::map<int, char const*> frames;
        float amount;
        /** Empty: no error. */
        char const* error;
        // Whether the error is a std::out_of_range, from a missing key frame, and not a
        // std::runtime_error, from a mismatch.
        bool outOfRange;
    };
    // Amount 100 hits a key frame, so its mismatched neighbour does no harm. Below the first key
    // the lower frame is looked up as 0, which throws if absent; at 150 the neighbours are 100 and
    // 200, and 0 is not needed.
    Case const cases[] = {
        {"segment_count", {{0, "m 1 2 l 3 4 z "}, {100, "m 1 2 l 3 4 l 5 6 z "}}, 50.0f,
         "QVL0047VariableFontSketch size mismatch", false},
        {"lower_has_more_coordinates", {{0, "m 1 2 l 3 4 5 6 z "}, {100, "m 1 2 l 3 4 z "}}, 50.0f,
         "QVL0047VariableFontSketch size mismatch", false},
        {"upper_has_more_coordinates", {{0, "m 1 2 l 3 4 z "}, {100, "m 1 2 l 3 4 5 6 z "}}, 50.0f,
         "QVL0047VariableFontSketch size mismatch", false},
        {"command", {{0, "m 1 2 l 3 4 z "}, {100, "m 1 2 m 3 4 z "}}, 50.0f,
         "QVL0047VariableFontSketch mark mismatch", false},
        {"mismatch_at_a_key_frame_itself", {{0, "m 1 2 l 3 4 z "}, {100, "m 1 2 m 3 4 z "}}, 100.0f, "", false},
        {"no_key_frame_0_below_first_key", {{100, "m 1 2 l 3 4 z "}, {200, "m 5 6 l 7 8 z "}}, 50.0f,
         "map::at:  key not found", true},
        {"no_key_frame_0_between_keys", {{100, "m 1 2 l 3 4 z "}, {200, "m 5 6 l 7 8 z "}}, 150.0f, "", false},
    };
    for (auto const& c : cases)
    {
        Sketch title(kTitle);
        // Empties the set first, so that none of the document's own key frames remain beside those
        // of the case.
        title.mTubeGlyphs = {};
        for (auto const& [key, text] : c.frames)
            title.mTubeGlyphs.keyFrames[key] = Sketch::parsePath(text);
        std::string thrown;
        // std::out_of_range derives from std::logic_error and not from std::runtime_error, so each
        // needs its own handler, and this flag records which one ran.
        bool wasOutOfRange = false;
        try
        {
            // Only the tube gets the case's amount. Tape and Opto stay at 100, a key frame of the
            // document, so an error can only come from the replaced frames.
            title.update(c.amount, 100, 0, 1, 1, 100, 1, 1);
        }
        catch (std::out_of_range const& e)
        {
            thrown = e.what();
            wasOutOfRange = true;
        }
        catch (std::runtime_error const& e)
        {
            thrown = e.what();
        }
        EXPECT_EQ(thrown, c.error) << c.name;
        EXPECT_EQ(wasOutOfRange, c.outOfRange) << c.name;
        if (thrown.empty())
        {
            EXPECT_FALSE(title.mTube.path.isEmpty()) << c.name;
        }
    }
}

} // namespace

} // namespace variable_font_sketch_test
