// Typefaces, fonts and one-line shaping, with the committed fonts loaded by
// path: nominal measuring, metrics, sub-pixel and greyscale glyph drawing,
// variation instances, features on byte ranges, fallback and direction, the
// missing-iterator rule, the font file cache and the private configuration.

#include "platform/canvas/text/FaceInstance.h"
#include "platform/canvas/text/FontSystem.h"
#include "platform/canvas/text/ShaperSeam.h"
#include "tests/platform/canvas/TextPixels.h"

#include <gtest/gtest.h>

#include <hb.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace text_test
{

using namespace textsupport;

// Compares the text code with values obtained another way: raw HarfBuzz calls on the same font
// file, pixel sums of drawn lines, or the state of the file system and of Fontconfig. Most
// expectations go through shapeLine() and fontOf(), so a font id stands for the axis values in the
// face table, and the numbers repeated here have to match it. Some tests change process-wide
// state, namely the failing iterator, the captured output and the cache variable, and put it back
// before they end.
constexpr SkFourByteTag kWght = SkSetFourByteTag('w', 'g', 'h', 't');
constexpr SkFourByteTag kWdth = SkSetFourByteTag('w', 'd', 't', 'h');
constexpr SkFourByteTag kSlnt = SkSetFourByteTag('s', 'l', 'n', 't');

/** Raw HarfBuzz on the text font's instance: the advance sum of shaped text. */
float rawHarfBuzzAdvance(char const* text, float weight, float width, float slant, float size,
                         std::vector<hb_feature_t> const& features)
{
    hb_blob_t* blob = hb_blob_create_from_file(fontPath(".textv.1").c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_variation_t const position[] = { { kWght, weight }, { kWdth, width }, { kSlnt, slant } };
    hb_font_set_variations(font, position, 3);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, -1, 0, -1);
    // Sets direction, script and language from the text itself; HarfBuzz needs the direction set
    // before it can shape.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, features.data(), static_cast<unsigned>(features.size()));
    unsigned count = 0;
    hb_glyph_position_t const* positions = hb_buffer_get_glyph_positions(buffer, &count);
    long sum = 0;
    for (unsigned i = 0; i < count; ++i)
        sum += positions[i].x_advance;
    // No scale is set on the font, so HarfBuzz reports advances in font units. A sum of 700 at
    // 1000 units per em and size 30 gives 21. The face is read here, before it is released below.
    float const advance = static_cast<float>(sum) * size / static_cast<float>(hb_face_get_upem(face));
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return advance;
}

float measure(char const* text, SkFont const& font)
{
    return font.measureText(text, std::strlen(text), SkTextEncoding::kUTF8);
}

TEST(TextTest, MeasureTextSumsNominalAdvancesWhileShapingKerns)
{
    SkFont const font = fontOf(0, 40.0f);
    float const a = measure("A", font);
    float const v = measure("V", font);
    // Measuring adds up the nominal advances and applies no kerning, so the pair must equal its
    // two letters measured alone.
    EXPECT_NEAR(measure("AV", font), a + v, 1e-4f);
    // The shaped line kerns the pair.
    EXPECT_LT(shapeLine("AV", 0, 40.0f).advance, a + v - 0.5f);
}

TEST(TextTest, CapHeightIsTheInstanceCapHeightScaled)
{
    struct Case { int id; float weight, width, slant; };
    // The axis values repeat those that face() gives to ids 0, 2, 8 and 1; a change to that table
    // has to be made here too.
    for (Case c : { Case{ 0, 600, 90, 0 }, Case{ 2, 800, 100, 0 }, Case{ 8, 800, 50, 0 }, Case{ 1, 500, 90, -10 } })
    {
        hb_blob_t* blob = hb_blob_create_from_file(fontPath(".textv.1").c_str());
        hb_face_t* face = hb_face_create(blob, 0);
        hb_font_t* font = hb_font_create(face);
        hb_variation_t const position[] = { { kWght, c.weight }, { kWdth, c.width }, { kSlnt, c.slant } };
        hb_font_set_variations(font, position, 3);
        hb_position_t cap = 0;
        ASSERT_TRUE(hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap));
        float const expected = static_cast<float>(cap) * 30.0f / static_cast<float>(hb_face_get_upem(face));
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);

        SkFontMetrics metrics;
        float const spacing = fontOf(c.id, 30.0f).getMetrics(&metrics);
        EXPECT_NEAR(metrics.fCapHeight, expected, 0.01f) << "id " << c.id;
        // The y axis points down, so the ascent above the baseline is negative and the descent
        // positive. The returned spacing is exactly the span between them, with no leading added.
        EXPECT_LT(metrics.fAscent, 0.0f);
        EXPECT_GT(metrics.fDescent, 0.0f);
        EXPECT_FLOAT_EQ(spacing, metrics.fDescent - metrics.fAscent);
    }
}

