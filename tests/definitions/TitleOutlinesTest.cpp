/*
 * Checks the outline text of the title display element, a JSON object of words that each hold
 * three key-frame paths. The text comes from one entry of the display definitions, and a strict
 * parser turns each path into segments while reporting every broken rule as a test failure. The
 * segments are then reduced to bounding boxes and compared with a table of expected places. The
 * same segments feed a local blend that throws on mismatched frames, so the last test can check
 * the shapes halfway between neighbouring key frames.
 */
#include "dsp/core/QVLCheckedLookup.h"
#include "definitions/WMKDisplayDefinition.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace title_outlines_test {

// The title element interpolates each word between its key-frame outlines:
// every outline must keep the path-text rules and the key frames of one word
// must match segment for segment, or the title throws or draws garbage.

namespace
{

// One command letter with all the numbers up to the next letter. A letter is not repeated for
// further points, so a single 'l' can carry a whole polyline.
struct Segment
{
    char command;
    std::vector<float> coordinates;
};

struct Extents
{
    float xMin, xMax, yMin, yMax;
};

// The entries of frames line up by index with kKeyFrames, so the order of both has to change
// together.
struct WordCase
{
    const char* member;
    const char* word;
    Extents frames[3]; // key frames 0, 100, 200
};

const WordCase kWords[] = {
    {"2", "tube", {{136.1f, 268.2f, 9.0f, 72.0f}, {120.4f, 284.2f, 9.0f, 72.0f}, {117.2f, 286.8f, 5.8f, 74.9f}}},
    {"7", "tape", {{135.0f, 269.3f, 101.8f, 166.2f}, {117.7f, 287.0f, 100.8f, 166.2f}, {118.9f, 285.1f, 97.1f, 166.2f}}},
    {"13", "Opto", {{178.7f, 225.3f, 274.1f, 303.3f}, {178.0f, 226.0f, 273.0f, 303.8f}, {175.7f, 228.1f, 273.0f, 306.2f}}},
};
const char* const kKeyFrames[] = {"0", "100", "200"};

// Malformed JSON makes parse throw, which fails the calling test before any path is looked at.
nlohmann::json titleDocument()
{
    WMKDisplayDefinition const title = checkedAt(displayDefinitions, 3);
    return nlohmann::json::parse(title.text);
}

// Keeps empty tokens instead of merging spaces: "m 1 2 z " gives "m", "1", "2", "z" and "". A
// doubled space therefore leaves an empty token that the number check rejects.
std::vector<std::string> splitAtSpaces(std::string const& text)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t space = text.find(' '); space != std::string::npos; space = text.find(' ', start))
    {
        tokens.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    tokens.push_back(text.substr(start));
    return tokens;
}

/** Checks the path-text rules; returns the segments ("z" closes the one before it). */
std::vector<Segment> parseStrictly(std::string const& text)
{
    // Takes no sign, exponent or leading dot and at most two decimals: "72" and "9.05" pass, "-1",
    // ".5" and "1.234" fail. Being static, it is compiled once for all paths.
    static std::regex const plainDecimal("[0-9]+(\\.[0-9]{1,2})?");

    // These are EXPECT checks because the ASSERT macros need a function that returns void; parsing
    // goes on after a failure.
    EXPECT_TRUE(text.starts_with("m ")) << text.substr(0, 20);
    EXPECT_TRUE(text.ends_with(" z ")) << text.substr(text.size() - std::min<size_t>(text.size(), 20));
    auto tokens = splitAtSpaces(text);
    EXPECT_EQ(tokens.back(), "") << "the text ends with one space";
    // Drops the empty token behind the final space. There is always a token to remove, since the
    // split returns at least one even for empty text.
    tokens.pop_back();

    std::vector<Segment> segments;
    bool subPathOpen = false;
    for (auto const& token : tokens)
    {
        if (token == "m" || token == "l" || token == "c" || token == "z")
        {
            if (token == "m")
                EXPECT_FALSE(subPathOpen) << "a sub-path starts before the previous one was closed";
            else
                EXPECT_TRUE(subPathOpen) << "'" << token << "' outside a sub-path";
            subPathOpen = token != "z";
            segments.push_back({token[0], {}});
        }
        else
        {
            if (!std::regex_match(token, plainDecimal))
            {
                ADD_FAILURE() << "token '" << token << "' is neither a command nor a plain decimal";
                continue;
            }
            // A number ahead of the first command has no segment to go to. The check for a leading
            // "m " has already failed for such a text, so stopping here hides nothing.
            if (segments.empty())
                return segments;
            segments.back().coordinates.push_back(std::stof(token));
        }
    }
    EXPECT_FALSE(subPathOpen) << "the last sub-path is not closed";

    // Counts can only be judged once all numbers are collected. Twelve numbers after one 'c' are
    // two curves in a row, so multiples of six pass.
    for (auto const& s : segments)
    {
        size_t const n = s.coordinates.size();
        switch (s.command)
        {
        case 'm': EXPECT_EQ(n, 2u); break;
        case 'l': EXPECT_TRUE(n >= 2 && n % 2 == 0) << "line with " << n << " numbers"; break;
        case 'c': EXPECT_TRUE(n >= 6 && n % 6 == 0) << "curve with " << n << " numbers"; break;
        default: EXPECT_EQ(n, 0u) << "numbers after 'z'";
        }
    }
    return segments;
}

