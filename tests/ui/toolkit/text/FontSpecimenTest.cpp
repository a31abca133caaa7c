// A specimen of the editor's typefaces drawn with JUCE's software renderer
// (outlines from FreeType): the installed text font at the eight instances the
// text styles use, and every character of the three embedded fonts in a cell
// of its own. The image is saved as a PNG in the build folder to be looked at;
// the probes check that every mapped character leaves ink in its cell (the
// spaces excepted) and that the narrowest width draws digits half as wide.

#include "tests/ui/toolkit/text/FontTestFiles.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifndef VARN_TEST_IMAGES_DIR
#error "VARN_TEST_IMAGES_DIR must name the folder for the pictures the tests draw"
#endif

namespace font_specimen_test {

namespace
{

constexpr int kImageWidth = 1400;
constexpr int kCell = 40;
constexpr int kCellsPerRow = kImageWidth / kCell;

/** The outline of a glyph as a path at the given pixel size, its origin at (x, baseline); returns the advance. */
float appendGlyph(juce::Path& path, FT_Face face, FT_UInt glyph, float sizePixels, float x, float baseline)
{
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(sizePixels * 64.0f), 72, 72);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return 0.0f;

    struct Target
    {
        juce::Path* path;
        float x;
        float baseline;
        juce::Point<float> at(FT_Vector const* v) const
        {
            return {x + static_cast<float>(v->x) / 64.0f, baseline - static_cast<float>(v->y) / 64.0f};
        }
    } target{&path, x, baseline};

    FT_Outline_Funcs funcs{};
    funcs.move_to = [](FT_Vector const* to, void* user) {
        auto* t = static_cast<Target*>(user);
        t->path->closeSubPath();
        t->path->startNewSubPath(t->at(to));
        return 0;
    };
    funcs.line_to = [](FT_Vector const* to, void* user) {
        auto* t = static_cast<Target*>(user);
        t->path->lineTo(t->at(to));
        return 0;
    };
    funcs.conic_to = [](FT_Vector const* control, FT_Vector const* to, void* user) {
        auto* t = static_cast<Target*>(user);
        t->path->quadraticTo(t->at(control), t->at(to));
        return 0;
    };
    funcs.cubic_to = [](FT_Vector const* c1, FT_Vector const* c2, FT_Vector const* to, void* user) {
        auto* t = static_cast<Target*>(user);
        t->path->cubicTo(t->at(c1), t->at(c2), t->at(to));
        return 0;
    };
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &target);
    path.closeSubPath();
    return static_cast<float>(face->glyph->advance.x) / 64.0f;
}

/** Draws a line of text (one glyph per character, no shaping) from (x, baseline); returns the end's x. */
float drawText(juce::Graphics& g, FontFace const& font, std::u32string const& text, float size, float x, float baseline)
{
    juce::Path path;
    for (char32_t c : text)
        x += appendGlyph(path, font.face(), FT_Get_Char_Index(font.face(), c), size, x, baseline);
    g.fillPath(path);
    return x;
}

/** Whether any pixel of the area is darker than the background. */
bool inked(juce::Image const& image, juce::Rectangle<int> area)
{
    juce::Image::BitmapData const pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixels.getPixelColour(x, y).getBrightness() < 0.5f)
                return true;
    return false;
}

