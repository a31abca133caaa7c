/*
 * Draws three words whose shapes and colours follow the panel's settings. The constructor parses a
 * JSON document into key frames, one set per word, and must do so before its first update. Each
 * update picks or blends an outline as path text, converts that text to a drawable path, works out
 * the fill colours and marks the layer dirty. Drawing then only paints the stored results. Each
 * glyph set caches its last blend, so an unchanged amount between two key frames is not blended
 * again.
 */
#include "ui/panel/QVL0047VariableFontSketch.h"

#include "definitions/WMKDisplayDefinition.h"
#include "dsp/core/QVLCheckedLookup.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace
{
/** The display definition whose text holds the glyph document. */
constexpr int kTitleDefinition = 3;
/** Document members: the amount parameters of the tube, tape and opto stages. */
constexpr char const* kTubeMember = "2";
constexpr char const* kTapeMember = "7";
constexpr char const* kOptoMember = "13";

/** A path text needs at least a move with its two numbers, a line command and a close. */
constexpr std::size_t kMinimumTokens = 5;

/** Brightness of the grey the words fade to at low drive. */
constexpr float kLightGrey = 0.95f;
constexpr float kDarkGrey = 0.2f;

juce::uint8 channel(float c)
{
    // The negated test also catches NaN, which would otherwise reach the rounding below. In
    // between, 0.5 becomes 127.5 and rounds to 128.
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(c * 255.0f));
}

/** alpha x on x a rounded and kept within 0 to 255 (NaN gives 0). */
juce::uint8 scaledAlpha(juce::uint8 alpha, float on, float a)
{
    float const scaled = static_cast<float>(alpha) * on * a;
    if (!(scaled > 0.0f))
        return 0;
    // std::lround returns long, so the limit has to be a long as well for std::min to compile.
    // With alpha 255, switch 1 and a = 0.592 the result is 151.
    return static_cast<juce::uint8>(std::min(std::lround(scaled), 255L));
}

// Keys are converted to integers so that the map sorts them by value: as text, "100" would come
// before "20". interpolatePaths relies on this ascending order. A value that is not a string makes
// the JSON library throw.
void readKeyFrames(nlohmann::json& document, char const* member, QVL0047VariableFontSketch::GlyphSet& set)
{
    // Non-const access on purpose: a missing member reads as null and gives no key frames.
    for (auto const& [key, text] : document[member].items())
        set.keyFrames[std::stoi(key)] = QVL0047VariableFontSketch::parsePath(text.get<std::string>());
}

} // namespace

QVL0047VariableFontSketch::QVL0047VariableFontSketch(int elementId)
    : QVLSketch(elementId)
{
    mDrawOrder = 10;
    defineSkiaDrawLayer(0, [this](SkCanvas* canvas) { drawTitle(canvas); });
    mDocument = nlohmann::json::parse(checkedAt(displayDefinitions, kTitleDefinition).text);
    readKeyFrames(mDocument, kTubeMember, mTubeGlyphs);
    readKeyFrames(mDocument, kTapeMember, mTapeGlyphs);
    readKeyFrames(mDocument, kOptoMember, mOptoGlyphs);
    // Gives the words outlines and colours before the first draw. At amount 0 a key frame 0 is
    // used unblended.
    update(0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f);
}

QVL0047VariableFontSketch::~QVL0047VariableFontSketch() = default;

void QVL0047VariableFontSketch::update(float tubeAmount, float tapeAmount, float drive, float tubeOn, float tapeOn,
                                       float optoAmount, float optoOn, float masterOn)
{
    // Outlines come first because they can throw; in that case the colours keep their old values
    // and the layer is not marked.
    setOutline(mTube, mTubeGlyphs, tubeAmount);
    setOutline(mTape, mTapeGlyphs, tapeAmount);
    setOutline(mOpto, mOptoGlyphs, optoAmount);

    auto const& base = mDarkScheme ? mDefinition->darkColour : mDefinition->colour;
    juce::Colour const baseColour(channel(base.red), channel(base.green), channel(base.blue), juce::uint8{255});
    // The three floats are hue, saturation and brightness, so zero saturation gives a pure grey.
    juce::Colour const grey(0.0f, 0.0f, mDarkScheme ? kDarkGrey : kLightGrey, juce::uint8{255});

    // e: how far the drive has brought the words out of the grey; 0 with the master switch off.
    float const e = (drive + 100.0f) / 200.0f * masterOn;
    // The second argument is the share of grey. It is 0.9 at e = 0, so a tenth of the element's
    // colour always remains, 0.45 at e = 0.5 and 0 at e = 1.
    auto const word = baseColour.interpolatedWith(grey, 1.0f - (0.9f * e + 0.1f));
    // The opacity rises with the drive too: about 0.59 at e = 0, 0.82 at e = 0.5 and 1 at e = 1. A
    // switch at 0 makes its word fully transparent whatever this value is.
    float const a = std::sqrt(0.65f * e + 0.35f);
    mTube.fillColour = word.withAlpha(scaledAlpha(word.getAlpha(), tubeOn, a)).getARGB();
    mTape.fillColour = word.withAlpha(scaledAlpha(word.getAlpha(), tapeOn, a)).getARGB();
    mOpto.fillColour = word.withAlpha(scaledAlpha(word.getAlpha(), optoOn, a)).getARGB();

    if (!mLayers.empty())
        mLayers[0].mState = SkiaDrawLayer::State::dirty;
}

