// The fonts by id and the text styles made from them, with the installed
// fonts in a temporary support folder: which typeface each id gets (and
// where it comes from), what a missing installed font leaves, how the
// variation instances differ in drawn ink and width, and the unit symbols
// and quotes of the same unit.

#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace text_style_test {

using namespace text_style_test_support;

namespace
{

// SkSetFourByteTag packs the first letter into the highest byte, so 'w','g','h','t' becomes
// 0x77676874. The same packed form is compared with a variation's tag in axisOf and passed to a
// style as an axis override.
constexpr std::uint32_t kWght = SkSetFourByteTag('w', 'g', 'h', 't');
constexpr std::uint32_t kWdth = SkSetFourByteTag('w', 'd', 't', 'h');
constexpr std::uint32_t kSlnt = SkSetFourByteTag('s', 'l', 'n', 't');

// Returns the value of the first variation with this tag. A missing axis gives NaN, which compares
// unequal to everything, so an expected slant of 0 can't pass just because the axis is absent.
float axisOf(canvastext::FaceInstance const& instance, std::uint32_t tag)
{
    for (canvastext::Variation const& v : instance.variations())
        if (v.tag == tag)
            return v.value;
    return NAN;
}

} // namespace

TEST(TextStyleTest, EveryIdFindsItsTypefaceAndOtherIdsStandForIdZero)
{
    // Has to come before the first typefaceForFontId call: typefaces are kept for the process, so
    // one requested without its font would stay null for later tests too.
    installFonts();
    // Comparing raw pointers shows that the ids share one typeface object, not merely equal ones.
    // 14 and -1 lie just outside the valid range 0 to 13, one on each side.
    EXPECT_EQ(typefaceForFontId(14).get(), typefaceForFontId(0).get());
    EXPECT_EQ(typefaceForFontId(-1).get(), typefaceForFontId(0).get());
    EXPECT_EQ(typefaceForFontId(3).get(), typefaceForFontId(4).get());
    EXPECT_EQ(typefaceForFontId(3).get(), typefaceForFontId(5).get());
    EXPECT_STREQ(fontAliasForId(14).c_str(), "WMKTextRegular");
    EXPECT_STREQ(fontAliasForId(-3).c_str(), "WMKTextRegular");

    // The axis values count only for rows that have a file and an id other than 13; the loop moves
    // on before reading the zeros in the others.
    struct Row
    {
        int id;
        char const* alias;
        char const* file; // the installed file's name, or null for an embedded font
        float weight, width, slant;
    };
    Row const rows[] = {
        { 0, "WMKTextRegular", ".textv.1", 600, 90, 0 },      { 1, "WMKTextItalic", ".textv.1", 500, 90, -10 },
        { 2, "WMKTextBold", ".textv.1", 800, 100, 0 },        { 3, "WMKSymbols", nullptr, 0, 0, 0 },
        { 4, "WMKNumbers", nullptr, 0, 0, 0 },                { 5, "WMKNumbersNarrow", nullptr, 0, 0, 0 },
        { 6, "WMKPluginSymbols", nullptr, 0, 0, 0 },          { 7, "WMKTextBoldNarrow", ".textv.1", 800, 60, 0 },
        { 8, "WMKTextBoldNumbers", ".textv.1", 800, 50, 0 },  { 9, "WMKTextNarrowest", ".textv.1", 500, 50, -10 },
        { 10, "WMKTextTableNumbers", ".textv.1", 550, 80, 0 }, { 11, "WMKSwissNumbers", ".textv.1", 700, 50, 0 },
        { 12, "WMKCustomEmbed", nullptr, 0, 0, 0 },           { 13, "WMKTextVariable", ".text2v.1", 0, 0, 0 },
    };
    // Both variables must be set by now, since a std::string can't be built from the null pointer
    // that getenv returns for an unset one. They are therefore read after installFonts.
    std::string const installed = std::string(std::getenv("XDG_DATA_HOME")) + "/Quillfern/.assets/";
    std::string const cache = std::getenv("XDG_CACHE_HOME");
    for (Row const& row : rows)
    {
        SCOPED_TRACE("font id " + std::to_string(row.id));
        EXPECT_STREQ(fontAliases[row.id].c_str(), row.alias);
        sk_sp<SkTypeface> const typeface = typefaceForFontId(row.id);
        // Stops the test here on a null typeface, because the next line dereferences it.
        ASSERT_NE(typeface, nullptr);
        canvastext::FaceInstance const& instance = *typeface->instance();
        if (row.file == nullptr)
        {
            // rfind with position 0 can only match at the very start, so a result of 0 means the
            // path begins with the cache folder.
            EXPECT_EQ(instance.path().rfind(cache, 0), 0u) << instance.path(); // written out from the embedded bytes
            continue;
        }
        EXPECT_EQ(instance.path(), installed + row.file);
        if (row.id == 13)
            continue; // used as loaded
        EXPECT_FLOAT_EQ(axisOf(instance, kWght), row.weight);
        EXPECT_FLOAT_EQ(axisOf(instance, kWdth), row.width);
        EXPECT_FLOAT_EQ(axisOf(instance, kSlnt), row.slant);
    }
    // The three embedded fonts are three different typefaces.
    EXPECT_NE(typefaceForFontId(4)->instance()->path(), typefaceForFontId(6)->instance()->path());
    EXPECT_NE(typefaceForFontId(6)->instance()->path(), typefaceForFontId(12)->instance()->path());
}