Extents extentsOf(std::vector<Segment> const& segments)
{
    // Starts inverted so that the first point sets all four bounds. Without any point the box
    // stays inverted and the comparisons in the tests fail. Curve control points count as well, so
    // the box can be larger than the drawn shape.
    Extents e{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
              std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    for (auto const& s : segments)
        for (size_t i = 0; i + 1 < s.coordinates.size(); i += 2)
        {
            e.xMin = std::min(e.xMin, s.coordinates[i]);
            e.xMax = std::max(e.xMax, s.coordinates[i]);
            e.yMin = std::min(e.yMin, s.coordinates[i + 1]);
            e.yMax = std::max(e.yMax, s.coordinates[i + 1]);
        }
    return e;
}

/** The title's interpolation between two key frames: same segment count and commands, coordinates blended. */
std::vector<Segment> interpolate(std::vector<Segment> const& lower, std::vector<Segment> const& upper, float h)
{
    // An h of 0 gives lower and 1 gives upper; 136.1 and 120.4 at 0.5 give 128.25.
    if (lower.size() != upper.size())
        throw std::runtime_error("size mismatch");
    std::vector<Segment> result;
    for (size_t i = 0; i < lower.size(); ++i)
    {
        if (lower[i].command != upper[i].command)
            throw std::runtime_error("mark mismatch");
        // Only a shorter upper segment is refused, because the loop below indexes it by the length
        // of lower. Extra numbers in upper are ignored here; the key-frame test demands equal
        // counts.
        if (lower[i].coordinates.size() > upper[i].coordinates.size())
            throw std::runtime_error("coordinate count mismatch");
        Segment s{lower[i].command, {}};
        for (size_t k = 0; k < lower[i].coordinates.size(); ++k)
            s.coordinates.push_back(lower[i].coordinates[k]
                                    + (upper[i].coordinates[k] - lower[i].coordinates[k]) * h);
        result.push_back(std::move(s));
    }
    return result;
}

} // namespace

TEST(TitleOutlines, DocumentHoldsThreeWordsAtThreeAmounts)
{
    auto const document = titleDocument();
    ASSERT_TRUE(document.is_object());
    std::set<std::string> members;
    for (auto const& [name, word] : document.items())
    {
        members.insert(name);
        ASSERT_TRUE(word.is_object()) << name;
        std::set<std::string> frames;
        for (auto const& [amount, path] : word.items())
        {
            frames.insert(amount);
            EXPECT_TRUE(path.is_string()) << name << "/" << amount;
        }
        // Comparing whole sets makes an unexpected extra key fail just like a missing one.
        EXPECT_EQ(frames, (std::set<std::string>{"0", "100", "200"})) << name;
    }
    EXPECT_EQ(members, (std::set<std::string>{"2", "7", "13"}));
}

TEST(TitleOutlines, KeyFramesKeepThePathRulesAndTheirPlaces)
{
    auto const document = titleDocument();
    for (auto const& word : kWords)
    {
        std::vector<std::vector<Segment>> frames;
        for (int f = 0; f < 3; ++f)
        {
            SCOPED_TRACE(testing::Message() << word.word << " at " << kKeyFrames[f]);
            // A missing key or a value that is not a string throws here and ends the test.
            frames.push_back(parseStrictly(document.at(word.member).at(kKeyFrames[f]).get<std::string>()));
            auto const e = extentsOf(frames.back());
            auto const& want = word.frames[f];
            EXPECT_NEAR(e.xMin, want.xMin, 2.0f);
            EXPECT_NEAR(e.xMax, want.xMax, 2.0f);
            EXPECT_NEAR(e.yMin, want.yMin, 2.0f);
            EXPECT_NEAR(e.yMax, want.yMax, 2.0f);
        }

        // The trace inside the loop above ended with each pass, so the word is named again for the
        // comparisons between frames.
        SCOPED_TRACE(word.word);
        for (int f = 1; f < 3; ++f)
        {
            // Has to be fatal, as the loop below indexes both frames by the size of the first.
            ASSERT_EQ(frames[f].size(), frames[0].size()) << "key frame " << kKeyFrames[f];
            for (size_t i = 0; i < frames[0].size(); ++i)
            {
                EXPECT_EQ(frames[f][i].command, frames[0][i].command) << "segment " << i;
                EXPECT_EQ(frames[f][i].coordinates.size(), frames[0][i].coordinates.size()) << "segment " << i;
            }
        }
    }
}

TEST(TitleOutlines, WordsInterpolateBetweenKeyFrames)
{
    auto const document = titleDocument();
    for (auto const& word : kWords)
    {
        SCOPED_TRACE(word.word);
        std::vector<std::vector<Segment>> frames;
        for (auto const* amount : kKeyFrames)
            frames.push_back(parseStrictly(document.at(word.member).at(amount).get<std::string>()));

        // Amount 50 lies halfway between key frames 0 and 100, 150 between 100 and 200.
        for (int lower = 0; lower < 2; ++lower)
        {
            // Declared outside the macro so the result outlives the statement that is checked for
            // exceptions.
            std::vector<Segment> blended;
            ASSERT_NO_THROW(blended = interpolate(frames[lower], frames[lower + 1], 0.5f));
            auto const e = extentsOf(blended);
            auto const& a = word.frames[lower];
            auto const& b = word.frames[lower + 1];
            // A blend at 0.5 cannot leave the box around both frames. For "tube" between 0 and
            // 100, xMin must be at least 120.4 - 2 = 118.4 and xMax at most 284.2 + 2 = 286.2.
            EXPECT_GE(e.xMin, std::min(a.xMin, b.xMin) - 2.0f);
            EXPECT_LE(e.xMax, std::max(a.xMax, b.xMax) + 2.0f);
            EXPECT_GE(e.yMin, std::min(a.yMin, b.yMin) - 2.0f);
            EXPECT_LE(e.yMax, std::max(a.yMax, b.yMax) + 2.0f);
        }
    }
}

} // namespace title_outlines_test
