// The text layer against the libraries under it, each measured in the same run:
// - one-line shaping of 1000 value strings (iterators, features on byte
//   ranges, runs into a blob), by the layer's shaper and by the toolkit's
//   shaped line, each against raw HarfBuzz shaping the same strings with the
//   same font instance and features;
// - 20 menu-like paragraphs built and laid out at 300 against raw Pango
//   laying out the same texts at the same width;
// - a line of glyphs drawn as cached outlines against Cairo drawing the same
//   glyphs of the same file at the same positions itself.

#include "bench/BenchSupport.h"

#include "platform/canvas/textlayout/Paragraph.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkSurface.h"
#include "platform/canvas/text/FaceInstance.h"
#include "tests/platform/canvas/TextSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/toolkit/text/WMKShapedText.h"

#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

namespace text_bench {

namespace
{

using namespace textsupport;

std::vector<std::string> valueStrings()
{
    std::vector<std::string> values;
    char const* const units[] = { " Hz", " kHz", " dB", " %", " ms", "" };
    for (int i = 0; i < 1000; ++i)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f%s", (i * 7919 % 20000) / 100.0 - 50.0, units[i % 6]);
        values.emplace_back(text);
    }
    return values;
}

/** Raw HarfBuzz shaping of the text font at id 0's instance (weight 600, width 90, slant 0), opened anew. */
class RawHarfBuzz
{
public:
    RawHarfBuzz(std::string const& file, std::vector<SkShaper::Feature> const& features)
        : mBlob(hb_blob_create_from_file(file.c_str())), mFace(hb_face_create(mBlob, 0)), mFont(hb_font_create(mFace)),
          mBuffer(hb_buffer_create())
    {
        hb_variation_t const position[] = { { SkSetFourByteTag('w', 'g', 'h', 't'), 600 },
                                            { SkSetFourByteTag('w', 'd', 't', 'h'), 90 },
                                            { SkSetFourByteTag('s', 'l', 'n', 't'), 0 } };
        hb_font_set_variations(mFont, position, 3);
        for (auto const& f : features)
            mFeatures.push_back({ f.tag, f.value, static_cast<unsigned>(f.start), static_cast<unsigned>(f.end) });
    }
    ~RawHarfBuzz()
    {
        hb_buffer_destroy(mBuffer);
        hb_font_destroy(mFont);
        hb_face_destroy(mFace);
        hb_blob_destroy(mBlob);
    }

    void shapeAll(std::vector<std::string> const& values)
    {
        for (std::string const& v : values)
        {
            hb_buffer_clear_contents(mBuffer);
            hb_buffer_add_utf8(mBuffer, v.c_str(), -1, 0, -1);
            hb_buffer_guess_segment_properties(mBuffer);
            hb_shape(mFont, mBuffer, mFeatures.data(), static_cast<unsigned>(mFeatures.size()));
            benchsupport::keep(hb_buffer_get_length(mBuffer));
        }
    }

private:
    hb_blob_t* mBlob;
    hb_face_t* mFace;
    hb_font_t* mFont;
    hb_buffer_t* mBuffer;
    std::vector<hb_feature_t> mFeatures;
};

/** Times `ours` (shaping the 1000 values) in the loop and against raw HarfBuzz on the same font and features. */
template <typename Ours>
void againstRawHarfBuzz(benchmark::State& state, Ours&& ours, std::string const& file,
                        std::vector<SkShaper::Feature> const& features)
{
    std::vector<std::string> const values = valueStrings();
    RawHarfBuzz raw(file, features);
    auto oursAll = [&] {
        for (std::string const& v : values)
            ours(v);
    };
    for (auto _ : state)
        oursAll();
    double const oursNs = benchsupport::nanosecondsPerCall(oursAll, 3, 3);
    double const rawNs = benchsupport::nanosecondsPerCall([&] { raw.shapeAll(values); }, 3, 3);
    state.counters["us_per_1000"] = oursNs * 1e-3;
    state.counters["vs_raw_harfbuzz"] = oursNs / rawNs;
}

/** The layer's shaper driven as the toolkit drives it. */
void BM_shapeValueStrings(benchmark::State& state)
{
    SkFont const font = fontOf(0, 13.0f);
    auto const features = featuresOf(0);
    againstRawHarfBuzz(
        state, [&](std::string const& v) { benchsupport::keep(shapeLine(v, font, features).advance); },
        fontPath(".textv.1"), features);
}

/** The toolkit's shaped line with font id 0's style, the installed text font found as the editor finds it. */
void BM_shapedTextValueStrings(benchmark::State& state)
{
    installed_fonts::installFonts();
    juce::WMKTextStyle const style(0, 0xff111111, 1, 0xff111111, 0, 13.0f);
    juce::WMKShapedText line;
    againstRawHarfBuzz(
        state,
        [&](std::string const& v) {
            line.shape(v, style, SkPoint{ 0.0f, 0.0f });
            benchsupport::keep(line.bounds.fRight);
        },
        typefaceForFontId(0)->instance()->path(), featuresOf(0));
}

std::vector<std::string> menuTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back("\xe2\x80\x9c" "Preset " + std::to_string(i * 13) + " warm tape drive\xe2\x80\x9d  Ctrl+" +
                        std::string(1, static_cast<char>('A' + i)));
    return texts;
}