TEST(TextTest, GlyphsSitAtSubpixelPositionsInGreyscale)
{
    auto centroid = [](float x) {
        Raster raster(60, 60);
        SkPaint paint;
        paint.setAntiAlias(true);
        paint.setColor(0xffffffff);
        raster.canvas()->drawSimpleText("H", 1, SkTextEncoding::kUTF8, x, 45.0f, fontOf(0, 40.0f), paint);
        return centroidX(raster);
    };
    // If glyphs were snapped to whole pixels, the two centroids would differ by 0 or 1 instead of
    // a quarter.
    EXPECT_NEAR(centroid(10.25f) - centroid(10.0f), 0.25, 0.05);

    // White text on transparent: every pixel is grey (no LCD colour fringes).
    Raster raster(200, 60);
    drawLine(raster.canvas(), shapeLine("Wave 0.37 dB", 0, 30.0f), 0xffffffff, 5.0f, 40.0f);
    int inked = 0;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
        {
            canvas_test_support::Pixel const p = raster.at(x, y);
            // Colours are premultiplied, so white at coverage 100 reads 100 in every channel. A
            // channel that differs from alpha would mean separate coverage per colour.
            ASSERT_EQ(p.r, p.a);
            ASSERT_EQ(p.g, p.a);
            ASSERT_EQ(p.b, p.a);
            inked += p.a > 0 && p.a < 255 ? 1 : 0;
        }
    EXPECT_GT(inked, 50); // anti-aliased edges exist
}

double inkOf(std::string const& text, int id, float size, int width, int height)
{
    Raster raster(width, height);
    // The baseline lies at y = size, so a height of 60 with size 40 leaves 20 rows for what hangs
    // below it.
    drawLine(raster.canvas(), shapeLine(text, id, size), 0xff000000, 4.0f, size);
    return ink(raster);
}

TEST(TextTest, VariationInstancesFollowTheirAxes)
{
    // Weight: id 11 (700) against id 8 (800), both at width 50.
    EXPECT_GT(inkOf("HHHHHHHHHH", 8, 40.0f, 500, 60), inkOf("HHHHHHHHHH", 11, 40.0f, 500, 60) * 1.03);

    // Width: id 8 (50) measures half of id 2 (100).
    EXPECT_NEAR(shapeLine("0123456789", 8, 30.0f).advance / shapeLine("0123456789", 2, 30.0f).advance, 0.50, 0.02);

    // Slant: the ink of "l" in id 1 leans right by about tan 10 degrees per unit of height.
    Raster raster(200, 200);
    drawLine(raster.canvas(), shapeLine("l", 1, 160.0f), 0xff000000, 60.0f, 170.0f);
    // The loop finds the first and last rows with ink; both stay -1 if nothing was drawn, and the
    // height check below then fails.
    int top = -1, bottom = -1;
    for (int y = 0; y < raster.height(); ++y)
        if (ink(raster, 0, y, -1, y + 1) > 0.0)
        {
            top = top < 0 ? y : top;
            bottom = y;
        }
    ASSERT_GT(bottom - top, 80);
    // Compares the mean column of the top quarter with that of the bottom quarter, leaving out the
    // 4 rows at either end, where the stroke's ends would shift the mean. For 120 rows the band is
    // 30, the rise is 90, and a 10 degree slant moves the ink by about 15.9 pixels.
    int const band = (bottom - top) / 4;
    double const upper = centroidX(raster, top + 4, top + band);
    double const lower = centroidX(raster, bottom - band, bottom - 4);
    double const rise = (bottom - band / 2.0) - (top + band / 2.0);
    EXPECT_NEAR((upper - lower) / rise, std::tan(10.0 * M_PI / 180.0), 0.3 * std::tan(10.0 * M_PI / 180.0));
}

