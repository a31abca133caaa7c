#pragma once

// Typefaces: one face of a font file, at one variation position.
//
// A typeface is immutable and shared by reference count across threads. It
// stands for a face instance (text/FaceInstance.h): the file, the face index
// and the design coordinates. Typefaces made from bytes are backed by a file
// that fontconfig can read: the bytes are written once into the user's cache
// folder under a name derived from their content.

#include "platform/canvas/SkData.h"
#include "platform/canvas/SkRefCnt.h"

#include <cstdint>
#include <memory>

namespace canvastext
{
class FaceInstance;
}

using SkFourByteTag = std::uint32_t;

constexpr SkFourByteTag SkSetFourByteTag(char a, char b, char c, char d)
{
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) << 24)
         | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 16)
         | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 8)
         | static_cast<std::uint32_t>(static_cast<std::uint8_t>(d));
}

/** What a clone changes: the variation design position and the face index. */
struct SkFontArguments
{
    struct VariationPosition
    {
        struct Coordinate
        {
            SkFourByteTag axis;
            float value;
        };
        Coordinate const* coordinates = nullptr;
        int coordinateCount = 0;
    };

    SkFontArguments& setCollectionIndex(int index)
    {
        fCollectionIndex = index;
        return *this;
    }
    SkFontArguments& setVariationDesignPosition(VariationPosition position)
    {
        fVariationDesignPosition = position;
        return *this;
    }
    int getCollectionIndex() const { return fCollectionIndex; }
    VariationPosition getVariationDesignPosition() const { return fVariationDesignPosition; }

private:
    int fCollectionIndex = 0;
    VariationPosition fVariationDesignPosition;
};

class SkTypeface : public SkRefCnt
{
public:
    /** Face `index` of a font file; null when the file cannot be read as a font. */
    static sk_sp<SkTypeface> MakeFromFile(char const path[], int index = 0);
    /** Face `index` of font bytes (copied out first); null when they are no font. */
    static sk_sp<SkTypeface> MakeFromData(sk_sp<SkData> data, int index = 0);

    /** The same face at the arguments' variation position: the given axes
        take their values, the others keep this typeface's. Null when the
        face cannot be opened at the arguments' index. */
    sk_sp<SkTypeface> makeClone(SkFontArguments const& arguments) const;

    /** The face instance behind the typeface (for the text layer's own code). */
    std::shared_ptr<canvastext::FaceInstance const> const& instance() const { return mInstance; }

    explicit SkTypeface(std::shared_ptr<canvastext::FaceInstance const> instance);
    ~SkTypeface() override;

private:
    std::shared_ptr<canvastext::FaceInstance const> mInstance;
};