/** The width of the inked columns of a band, from the first to the last. */
int inkWidth(juce::Image const& image, juce::Rectangle<int> band)
{
    int first = -1;
    int last = -1;
    for (int x = band.getX(); x < band.getRight(); ++x)
        if (inked(image, {x, band.getY(), 1, band.getHeight()}))
        {
            first = first < 0 ? x : first;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}

struct Grid
{
    std::string file;
    std::vector<std::uint32_t> characters;
    int top;
};

TEST(FontSpecimen, everyCharacterInksItsCellAndTheNarrowestWidthHalvesTheDigits)
{
    FontFace textFont(fontFile(".textv.1"));
    FontFace const numbers(fontFile("QvlNumbersCompressed.ttf"));
    FontFace const symbols(fontFile("PluginSymbols.otf"));
    FontFace const display(fontFile("CustomEmbedFont.ttf"));

    constexpr int kTextRow = 56;
    constexpr float kTextSize = 36.0f;
    int const textHeight = kTextRow * static_cast<int>(std::size(kTextInstances));
    auto const rowsFor = [](std::size_t count) { return static_cast<int>((count + kCellsPerRow - 1) / kCellsPerRow); };

    std::vector<Grid> grids = {{"QvlNumbersCompressed.ttf", numbers.characters(), 0},
                               {"PluginSymbols.otf", symbols.characters(), 0},
                               {"CustomEmbedFont.ttf", display.characters(), 0}};
    FontFace const* const gridFonts[] = {&numbers, &symbols, &display};
    int top = textHeight + 16;
    for (auto& grid : grids)
    {
        grid.top = top;
        top += rowsFor(grid.characters.size()) * kCell + 16;
    }

    juce::Image image(juce::Image::RGB, kImageWidth, top, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);

    // The text font at each instance, digits apart so that their ink can be measured.
    std::u32string const digits = U"0123456789";
    std::vector<juce::Rectangle<int>> digitBands;
    for (std::size_t i = 0; i < std::size(kTextInstances); ++i)
    {
        auto const& instance = kTextInstances[i];
        textFont.setDesign({{"wght", instance.weight}, {"wdth", instance.width}, {"slnt", instance.slant}});
        float const baseline = static_cast<float>(kTextRow * i) + 42.0f;
        g.setColour(juce::Colours::black);
        drawText(g, textFont, digits, kTextSize, 10.0f, baseline);
        digitBands.push_back({0, kTextRow * static_cast<int>(i), 420, kTextRow});
        drawText(g, textFont, U"Varn Quillfern: Drive 12.5 dB, Tone 440 Hz", kTextSize, 440.0f, baseline);
    }

    // Every character of each embedded font in its cell.
    for (std::size_t f = 0; f < grids.size(); ++f)
    {
        auto const& grid = grids[f];
        for (std::size_t i = 0; i < grid.characters.size(); ++i)
        {
            int const x = static_cast<int>(i % kCellsPerRow) * kCell;
            int const y = grid.top + static_cast<int>(i / kCellsPerRow) * kCell;
            g.setColour(juce::Colour(0xffdde4f0));
            g.drawRect(x, y, kCell, kCell, 1);
            g.setColour(juce::Colours::black);
            juce::Path path;
            FT_Face const face = gridFonts[f]->face();
            float const advance = appendGlyph(path, face, FT_Get_Char_Index(face, grid.characters[i]), 24.0f, 0.0f, 0.0f);
            path.applyTransform(juce::AffineTransform::translation(static_cast<float>(x) + (kCell - advance) / 2.0f,
                                                                   static_cast<float>(y) + 30.0f));
            g.fillPath(path);
        }
    }

    auto const folder = std::filesystem::path(VARN_TEST_IMAGES_DIR);
    std::filesystem::create_directories(folder);
    juce::File const png(juce::String((folder / "fonts.png").string()));
    png.deleteFile();
    {
        juce::FileOutputStream out(png);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    std::cout << "[ specimen ] " << png.getFullPathName() << std::endl;

    for (std::size_t f = 0; f < grids.size(); ++f)
    {
        auto const& grid = grids[f];
        for (std::size_t i = 0; i < grid.characters.size(); ++i)
        {
            juce::Rectangle<int> const cell(static_cast<int>(i % kCellsPerRow) * kCell + 1,
                                            grid.top + static_cast<int>(i / kCellsPerRow) * kCell + 1, kCell - 2,
                                            kCell - 2);
            EXPECT_EQ(inked(image, cell), !isBlank(grid.characters[i]))
                << grid.file << std::hex << " U+" << grid.characters[i];
        }
    }

    // Instances 2 and 4: weight 800 and slant 0 at widths 100 and 50.
    ASSERT_EQ(kTextInstances[2].width, 100.0);
    ASSERT_EQ(kTextInstances[4].width, 50.0);
    double const full = inkWidth(image, digitBands[2]);
    double const half = inkWidth(image, digitBands[4]);
    ASSERT_GT(full, 100.0);
    EXPECT_NEAR(half / full, 0.5, 0.02);
}

} // namespace

} // namespace font_specimen_test