/** Advance of the glyph at a byte of the text, from the shaped blob. */
float advanceAtByte(std::string const& text, int id, std::size_t byte, float size)
{
    Line const line = shapeLine(text, id, size);
    std::vector<float> xs;
    SkTextBlob::Iter it(*line.blob);
    SkTextBlob::Iter::Run run;
    while (it.next(&run))
        for (int i = 0; i < run.fGlyphCount; ++i)
            xs.push_back(run.fPositions[i].fX);
    // The line's end serves as the start of a glyph after the last one, so the last digit has an
    // advance too.
    xs.push_back(line.advance);
    return xs.at(byte + 1) - xs.at(byte); // digits: one glyph per byte, left to right
}

TEST(TextTest, FeaturesApplyOnTheirByteRanges)
{
    // With tabular figures on, the narrow digit has to take as much room as the zero.
    for (int id : { 0, 4 })
        EXPECT_NEAR(shapeLine("1111", id, 30.0f).advance, shapeLine("0000", id, 30.0f).advance, 0.01f) << "id " << id;
    EXPECT_LT(shapeLine("0000", 5, 30.0f).advance, shapeLine("0000", 4, 30.0f).advance - 0.5f);

    // Tabular figures reach byte 100 only.
    std::string digits(120, '0');
    // Byte 10 lies inside the feature's range of 0 to 100 and byte 110 outside it, so one line
    // shows both widths of the same digit.
    digits[10] = '1';
    digits[110] = '1';
    float const zero = advanceAtByte(digits, 4, 0, 30.0f);
    EXPECT_NEAR(advanceAtByte(digits, 4, 10, 30.0f), zero, 0.01f);
    float const proportional = shapeLine("1", fontOf(4, 30.0f), {}).advance;
    EXPECT_NEAR(advanceAtByte(digits, 4, 110, 30.0f), proportional, 0.01f);
    // Without a real difference between the two widths, the checks above would hold even if the
    // range were ignored.
    EXPECT_LT(proportional, zero - 0.5f);
}

TEST(TextTest, ShapedLineBoundsAndAdvanceMatchRawHarfBuzz)
{
    Line const line = shapeLine("H", 0, 30.0f, SkPoint{ 10.0f, 50.0f });
    SkFontMetrics metrics;
    fontOf(0, 30.0f).getMetrics(&metrics);
    // Weight 600, width 90, slant 0 and the two features are what id 0 is shaped with, so both
    // sides shape the same instance.
    float const raw = rawHarfBuzzAdvance("H", 600, 90, 0, 30.0f,
                                         { { SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, 100 },
                                           { SkSetFourByteTag('k', 'e', 'r', 'n'), 1, 0, 1000 } });
    EXPECT_NEAR(line.advance, raw, 0.01f);
    EXPECT_FLOAT_EQ(line.bounds.fLeft, 10.0f);
    EXPECT_NEAR(line.bounds.fTop, 50.0f - metrics.fCapHeight, 1e-4f);
    EXPECT_NEAR(line.bounds.fRight, 10.0f + raw, 0.01f);
    EXPECT_FLOAT_EQ(line.bounds.fBottom, 50.0f);

    // A longer kerned line agrees too.
    EXPECT_NEAR(shapeLine("AVATAR To 12.5 kHz", 0, 30.0f).advance,
                rawHarfBuzzAdvance("AVATAR To 12.5 kHz", 600, 90, 0, 30.0f,
                                   { { SkSetFourByteTag('t', 'n', 'u', 'm'), 1, 0, 100 },
                                     { SkSetFourByteTag('k', 'e', 'r', 'n'), 1, 0, 1000 } }),
                0.01f);
}