TEST(TextStyleTest, AStyleUsesTheIdsTypefaceOrItsCloneAtTheGivenAxes)
{
    installFonts();
    juce::WMKTextStyle const plain(2, 0xff204060, 2, 0xff010203, 3, 17.5f);
    EXPECT_EQ(plain.fontId, 2);
    EXPECT_EQ(plain.colour, 0xff204060u);
    EXPECT_EQ(plain.justification, 2);
    EXPECT_EQ(plain.outlineColour, 0xff010203u);
    EXPECT_EQ(plain.outlineWidth, 3);
    EXPECT_FLOAT_EQ(plain.size, 17.5f);
    // With no axis list the style holds the id's shared typeface itself, not a clone.
    EXPECT_EQ(plain.font.getTypeface(), typefaceForFontId(2).get());
    EXPECT_FLOAT_EQ(plain.font.getSize(), 17.5f);
    EXPECT_TRUE(plain.font.isSubpixel());
    EXPECT_EQ(plain.font.getHinting(), SkFontHinting::kNone);
    EXPECT_EQ(plain.font.getEdging(), SkFont::Edging::kSubpixelAntiAlias);

    // Overrides the weight alone: id 2 normally has weight 800 and width 100, so the clone should
    // report 300 and 100.
    juce::WMKTextStyle const light(2, 0xff000000, 0, 0xff111111, 0, 17.5f, { { kWght, 300.0f } });
    ASSERT_NE(light.font.getTypeface(), nullptr);
    canvastext::FaceInstance const& instance = *light.font.getTypeface()->instance();
    EXPECT_FLOAT_EQ(axisOf(instance, kWght), 300.0f);
    EXPECT_FLOAT_EQ(axisOf(instance, kWdth), 100.0f); // the id's other axes stay
}

