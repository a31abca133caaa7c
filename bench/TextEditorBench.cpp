// The text field while typing into a 200-character line (scrolled, caret at
// its end), each measured in the same run:
// - one key press until its painter data is published (the key inserts a
//   character, which rebuilds and lays out the line, scrolls and publishes),
//   against the 16.7 ms budget of one frame at 60 Hz (of_frame_budget);
// - updateParagraph, the per-keystroke rebuild, against raw Pango laying out
//   the same text at the same width with a font of the same size and finding
//   the caret's position (vs_raw_pango).

#include "bench/BenchSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/widgets/WMKTextEditor.h"

#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <memory>
#include <string>

namespace text_editor_bench {

namespace
{

constexpr double kEditorFrameBudgetMs = 1000.0 / 60.0;

/** 200 characters of words, as a long preset note would hold. */
std::string twoHundredCharacters()
{
    std::string text;
    for (int i = 0; text.size() < 200; ++i)
        text += "warm tape drive " + std::to_string(i) + " ";
    return text.substr(0, 200);
}

/** A 192 x 26 field (the labelled field's size) holding the text, caret at its end. */
std::shared_ptr<juce::WMKTextEditor> makeField()
{
    installed_fonts::installFonts();
    auto field = std::make_shared<juce::WMKTextEditor>();
    field->setBounds(0, 0, 192, 26);
    field->setText(twoHundredCharacters());
    field->setCaretPosition(200);
    return field;
}

void BM_textEditorKeyPress200(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    auto const field = makeField();
    juce::KeyPress const letter('a', juce::ModifierKeys(), 'a');
    juce::KeyPress const backspace(juce::KeyPress::backspaceKey);
    // Typing then deleting keeps the line at 200 and 201 characters.
    auto const twoKeys = [&] {
        field->keyPressed(letter);
        field->keyPressed(backspace);
        benchsupport::keep(field->mPainter->mData.read()->caretBounds.fLeft);
    };
    for (auto _ : state)
        twoKeys();
    double const keyNs = benchsupport::nanosecondsPerCall(twoKeys, 50) / 2.0;
    state.counters["us_per_key"] = keyNs * 1e-3;
    state.counters["of_frame_budget"] = keyNs * 1e-6 / kEditorFrameBudgetMs;
}

void BM_textEditorUpdateParagraph200(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    auto const field = makeField();
    auto const ours = [&] {
        field->updateParagraph();
        benchsupport::keep(field->textPosition().fX);
    };

    // Raw Pango: its own font map and context, the same text at the same width and size.
    std::string const text = twoHundredCharacters();
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* description = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(description, 14.5 * PANGO_SCALE);
    auto const raw = [&] {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_text(layout, text.c_str(), -1);
        pango_layout_set_width(layout, 10000 * PANGO_SCALE);
        int width = 0, height = 0;
        pango_layout_get_size(layout, &width, &height);
        PangoRectangle caret;
        pango_layout_index_to_pos(layout, static_cast<int>(text.size()) - 1, &caret);
        benchsupport::keep(width + caret.x);
        g_object_unref(layout);
    };

    for (auto _ : state)
        ours();
    double const oursNs = benchsupport::nanosecondsPerCall(ours, 50);
    double const rawNs = benchsupport::nanosecondsPerCall(raw, 50);
    state.counters["us_per_update"] = oursNs * 1e-3;
    state.counters["vs_raw_pango"] = oursNs / rawNs;
    pango_font_description_free(description);
    g_object_unref(context);
    g_object_unref(map);
}

} // namespace

BENCHMARK(BM_textEditorKeyPress200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_textEditorUpdateParagraph200)->Unit(benchmark::kMicrosecond);

} // namespace text_editor_bench