TEST(TextTest, MissingCharactersFallBackAndRightToLeftRunsReverse)
{
    // "ж" is not in the numbers font: a system face draws it.
    Line const cyrillic = shapeLine("5ж", 4, 30.0f);
    SkTextBlob::Iter it(*cyrillic.blob);
    SkTextBlob::Iter::Run run;
    bool systemGlyph = false;
    while (it.next(&run))
    {
        auto const instance = run.fFont.instance();
        ASSERT_NE(instance, nullptr);
        // A run from a different font file than face 4 is the fallback run. It must hold one
        // glyph, and that glyph must be the one its own font maps to U+0436, which rules out a
        // missing-glyph box.
        if (instance->path() != face(4)->instance()->path())
            systemGlyph = run.fGlyphCount == 1 && run.fGlyphIndices[0] == instance->glyphFor(0x0436);
    }
    EXPECT_TRUE(systemGlyph);
    Raster raster(100, 50);
    drawLine(raster.canvas(), cyrillic, 0xff000000, 2.0f, 40.0f);
    EXPECT_GT(ink(raster, 30, 0, 100, 50), 1000.0);

    // A Hebrew word: glyph x falls in logical order.
    Line const hebrew = shapeLine("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", 0, 30.0f); // shin lamed vav final-mem
    SkTextBlob::Iter hebrewRuns(*hebrew.blob);
    ASSERT_TRUE(hebrewRuns.next(&run));
    auto const instance = run.fFont.instance();
    std::vector<float> xs;
    // The letters are listed in reading order and looked up by glyph in the first run, since the
    // order in which the run stores its glyphs is not assumed.
    for (std::uint32_t c : { 0x05e9u, 0x05dcu, 0x05d5u, 0x05ddu })
    {
        std::uint32_t const glyph = instance->glyphFor(c);
        ASSERT_NE(glyph, 0u);
        auto const found = std::find(run.fGlyphIndices, run.fGlyphIndices + run.fGlyphCount, glyph);
        ASSERT_NE(found, run.fGlyphIndices + run.fGlyphCount);
        xs.push_back(run.fPositions[found - run.fGlyphIndices].fX);
    }
    // In a right-to-left word each later letter lies further left than the one before it.
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_LT(xs[i], xs[i - 1]);
}

// Switches the chosen iterator to failing for the life of the object. The destructor sets it back
// to none even when an assertion leaves the test early, so later tests shape normally.
struct FailingSeam
{
    explicit FailingSeam(canvastext::FailingIterator which) { canvastext::setFailingIterator(which); }
    ~FailingSeam() { canvastext::setFailingIterator(canvastext::FailingIterator::none); }
};