TEST(TextStyleTest, WithoutTheInstalledTextFontItsIdsAreNullAndTextStillDraws)
{
    // Typefaces are kept for the process, so this runs in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, and only its exit code decides the result. Checks are
    // therefore counted in `failures` instead of using EXPECT macros, whose failures would stay in
    // the child. Styles are constructed directly because styleOf would call installFonts and bring
    // in the very font that has to be absent.
    EXPECT_EXIT(
        {
            TemporaryFolder const folder("varn-text");
            useFolders(folder.path());
            int failures = 0;
            auto check = [&](bool ok, std::string const& what) {
                if (!ok)
                {
                    // The child's stderr appears in the parent's failure message, so this text
                    // tells which check failed.
                    std::fprintf(stderr, "failed: %s\n", what.c_str());
                    ++failures;
                }
            };
            for (int id : { 0, 1, 2, 7, 8, 9, 10, 11, 13 })
                check(typefaceForFontId(id) == nullptr, "null typeface for id " + std::to_string(id));
            for (int id : { 3, 6, 12 })
                check(typefaceForFontId(id) != nullptr, "embedded typeface for id " + std::to_string(id));

            juce::WMKTextStyle const style(0, 0xff000000, 0, 0xff111111, 0, 30.0f);
            check(style.font.getTypeface() == nullptr, "the style keeps the null typeface");
            juce::WMKTextStyle const moved(8, 0xff000000, 0, 0xff111111, 0, 30.0f, { { kWght, 300.0f } });
            check(moved.font.getTypeface() == nullptr, "no clone of a null typeface");

            juce::WMKShapedText line;
            line.shape("Hello", style, SkPoint{ 5.0f, 40.0f });
            check(line.blob != nullptr && line.bounds.width() > 20.0f, "shaped in the fallback face");
            Raster raster(120, 60);
            line.draw(raster.canvas(), SkPoint{ 0.0f, 0.0f }, SkRect::MakeEmpty());
            check(ink(raster) > 10000.0, "drawn in the fallback face");
            std::exit(failures == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TextStyleTest, VariationInstancesDifferByTheirAxes)
{
    // Weight: id 8 (800) inks more than id 11 (700), both at width 50.
    auto inkOf = [](std::string const& text, int id, float size) {
        Raster raster(900, 120);
        shaped(text, styleOf(id, size), SkPoint{ 10.0f, 90.0f }).draw(raster.canvas(), {}, SkRect::MakeEmpty());
        return ink(raster);
    };
    // The 5 percent margin demands a visible weight difference, beyond small variations in
    // antialiasing.
    EXPECT_GT(inkOf("HHHHHHHHHH", 8, 60.0f), inkOf("HHHHHHHHHH", 11, 60.0f) * 1.05);

    // Width: id 8 (50) sets digits half as wide as id 2 (100).
    EXPECT_NEAR(advanceOf("0123456789", 8, 40.0f) / advanceOf("0123456789", 2, 40.0f), 0.5, 0.02);

    // Slant: the ink of "l" in id 1 (slant -10) leans right by tan 10 degrees per unit of height.
    Raster raster(200, 200);
    shaped("l", styleOf(1, 160.0f), SkPoint{ 60.0f, 170.0f }).draw(raster.canvas(), {}, SkRect::MakeEmpty());
    // The limits start inverted, so the first inked row sets both. If nothing was drawn, bottom -
    // top is -200 and the assertion below stops the test before any centroid is taken.
    int top = raster.height(), bottom = 0;
    for (int y = 0; y < raster.height(); ++y)
        if (ink(raster, 0, y, -1, y + 1) > 0.0)
        {
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    ASSERT_GT(bottom - top, 60);
    // Comparing the top and bottom thirds averages out edge pixels. Their centres lie bottom - top
    // - third rows apart: for 120 inked rows, third is 40 and the distance 80, so a 10 degree
    // slant shifts the centroid by about 14 pixels.
    int const third = (bottom - top) / 3;
    double const lean = (centroidX(raster, top, top + third) - centroidX(raster, bottom - third, bottom))
                      / static_cast<double>(bottom - top - third);
    double const tan10 = std::tan(10.0 * M_PI / 180.0);
    // tan 10 degrees is about 0.176, so a lean from roughly 0.123 to 0.229 passes. The sign
    // matters as well: a lean to the left would be negative and fail.
    EXPECT_NEAR(lean, tan10, 0.3 * tan10);
}

TEST(TextStyleTest, UnitTextsBecomeTheNumbersFontsSymbols)
{
    // The expected symbol depends on unit and style together: "kHz" gives 0xE801, 0xEB01 and
    // 0xEC01 for styles 0, 1 and 2. Matching is exact, so "KHZ" and "dB " with its trailing space
    // come back unchanged, as does an empty unit.
    struct Case
    {
        char const* unit;
        int style;
        juce::String expected;
    };
    auto symbol = [](juce::juce_wchar c) { return juce::String::charToString(c); };
    Case const cases[] = {
        { "kHz", 1, symbol(0xEB01) },   { "kHz", 2, symbol(0xEC01) },  { "kHz", 0, symbol(0xE801) },
        { "dB/Oct", 2, symbol(0xEC00) }, { "ms", 7, symbol(0xE806) },  { "%", 1, symbol(0xEB04) },
        { "BPM", 1, symbol(0xE808) },   { "x", 2, symbol(0xE809) },    { "#", 0, symbol(0x266F) },
        { "b", 2, symbol(0x266D) },     { "KHZ", 1, "KHZ" },           { "dB ", 1, "dB " },
        { "", 1, "" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(juce::WMKHelpers::unitGlyph(c.unit, c.style), c.expected) << c.unit << " style " << c.style;
}

TEST(TextStyleTest, QuotedPutsCurlyQuotesAroundTheText)
{
    juce::String const q = juce::WMKHelpers::quoted("Tapes");
    // Length counts characters, not bytes: five letters and two quotes make 7, although the UTF-8
    // form takes 11 bytes.
    ASSERT_EQ(q.length(), 7);
    EXPECT_EQ(q[0], static_cast<juce::juce_wchar>(0x201C));
    EXPECT_EQ(q.substring(1, 6), "Tapes");
    EXPECT_EQ(q[6], static_cast<juce::juce_wchar>(0x201D));
    // A hex escape runs on through every following hex digit. It ends properly here because "T"
    // isn't one; a sample word starting with a letter from A to F would need the literal split
    // after \x9c.
    EXPECT_EQ(q.toStdString(), "\xe2\x80\x9cTapes\xe2\x80\x9d");
}

} // namespace text_style_test