bool QVL0047VariableFontSketch::hitTest(juce::Point<float>)
{
    return false;
}

QVL0047VariableFontSketch::ParsedPath QVL0047VariableFontSketch::parsePath(std::string const& text)
{
    std::vector<std::string> tokens;
    std::istringstream stream(text);
    // Two spaces in a row yield an empty token, which ends the reading below. A single space at
    // the end yields none, so text from writePath can be read back.
    for (std::string token; std::getline(stream, token, ' ');)
        tokens.push_back(token);
    if (tokens.size() < kMinimumTokens)
        throw std::runtime_error("QVL0047VariableFontSketch wrong token count");

    ParsedPath path;
    // A bad token ends the reading: what was read stays, the text stays empty.
    try
    {
        for (auto const& token : tokens)
        {
            if (token.empty())
                return path;
            // std::isalpha needs a value in unsigned char's range; a negative char would be
            // undefined behaviour.
            auto const first = static_cast<unsigned char>(token.front());
            if (std::isalpha(first) != 0)
            {
                // A "z" makes no segment of its own but closes the one before it, so "m 1 2 l 3 4
                // z" gives two segments, the second closed.
                if (token.front() != 'z')
                    path.segments.push_back({token.front(), {}, false});
                else if (!path.segments.empty())
                    path.segments.back().closed = true;
                else
                    return path;
                continue;
            }
            // A number before the first command has no segment to belong to.
            if (path.segments.empty())
                return path;
            path.segments.back().coordinates.push_back(std::stof(token));
        }
    }
    catch (std::exception const&)
    {
        return path;
    }
    // Reached only when every token was read. A frame that stopped early has no text and shows
    // nothing at its own key, yet its segments still take part in blends.
    writePath(path);
    return path;
}

// The result refers to text inside the set or to a shared empty string, so use it before the next
// blend of the same set overwrites it.
std::string const& QVL0047VariableFontSketch::interpolatePaths(GlyphSet& set, float w)
{
    static std::string const none;
    if (w == set.currentWeight)
        return set.current.text;
    // Beyond int's range (or NaN) no key frame can match.
    if (!(w > static_cast<float>(std::numeric_limits<int>::min()) && w < static_cast<float>(std::numeric_limits<int>::max())))
        return none;

    // The fraction is dropped for the search only: 100.6 gives 100 and returns that frame
    // unblended, while 50.5 between frames 0 and 100 blends with h = 0.505.
    int const u = static_cast<int>(w);
    int v = 0;
    for (auto const& [key, frame] : set.keyFrames)
    {
        if (key == u)
            return frame.text;
        if (v < u && u < key)
        {
            blend(set, checkedAt(set.keyFrames, v), frame, (w - static_cast<float>(v)) / static_cast<float>(key - v));
            // Stored after blend has succeeded, so if blend throws, the cached weight still
            // belongs to the cached text.
            set.currentWeight = w;
            return writePath(set.current);
        }
        v = key;
    }
    return none;
}

std::string const& QVL0047VariableFontSketch::writePath(ParsedPath& path)
{
    auto& text = path.text;
    text.clear();
    char number[64];
    for (auto const& segment : path.segments)
    {
        text += segment.command;
        text += ' ';
        for (float const c : segment.coordinates)
        {
            // std::to_chars ignores the locale, so the decimal separator is always a point. The
            // largest float needs 43 characters in this format, which fits the buffer. A closed
            // "m" segment with 1.5 and 2 becomes "m 1.50 2.00 z ".
            auto const written = std::to_chars(number, number + sizeof(number), c, std::chars_format::fixed, 2);
            text.append(number, written.ptr);
            text += ' ';
        }
        if (segment.closed)
            text += "z ";
    }
    return text;
}

void QVL0047VariableFontSketch::blend(GlyphSet& set, ParsedPath const& lower, ParsedPath const& upper, float h)
{
    if (lower.segments.size() != upper.segments.size())
        throw std::runtime_error("QVL0047VariableFontSketch size mismatch");
    auto& segments = set.current.segments;
    segments.resize(lower.segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i)
    {
        auto const& l = lower.segments[i];
        auto const& u = upper.segments[i];
        if (l.command != u.command)
            throw std::runtime_error("QVL0047VariableFontSketch mark mismatch");
        if (l.coordinates.size() != u.coordinates.size())
            throw std::runtime_error("QVL0047VariableFontSketch size mismatch");
        auto& out = segments[i];
        out.command = l.command;
        // The lower frame alone decides whether the segment is closed; the upper frame's flag is
        // not compared.
        out.closed = l.closed;
        out.coordinates.resize(l.coordinates.size());
        for (std::size_t k = 0; k < out.coordinates.size(); ++k)
            out.coordinates[k] = l.coordinates[k] + (u.coordinates[k] - l.coordinates[k]) * h;
    }
}

// Passes the outline through its text form, which rounds blended coordinates to hundredths. Empty
// text leaves the path empty, so the word disappears for amounts outside the key frames.
void QVL0047VariableFontSketch::setOutline(juce::WMDrawingData::Item& item, GlyphSet& set, float amount)
{
    juce::Path outline;
    outline.restoreFromString(juce::StringRef(interpolatePaths(set, amount).c_str()));
    item.path = juce::WMKHelpers::toSkPath(outline);
}

void QVL0047VariableFontSketch::drawTitle(SkCanvas* canvas)
{
    mTube.draw(canvas);
    mTape.draw(canvas);
    mOpto.draw(canvas);
}