TEST(TextTest, AMissingIteratorIsReportedAndLeavesTheLineEmpty)
{
    using canvastext::FailingIterator;
    struct Case { FailingIterator which; char const* printed; };
    for (Case c : { Case{ FailingIterator::bidi, "no bidi\n" }, Case{ FailingIterator::language, "no lang\n" },
                    Case{ FailingIterator::script, "no script\n" }, Case{ FailingIterator::font, "no font\n" } })
    {
        FailingSeam seam(c.which);
        testing::internal::CaptureStdout();
        Line const line = shapeLine("Hello", 0, 20.0f, SkPoint{ 10.0f, 50.0f });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(line.blob, nullptr);
        // Without runs both the cap height and the advance stay 0, so the box shrinks to the
        // origin point.
        EXPECT_EQ(line.bounds, SkRect::MakeLTRB(10.0f, 50.0f, 10.0f, 50.0f));
    }
    // The same text with the seam reset must print nothing and give a blob, which shows that the
    // failures above came from the seam alone.
    testing::internal::CaptureStdout();
    Line const line = shapeLine("Hello", 0, 20.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(line.blob, nullptr);
}

TEST(TextTest, EmbeddedBytesAreWrittenOnceUnderAContentName)
{
    namespace fs = std::filesystem;
    char folder[] = "/tmp/varn-font-cache-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The value is copied into a string because the setenv() below may invalidate the pointer that
    // getenv() returned.
    std::string const previous = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", folder, 1);
    // Calls fromBytes() directly because face() builds its table only once, possibly before the
    // cache variable pointed here.
    sk_sp<SkTypeface> const first = fromBytes("PluginSymbols.otf");
    fs::path const fonts = fs::path(folder) / "Quillfern" / "fonts";
    std::vector<fs::path> files;
    for (auto const& entry : fs::directory_iterator(fonts))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    struct stat before{};
    ASSERT_EQ(stat(files[0].c_str(), &before), 0);
    sk_sp<SkTypeface> const second = fromBytes("PluginSymbols.otf");
    struct stat after{};
    ASSERT_EQ(stat(files[0].c_str(), &after), 0);
    // An unchanged inode shows that the file was kept; writing a new file and renaming it over the
    // old one would give another number.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(std::distance(fs::directory_iterator(fonts), fs::directory_iterator()), 1);
    EXPECT_EQ(first->instance(), second->instance());
    EXPECT_EQ(fs::file_size(files[0]), fs::file_size(fontPath("PluginSymbols.otf")));
    // An empty earlier value is treated like an unset one, so the variable is removed instead of
    // being set to an empty string.
    if (previous.empty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    fs::remove_all(folder);
}

TEST(TextTest, TheProcessFontConfigurationIsLeftAlone)
{
    shapeLine("x", 12, 20.0f); // registers the display font with the private configuration
    FcConfig* current = FcConfigGetCurrent();
    EXPECT_NE(current, canvastext::FontSystem::get().config());
    FcFontSet* application = FcConfigGetFonts(current, FcSetApplication);
    // Fontconfig returns null when the set does not exist, and the loop then has nothing to check.
    for (int i = 0; application != nullptr && i < application->nfont; ++i)
    {
        FcChar8* family = nullptr;
        if (FcPatternGetString(application->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
        {
            // Searching backwards from position 0 can match only at the start, so the result is 0
            // exactly when the family begins with this prefix.
            EXPECT_NE(std::string(reinterpret_cast<char const*>(family)).rfind("QuillfernFace", 0), 0u);
        }
    }
}

TEST(TextTest, PurgingTheShaperKeepsFontsAndOutlines)
{
    SkFont const font = fontOf(0, 24.0f);
    auto const instance = font.instance();
    std::uint32_t const glyph = instance->glyphFor('H');
    // Taken before the purge, so that the comparison below shows whether the instance still
    // returns the same outline afterwards.
    auto const outline = instance->outline(glyph, 24.0f);
    Line const before = shapeLine("Hz", 0, 24.0f);
    SkShaper::PurgeCaches();
    EXPECT_EQ(instance->outline(glyph, 24.0f), outline);
    EXPECT_EQ(shapeLine("Hz", 0, 24.0f).advance, before.advance);
    // The glyph's path: an "H" stands on the baseline and reaches the cap height.
    SkPath path;
    ASSERT_TRUE(font.getPath(static_cast<SkGlyphID>(glyph), &path));
    SkFontMetrics metrics;
    font.getMetrics(&metrics);
    // With y pointing down, the top of the letter is minus the cap height and its foot is 0. An
    // "H" suits this because its flat ends do not overshoot either line.
    EXPECT_NEAR(path.getBounds().fTop, -metrics.fCapHeight, 0.05f);
    EXPECT_NEAR(path.getBounds().fBottom, 0.0f, 0.05f);
}

} // namespace text_test
