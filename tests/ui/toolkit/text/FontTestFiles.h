#pragma once

// The committed typefaces of resources/fonts/ opened through FreeType, and
// what the font tests ask of them.

#include "tests/support/SourceTreeFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/** The typefaces as the editor finds them: the two installed ones and the three embedded ones. */
inline std::filesystem::path fontFile(std::string const& name)
{
    return sourceTreePath("resources/fonts") / name;
}

/** One FreeType library and one face of a font file; the bytes stay with the face. */
class FontFace
{
public:
    explicit FontFace(std::filesystem::path const& file) : mBytes(wholeFile(file))
    {
        if (mBytes.empty())
            throw std::runtime_error("cannot read " + file.string());
        if (FT_Init_FreeType(&mLibrary) != 0)
            throw std::runtime_error("FreeType did not start");
        if (FT_New_Memory_Face(mLibrary, reinterpret_cast<FT_Byte const*>(mBytes.data()),
                               static_cast<FT_Long>(mBytes.size()), 0, &mFace)
            != 0)
        {
            FT_Done_FreeType(mLibrary);
            throw std::runtime_error("FreeType cannot open " + file.string());
        }
    }
    ~FontFace()
    {
        FT_Done_Face(mFace);
        FT_Done_FreeType(mLibrary);
    }
    FontFace(FontFace const&) = delete;
    FontFace& operator=(FontFace const&) = delete;

    FT_Face face() const { return mFace; }
    std::string const& bytes() const { return mBytes; }

    /** Every character of the character map, ascending. */
    std::vector<std::uint32_t> characters() const
    {
        std::vector<std::uint32_t> found;
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(mFace, &index); index != 0; c = FT_Get_Next_Char(mFace, c, &index))
            found.push_back(static_cast<std::uint32_t>(c));
        return found;
    }

    /** Whether the character's glyph has an outline enclosing some area. */
    bool hasInk(std::uint32_t character) const
    {
        FT_UInt const index = FT_Get_Char_Index(mFace, character);
        if (index == 0 || FT_Load_Glyph(mFace, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
            return false;
        FT_Outline const& outline = mFace->glyph->outline;
        if (outline.n_contours == 0)
            return false;
        FT_BBox box;
        FT_Outline_Get_CBox(&outline, &box);
        return box.xMax > box.xMin && box.yMax > box.yMin;
    }

    /** Sets the variation coordinates by axis tag ("wght", "wdth", "slnt"); other axes keep their defaults. */
    void setDesign(std::initializer_list<std::pair<const char*, double>> coordinates)
    {
        FT_MM_Var* variation = nullptr;
        if (FT_Get_MM_Var(mFace, &variation) != 0)
            throw std::runtime_error("not a variable font");
        std::vector<FT_Fixed> values(variation->num_axis);
        for (FT_UInt i = 0; i < variation->num_axis; ++i)
        {
            values[i] = variation->axis[i].def;
            for (auto const& [tag, value] : coordinates)
                if (variation->axis[i].tag == FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]))
                    values[i] = static_cast<FT_Fixed>(value * 65536.0);
        }
        FT_Done_MM_Var(mLibrary, variation);
        if (FT_Set_Var_Design_Coordinates(mFace, static_cast<FT_UInt>(values.size()), values.data()) != 0)
            throw std::runtime_error("variation coordinates refused");
    }

private:
    std::string mBytes;
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

/** A variation instance of the installed text font: weight, width and slant. */
struct TextInstance
{
    double weight;
    double width;
    double slant;
};

/** The eight instances of the installed text font that the editor's text styles use. */
inline constexpr TextInstance kTextInstances[] = {
    {600, 90, 0}, {500, 90, -10}, {800, 100, 0}, {800, 60, 0}, {800, 50, 0}, {500, 50, -10}, {550, 80, 0}, {700, 50, 0},
};

/** The characters of the numbers font, as the embedded resources describe it. */
inline std::vector<std::uint32_t> numbersFontCharacters()
{
    std::vector<std::uint32_t> characters;
    for (char c : std::string("0123456789 +-./:ABCDEFGIKLMNOPRSTUXabdefikmnoptux"))
        characters.push_back(static_cast<unsigned char>(c));
    std::pair<std::uint32_t, std::uint32_t> const ranges[] = {
        {0x00B0, 0x00B0}, {0x2009, 0x2009}, {0x2206, 0x2206}, {0x266D, 0x266D}, {0x266F, 0x266F},
        {0x2714, 0x2714}, {0xE100, 0xE100}, {0xE104, 0xE104}, {0xE110, 0xE115}, {0xE118, 0xE121},
        {0xE202, 0xE204}, {0xE207, 0xE208}, {0xE236, 0xE238}, {0xE23A, 0xE23B}, {0xE800, 0xE80D},
        {0xE906, 0xE907}, {0xEB00, 0xEB06}, {0xEC00, 0xEC06},
    };
    for (auto const& [first, last] : ranges)
        for (std::uint32_t c = first; c <= last; ++c)
            characters.push_back(c);
    return characters;
}

/** Characters drawn as blank space: they are mapped but carry no ink. */
inline bool isBlank(std::uint32_t character)
{
    return character == 0x20 || character == 0x2009 || character == 0xA0;
}
