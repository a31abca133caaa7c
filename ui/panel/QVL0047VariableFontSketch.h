#pragma once

#include "ui/sketch/QVLSketch.h"
#include "ui/toolkit/resources/WMDrawingData.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

/**
    The panel's title: the names of the three stages (tube, tape, Opto) in a
    script face. Each word's outline morphs with its stage's amount between
    key-frame outlines held as path text in the element's display definition,
    fades out when its stage is off, and all words shift from a faded grey
    towards the element's colour as the drive rises (grey with the master
    switch off).

    The document holds, per amount parameter ("2", "7", "13"), key frames
    keyed by amount ("0", "100", "200") whose values are path texts in the
    format of juce::Path's text form: single-space separated tokens, command
    letters m, l, c and z, plain decimal numbers.

    The title never takes mouse input. Threads: built on the message thread,
    updated and drawn on the render thread under the host's mutex.
*/
class QVL0047VariableFontSketch : public QVLSketch
{
public:
    struct Segment
    {
        char command = 0;
        std::vector<float> coordinates;
        /** A "z" followed the segment. */
        bool closed = false;
    };

    struct ParsedPath
    {
        std::vector<Segment> segments;
        /** The path text written from the segments (writePath). */
        std::string text;
    };

    struct GlyphSet
    {
        /** Outlines keyed by the amount at which they apply. */
        std::map<int, ParsedPath> keyFrames;
        /** The last interpolated outline. */
        ParsedPath current;
        /** The amount of the last interpolation; -1 until the first. */
        float currentWeight = -1.0f;
    };

    /**
        Builds the key frames from the definition's document and makes the
        first update (amounts 0, drive 0.5, every switch on). Throws
        std::runtime_error("QVL0047VariableFontSketch wrong token count") for
        a path text of fewer than 5 tokens; the JSON library's or std::stoi's
        exception for a malformed document or key.
    */
    explicit QVL0047VariableFontSketch(int elementId);
    ~QVL0047VariableFontSketch() override;

    /**
        Rebuilds the three word outlines for the amounts (0 to 200) and sets
        their colours from the drive (-100 to 100) and the switches (0 or 1).
        Throws std::runtime_error("QVL0047VariableFontSketch size mismatch" or
        "... mark mismatch") for key frames that do not correspond, and
        std::out_of_range("map::at:  key not found") for an amount below the
        first key when there is no key frame 0.
    */
    void update(float tubeAmount, float tapeAmount, float drive, float tubeOn, float tapeOn, float optoAmount,
                float optoOn, float masterOn);

    /** Never hit: the title lies under the panel's controls. */
    bool hitTest(juce::Point<float> p) override;

    /**
        Reads a path text. Fewer than 5 tokens: std::runtime_error("QVL0047VariableFontSketch
        wrong token count"). An empty or unreadable token, or a number before
        the first command, ends the reading there without an error.
    */
    static ParsedPath parsePath(std::string const& text);
    /** The outline at weight w, as path text; empty when w lies outside the key frames. */
    static std::string const& interpolatePaths(GlyphSet& set, float w);
    /** Writes path's text from its segments (two decimals per number) and returns it. */
    static std::string const& writePath(ParsedPath& path);

    nlohmann::json mDocument;
    /** In drawing order: tube, tape, Opto. */
    juce::WMDrawingData::Item mTube;
    juce::WMDrawingData::Item mTape;
    juce::WMDrawingData::Item mOpto;
    GlyphSet mTubeGlyphs;
    GlyphSet mTapeGlyphs;
    GlyphSet mOptoGlyphs;

private:
    /** set's current outline between two key frames at h (0: lower, 1: upper); refuses frames that do not correspond. */
    static void blend(GlyphSet& set, ParsedPath const& lower, ParsedPath const& upper, float h);
    static void setOutline(juce::WMDrawingData::Item& item, GlyphSet& set, float amount);
    void drawTitle(SkCanvas* canvas);
};