void BM_menuParagraphs(benchmark::State& state)
{
    std::vector<std::string> const texts = menuTexts();
    auto provider = sk_make_sp<skia::textlayout::TypefaceFontProvider>();
    provider->registerTypeface(face(0), SkString("WMKTextRegular"));
    auto fonts = sk_make_sp<skia::textlayout::FontCollection>();
    fonts->setAssetFontManager(provider);
    fonts->setDefaultFontManager(SkFontMgr::RefDefault());
    auto ours = [&] {
        for (std::string const& text : texts)
        {
            skia::textlayout::ParagraphStyle style;
            style.setEllipsis(SkString("\xe2\x80\xa6"));
            auto builder = skia::textlayout::ParagraphBuilder::make(style, fonts);
            skia::textlayout::TextStyle t;
            t.setFontFamilies({ SkString("WMKTextRegular") });
            t.setFontSize(14.0f);
            t.addFontFeature(SkString("tnum"), 1);
            builder->pushStyle(t);
            builder->addText(text.c_str());
            builder->pop();
            auto paragraph = builder->Build();
            paragraph->layout(300.0f);
            benchsupport::keep(paragraph->getHeight());
        }
    };

    // Raw Pango: its own font map and context, the same texts at the same width.
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* description = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(description, 14.0 * PANGO_SCALE);
    auto raw = [&] {
        for (std::string const& text : texts)
        {
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, description);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_text(layout, text.c_str(), -1);
            pango_layout_set_width(layout, 300 * PANGO_SCALE);
            int width = 0, height = 0;
            pango_layout_get_size(layout, &width, &height);
            benchsupport::keep(height);
            g_object_unref(layout);
        }
    };

    for (auto _ : state)
        ours();
    double const oursNs = benchsupport::nanosecondsPerCall(ours, 20, 3);
    double const rawNs = benchsupport::nanosecondsPerCall(raw, 20, 3);
    state.counters["us_per_20"] = oursNs * 1e-3;
    state.counters["vs_raw_pango"] = oursNs / rawNs;
    pango_font_description_free(description);
    g_object_unref(context);
    g_object_unref(map);
}

void BM_glyphsAsCachedOutlines(benchmark::State& state)
{
    float const size = 16.0f;
    Line const line = shapeLine("Drive 12.5 dB  Tone 3.40 kHz  Mix 100 %", 0, size);
    std::vector<std::uint32_t> ourPixels(400 * 40);
    sk_sp<SkSurface> const ourSurface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(400, 40), ourPixels.data(), 1600);
    SkPaint paint;
    paint.setAntiAlias(true);
    auto ours = [&] { ourSurface->getCanvas()->drawTextBlob(line.blob, 5.0f, 25.0f, paint); };

    // Cairo's own glyph drawing: the same file (default instance) at the same
    // size, the same glyph ids and positions, unhinted and greyscale.
    std::vector<cairo_glyph_t> glyphs;
    SkTextBlob::Iter it(*line.blob);
    SkTextBlob::Iter::Run run;
    while (it.next(&run))
        for (int i = 0; i < run.fGlyphCount; ++i)
            glyphs.push_back({ run.fGlyphIndices[i], 5.0 + run.fPositions[i].fX, 25.0 + run.fPositions[i].fY });
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face ftFace = nullptr;
    FT_New_Face(library, fontPath(".textv.1").c_str(), 0, &ftFace);
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    std::vector<std::uint32_t> pixels(400 * 40);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, 400, 40, 1600);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_set_font_face(cr, fontFace);
    cairo_set_font_size(cr, size);
    cairo_set_source_rgb(cr, 0, 0, 0);
    auto raw = [&] { cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size())); };

    for (auto _ : state)
        ours();
    double const oursNs = benchsupport::nanosecondsPerCall(ours, 200, 3);
    double const rawNs = benchsupport::nanosecondsPerCall(raw, 200, 3);
    state.counters["us_per_line"] = oursNs * 1e-3;
    state.counters["vs_cairo_glyphs"] = oursNs / rawNs;
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(fontFace);
    FT_Done_Face(ftFace);
    FT_Done_FreeType(library);
}

} // namespace

BENCHMARK(BM_shapeValueStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_shapedTextValueStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_menuParagraphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_glyphsAsCachedOutlines)->Unit(benchmark::kMicrosecond);

} // namespace text_bench
