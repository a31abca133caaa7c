#pragma once

// Text blobs: immutable runs of positioned glyphs, each with its font and
// (optionally) its UTF-8 text and clusters. Built by SkTextBlobBuilder on one
// thread, drawn on any.

#include "platform/canvas/SkFont.h"
#include "platform/canvas/SkPoint.h"
#include "platform/canvas/SkRect.h"
#include "platform/canvas/SkRefCnt.h"

#include <cstdint>
#include <vector>

class SkTextBlobBuilder;

class SkTextBlob : public SkRefCnt
{
public:
    /** Walks the runs in order. */
    class Iter
    {
    public:
        struct Run
        {
            SkFont fFont;
            int fGlyphCount = 0;
            SkGlyphID const* fGlyphIndices = nullptr;
            SkPoint const* fPositions = nullptr; // relative to the blob's origin
        };
        explicit Iter(SkTextBlob const& blob) : fBlob(blob) {}
        /** Fills the next run; false when there is none. */
        bool next(Run* run);

    private:
        SkTextBlob const& fBlob;
        std::size_t fIndex = 0;
    };

    ~SkTextBlob() override;

private:
    friend class SkTextBlobBuilder;
    friend class SkCanvas;   // reads a run's text for the drawn-text observer
    struct RunData
    {
        SkFont font;
        std::vector<SkGlyphID> glyphs;
        std::vector<SkPoint> positions;
        std::vector<char> utf8;
        std::vector<std::uint32_t> clusters;
    };
    std::vector<RunData> fRuns;
};

class SkTextBlobBuilder
{
public:
    /** Where a run's glyphs, positions (x, y pairs), text and clusters go. */
    struct RunBuffer
    {
        SkGlyphID* glyphs = nullptr;
        float* pos = nullptr;
        char* utf8text = nullptr;
        std::uint32_t* clusters = nullptr;
        SkPoint* points() const { return reinterpret_cast<SkPoint*>(pos); }
    };

    SkTextBlobBuilder();
    ~SkTextBlobBuilder();

    /** A run of `count` glyphs with a position each and `textByteCount` bytes
        of text (clusters are allocated with the text). The buffer stays valid
        until the next allocation or make(). Bounds are not used. */
    RunBuffer const& allocRunTextPos(SkFont const& font, int count, int textByteCount, SkRect const* bounds = nullptr);

    /** The blob of the runs so far (null when there are none); the builder starts empty again. */
    sk_sp<SkTextBlob> make();

private:
    std::vector<SkTextBlob::RunData> fRuns;
    RunBuffer fBuffer;
};
