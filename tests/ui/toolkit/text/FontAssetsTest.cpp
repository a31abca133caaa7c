// The committed typefaces keep their rules: the text font's three axes, with
// the width axis a pure horizontal scaling of outlines, advances and kerning;
// the numbers font's exact character set, its digit features and its ink; the
// symbol and display fonts' coverage; and family names of our own.

#include "tests/ui/toolkit/text/FontTestFiles.h"

#include <gtest/gtest.h>

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace font_assets_test {

namespace
{

/** A HarfBuzz font over a committed font file, at optional variation coordinates. */
class ShapingFont
{
public:
    // The blob borrows `bytes` without copying, and no destroy callback is given, so the string
    // must outlive this object. The tests pass `FontFace::bytes()` of a face declared earlier in
    // the same scope, which is destroyed later.
    explicit ShapingFont(std::string const& bytes)
    {
        hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, 0);
        // A new HarfBuzz font takes the face's units per em as its scale, which is why the
        // advances come out in font units with no size set.
        mFont = hb_font_create(face);
        // The font holds its own reference to the face, and the face to the blob, so giving up the
        // local references here leaves both alive until `hb_font_destroy`.
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    ~ShapingFont() { hb_font_destroy(mFont); }
    // A copy would share `mFont`, and both destructors would then release the one reference.
    ShapingFont(ShapingFont const&) = delete;
    ShapingFont& operator=(ShapingFont const&) = delete;

    // Takes plain design values, where FreeType wants 16.16 numbers. Each call replaces the
    // earlier settings, and it moves only this HarfBuzz font: a `FontFace` over the same bytes
    // keeps its own coordinates and needs `setDesign`.
    void setInstance(TextInstance const& instance)
    {
        hb_variation_t const variations[] = {{HB_TAG('w', 'g', 'h', 't'), static_cast<float>(instance.weight)},
                                             {HB_TAG('w', 'd', 't', 'h'), static_cast<float>(instance.width)},
                                             {HB_TAG('s', 'l', 'n', 't'), static_cast<float>(instance.slant)}};
        hb_font_set_variations(mFont, variations, 3);
    }

    /** The advances of the shaped text, in font units, with the given features ("" for none). */
    std::vector<int> advances(std::string const& text, std::string const& feature = {}) const
    {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
        // Shaping needs a direction and script on the buffer; they are guessed from the text just
        // added, so this must follow `hb_buffer_add_utf8`.
        hb_buffer_guess_segment_properties(buffer);
        hb_feature_t parsed{};
        // A bare tag such as "tnum" parses as that feature switched on over the whole text. A
        // string that does not parse is treated like an empty one, and the text is shaped with the
        // default features.
        bool const hasFeature = !feature.empty() && hb_feature_from_string(feature.c_str(), -1, &parsed);
        hb_shape(mFont, buffer, hasFeature ? &parsed : nullptr, hasFeature ? 1u : 0u);
        unsigned count = 0;
        // The positions belong to the buffer, so they are copied out before it is destroyed. There
        // is one per glyph, not per character, so callers that index by character check the count
        // first.
        hb_glyph_position_t const* positions = hb_buffer_get_glyph_positions(buffer, &count);
        std::vector<int> result;
        for (unsigned i = 0; i < count; ++i)
            result.push_back(positions[i].x_advance);
        hb_buffer_destroy(buffer);
        return result;
    }

private:
    hb_font_t* mFont = nullptr;
};

struct FamilyCase
{
    const char* file;
    const char* family;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `FamilyCase`. Without it a failing case would be printed as raw bytes.
void PrintTo(FamilyCase const& c, std::ostream* os)
{
    *os << c.file;
}

const FamilyCase kFamilies[] = {
    {".textv.1", "Varn Sans"},
    {".text2v.1", "Varn Sans Display"},
    {"QvlNumbersCompressed.ttf", "Varn Numbers"},
    {"PluginSymbols.otf", "Varn Plugin Symbols"},
    {"CustomEmbedFont.ttf", "Varn Display Semi Condensed"},
};

class FontFamily : public testing::TestWithParam<FamilyCase>
{
};

TEST_P(FontFamily, carriesAFamilyNameOfItsOwnInEveryNamingRecord)
{
    FontFace const font(fontFile(GetParam().file));
    EXPECT_STREQ(font.face()->family_name, GetParam().family);

    // Family, full, PostScript, typographic family and compatible full names:
    // none may carry the source's name.
    std::set<FT_UShort> const namingIds = {1, 3, 4, 6, 16, 17, 18, 21, 25};
    int namingRecords = 0;
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(font.face()); ++i)
    {
        FT_SfntName name;
        ASSERT_EQ(FT_Get_Sfnt_Name(font.face(), i, &name), 0);
        if (!namingIds.contains(name.name_id))
            continue;
        ++namingRecords;
        // Name strings are counted, not null-terminated, and may hold one or two bytes per
        // character. Dropping the zero bytes turns the UTF-16 bytes 00 56 00 61 into "Va", so one
        // search serves both encodings for plain Latin names.
        std::string text;
        for (FT_UInt b = 0; b < name.string_len; ++b)
            if (name.string[b] != 0)
                text += static_cast<char>(name.string[b]);
        EXPECT_EQ(text.find("Inter"), std::string::npos) << "name " << name.name_id << ": " << text;
    }
    // Keeps the loop from passing just because it found no naming records to look at.
    EXPECT_GE(namingRecords, 4);
}

// GoogleTest allows only letters, digits and underscores in these names, so "Varn Sans Display"
// becomes "VarnSansDisplay". The names must also stay distinct once the spaces are gone.
INSTANTIATE_TEST_SUITE_P(Fonts, FontFamily, testing::ValuesIn(kFamilies), [](auto const& info) {
    std::string name = info.param.family;
    std::erase(name, ' ');
    return name;
});

TEST(TextFont, hasWeightWidthAndSlantAxesCoveringEveryInstanceTheEditorUses)
{
    FontFace const font(fontFile(".textv.1"));
    FT_MM_Var* variation = nullptr;
    ASSERT_EQ(FT_Get_MM_Var(font.face(), &variation), 0);
    std::map<std::string, std::array<double, 3>> axes;
    for (FT_UInt i = 0; i < variation->num_axis; ++i)
    {
        FT_Var_Axis const& axis = variation->axis[i];
        // The tag packs four characters with the first in the highest byte, so shifting by 24, 16,
        // 8 and 0 spells it in reading order.
        std::string const tag{static_cast<char>(axis.tag >> 24), static_cast<char>(axis.tag >> 16),
                              static_cast<char>(axis.tag >> 8), static_cast<char>(axis.tag)};
        // Stored as minimum, default, maximum. The values are 16.16 fixed point: 6553600 / 65536
        // gives a width of 100.
        axes[tag] = {axis.minimum / 65536.0, axis.def / 65536.0, axis.maximum / 65536.0};
    }
    // FreeType allocated the description, so it is released with the face's own library, once
    // everything needed has been copied into `axes`.
    FT_Done_MM_Var(font.face()->glyph->library, variation);

    ASSERT_EQ(axes.size(), 3u);
    // Must come before the lookups below, because `operator[]` on the map would quietly insert
    // zeros for a missing axis.
    ASSERT_TRUE(axes.contains("wght") && axes.contains("wdth") && axes.contains("slnt"));
    for (auto const& instance : kTextInstances)
    {
        EXPECT_LE(axes["wght"][0], instance.weight);
        EXPECT_GE(axes["wght"][2], instance.weight);
        EXPECT_LE(axes["wdth"][0], instance.width);
        EXPECT_GE(axes["wdth"][2], instance.width);
        EXPECT_LE(axes["slnt"][0], instance.slant);
        EXPECT_GE(axes["slnt"][2], instance.slant);
    }
    EXPECT_EQ(axes["wdth"][1], 100.0) << "the file's default instance is the full width";
}

/** The outline points of a glyph in font units at the face's current variation coordinates. */
std::vector<FT_Vector> outlinePoints(FontFace const& font, FT_UInt glyph, FT_Pos* advance)
{
    // One pixel per font unit: the outline comes back in 26.6 font units.
    FT_Set_Pixel_Sizes(font.face(), 0, font.face()->units_per_EM);
    EXPECT_EQ(FT_Load_Glyph(font.face(), glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    // The glyph slot is overwritten by the next load on this face, so the points are copied into
    // the returned vector.
    FT_Outline const& outline = font.face()->glyph->outline;
    *advance = font.face()->glyph->linearHoriAdvance;
    return {outline.points, outline.points + outline.n_points};
}

TEST(TextFont, atEveryInstanceTheWidthAxisScalesOutlinesAdvancesAndKerningHorizontally)
{
    // Two faces over the same file, because each holds one set of coordinates and the loop
    // compares two widths side by side. Being the same file, they also share glyph indices, so one
    // lookup serves both.
    FontFace narrow(fontFile(".textv.1"));
    FontFace full(fontFile(".textv.1"));
    ShapingFont narrowShaping(narrow.bytes());
    ShapingFont fullShaping(full.bytes());
    std::string const sample = "AVWTaegjmoy0123456789%&@";
    // Pairs that Inter kerns.
    std::string const pairs[] = {"AV", "To", "Ty", "LT", "Va", "P,", "YA"};

    for (auto const& instance : kTextInstances)
    {
        SCOPED_TRACE("weight " + std::to_string(instance.weight) + ", width " + std::to_string(instance.width)
                     + ", slant " + std::to_string(instance.slant));
        double const scale = instance.width / 100.0;
        narrow.setDesign({{"wght", instance.weight}, {"wdth", instance.width}, {"slnt", instance.slant}});
        // Weight and slant match the narrow face, so the width is the only thing that can cause a
        // difference.
        full.setDesign({{"wght", instance.weight}, {"wdth", 100.0}, {"slnt", instance.slant}});

        for (char c : sample)
        {
            FT_UInt const glyph = FT_Get_Char_Index(full.face(), static_cast<FT_ULong>(c));
            ASSERT_NE(glyph, 0u) << c;
            FT_Pos fullAdvance = 0;
            FT_Pos narrowAdvance = 0;
            auto const fullPoints = outlinePoints(full, glyph, &fullAdvance);
            auto const narrowPoints = outlinePoints(narrow, glyph, &narrowAdvance);
            // The points are compared by index, which needs equal counts.
            ASSERT_EQ(fullPoints.size(), narrowPoints.size()) << c;
            // 1 % of the scaled advance, in 26.6 font units; advances in 16.16.
            double const tolerance = 0.01 * scale * (fullAdvance / 65536.0) * 64.0;
            double worst = 0.0;
            for (std::size_t i = 0; i < fullPoints.size(); ++i)
            {
                // Only x is scaled; y must stay where it was. At width 50 a point at x = 600 units
                // is 38400 in 26.6 and should land at 19200. With a full advance of 1000 units the
                // tolerance is 0.01 * 0.5 * 1000 * 64 = 320, or 5 units.
                worst = std::max(worst, std::abs(narrowPoints[i].x - scale * fullPoints[i].x));
                worst = std::max(worst, static_cast<double>(std::abs(narrowPoints[i].y - fullPoints[i].y)));
            }
            EXPECT_LE(worst, tolerance) << "outline of " << c;
            EXPECT_NEAR(narrowAdvance / 65536.0, scale * fullAdvance / 65536.0, 0.01 * scale * fullAdvance / 65536.0)
                << "advance of " << c;
        }

        // The HarfBuzz fonts do not follow the FreeType faces, so they are moved to the same two
        // instances separately.
        narrowShaping.setInstance(instance);
        fullShaping.setInstance({instance.weight, 100.0, instance.slant});
        for (auto const& pair : pairs)
        {
            // The kerning is the first glyph's advance in the pair less its advance alone.
            int const fullKern = fullShaping.advances(pair)[0] - fullShaping.advances(pair.substr(0, 1))[0];
            int const narrowKern = narrowShaping.advances(pair)[0] - narrowShaping.advances(pair.substr(0, 1))[0];
            auto const fullPair = fullShaping.advances(pair);
            // The kerning itself is too small a base for a percentage of whole-unit advances, so
            // the pair's scaled width is used. With advances of 650 and 700 at width 50 it is 675,
            // which allows 6.75 units.
            double const pairWidth = scale * (fullPair[0] + fullPair[1]);
            // With no kerning at full width, the scaling check below could pass without testing
            // anything.
            EXPECT_NE(fullKern, 0) << pair << " is kerned";
            EXPECT_NEAR(narrowKern, scale * fullKern, 0.01 * pairWidth) << "kerning of " << pair;
        }
    }
}

TEST(NumbersFont, mapsExactlyItsCharactersAndInksAllButTheSpaces)
{
    FontFace const font(fontFile("QvlNumbersCompressed.ttf"));
    auto expected = numbersFontCharacters();
    // The list starts in the order of its literal, while `characters()` is ascending.
    std::sort(expected.begin(), expected.end());
    // 49 characters come from the literal and 64 from the ranges, so an edit to either that
    // changes the total shows here first.
    ASSERT_EQ(expected.size(), 113u);
    EXPECT_EQ(font.characters(), expected);
    for (std::uint32_t c : expected)
        EXPECT_EQ(font.hasInk(c), c != 0x20 && c != 0x2009) << std::hex << "U+" << c;
}

TEST(NumbersFont, defaultDigitsAreProportionalTabularOnesShareOneAdvanceAndTheNarrowSetIsNarrowerThanBoth)
{
    FontFace const font(fontFile("QvlNumbersCompressed.ttf"));
    ShapingFont const shaping(font.bytes());
    std::string const digits = "0123456789";
    auto const proportional = shaping.advances(digits);
    auto const tabular = shaping.advances(digits, "tnum");
    auto const narrow = shaping.advances(digits, "ss01");
    ASSERT_EQ(proportional.size(), 10u);
    ASSERT_EQ(tabular.size(), 10u);
    ASSERT_EQ(narrow.size(), 10u);

    EXPECT_LT(proportional[1], proportional[0]) << "the one is narrower than the zero";
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(tabular[i], tabular[0]) << "tabular " << i;
        EXPECT_LT(narrow[i], proportional[i]) << "narrow " << i;
        EXPECT_LT(narrow[i], tabular[i]) << "narrow " << i;
    }
}

TEST(PluginSymbolsFont, mapsEightLettersWithTheirOwnOptionsAndSettingsSymbols)
{
    FontFace const font(fontFile("PluginSymbols.otf"));
    // In ascending code order, as `characters()` returns them, so the lowercase letter comes last.
    std::vector<std::uint32_t> const letters = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'a'};
    EXPECT_EQ(font.characters(), letters);
    for (std::uint32_t c : letters)
        EXPECT_TRUE(font.hasInk(c)) << static_cast<char>(c);

    auto const glyph = [&](char c) { return FT_Get_Char_Index(font.face(), static_cast<FT_ULong>(c)); };
    // "A" and "D" have drawings of their own; the others share the neutral mark.
    EXPECT_NE(glyph('A'), glyph('D'));
    // Equal glyph indices mean that two letters share one drawing; B stands for the shared mark in
    // these checks.
    EXPECT_NE(glyph('A'), glyph('B'));
    EXPECT_NE(glyph('D'), glyph('B'));
    for (char c : std::string("CEFGa"))
        EXPECT_EQ(glyph(c), glyph('B')) << c;
}

TEST(DisplayFont, coversTheSourcesLatinCharactersAndTwoMarksAtSemiCondensedMediumWidth)
{
    FontFace const font(fontFile("CustomEmbedFont.ttf"));
    // Read from the system's font folder, so the test needs this typeface installed there. It is
    // not const because `setDesign` moves it below.
    FontFace source("/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf");

    std::vector<std::uint32_t> expected;
    for (std::uint32_t c : source.characters())
        if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x17F))
            expected.push_back(c);
    // Both marks lie above 0x17F, so appending them keeps the list ascending, as the comparison
    // requires.
    expected.push_back(0xE001);
    expected.push_back(0xE002);
    EXPECT_EQ(font.characters(), expected);
    for (std::uint32_t c : expected)
        EXPECT_EQ(font.hasInk(c), !isBlank(c)) << std::hex << "U+" << c;

    // The source at weight 500, narrowed to 87.5 %.
    source.setDesign({{"wght", 500.0}});
    for (char c : std::string("HOamn0"))
    {
        FT_Pos sourceAdvance = 0;
        FT_Pos advance = 0;
        // Only the advances are wanted; the returned points are dropped. Each comes in its own
        // font's units, so the comparison relies on both files having the same units per em.
        outlinePoints(source, FT_Get_Char_Index(source.face(), static_cast<FT_ULong>(c)), &sourceAdvance);
        outlinePoints(font, FT_Get_Char_Index(font.face(), static_cast<FT_ULong>(c)), &advance);
        // The tolerance is 1 % of the source's unscaled advance: 1400 units should become 1225,
        // give or take 14.
        EXPECT_NEAR(advance / 65536.0, 0.875 * sourceAdvance / 65536.0, 0.01 * sourceAdvance / 65536.0) << c;
    }
}

} // namespace

} // namespace font_assets_test
