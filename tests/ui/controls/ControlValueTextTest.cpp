// The value text of controls over the real processor's parameters: which
// pieces each block gets, their styles and colours, the typed text with its
// note glyphs and blinking caret, and the record the painter receives. The
// blocks are drawn into raster images to be probed and looked at.

#include "definitions/ParameterValueMapping.h"
#include "definitions/ParameterValueText.h"
#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace control_value_text_test {

namespace
{


using Block = juce::WMKTextData::Block;
using text_style_test_support::Raster;
using text_style_test_support::savePng;

// Checks how a control turns its value or its typed text into blocks of styled pieces. A test sets
// the state through type() or setPlainValue(), calls makeValueTextData() to lay it out and publish
// it, and then inspects what publishedText() returns; without that middle call the old record
// would still be read. Some tests swap a definition's styles first, before the control is built,
// and some draw the blocks to measure their pixels. The three constants index both the processor's
// host parameters and the definition tables, so they must follow any reordering there.
constexpr std::uint32_t tubeMode = 3;
constexpr std::uint32_t drive = 1;
constexpr std::uint32_t filterFreqLow = 24;

/** A control whose typed text and definition copy the test sets directly. */
class TextControl : public juce::WMKControl
{
public:
    // options() has to be static, because its result is passed to the base constructor before this
    // object exists.
    TextControl(juce::WMKAudioProcessor& processor, std::uint32_t index)
        : juce::WMKControl(processor.getHostParameters()[index], index, options())
    {
    }

    static ControlOptions options()
    {
        // This entry mode takes note names such as "C#4" as well as numbers, which the typing
        // tests depend on.
        ControlOptions o;
        o.entryMode = entryNumberOrNote;
        return o;
    }

    // Replaces the whole text at once, past the per-character check of typeEntryCharacter().
    void type(juce::String const& text) { mEntryText.text = text; }
    // mValue holds the normalised value, so the plain one is converted first. It is stored
    // directly, without the change handling of setDisplayedValue().
    void setPlainValue(float plain) { mValue = parameterToNormalised(mIndex, plain); }

    /** The record the painter would read next. */
    std::shared_ptr<Painter::TextData> publishedText() { return mPainter->mDataMover.read()->text; }
};

class ControlValueTextTest : public testing::Test
{
protected:
    void SetUp() override { text_style_test_support::installFonts(); }

    // at() throws for a missing piece, so a block that is too short fails the test instead of
    // being read past its end.
    static std::string textOf(Block const& block, std::size_t line) { return block.lines.at(line).text; }
    static std::uint32_t alphaOf(Block const& block, std::size_t line)
    {
        // Colours are packed with alpha in the top eight bits, so the shift leaves 0 to 255.
        return block.lines.at(line).style.colour >> 24;
    }

    /** The block drawn centred into a raster of its own. */
    static Raster drawn(Block const& block, int width = 120, int height = 40)
    {
        Raster raster(width, height);
        juce::WMKTextData::draw(block, raster.canvas(), { 0, 0 }, { static_cast<float>(width), static_cast<float>(height) },
                                1.0f);
        return raster;
    }

    /** The blocks drawn one under the other on dark grey (the texts are mostly white), saved to be looked at. */
    static void saveOnDark(std::vector<Block const*> const& blocks, std::string const& name)
    {
        // Each block gets a strip 40 pixels high: two blocks make an image of 120 by 80.
        Raster raster(120, 40 * static_cast<int>(blocks.size()));
        raster.canvas()->drawColor(0xff303030u);
        float y = 0;
        for (auto const* block : blocks)
        {
            juce::WMKTextData::draw(*block, raster.canvas(), { 0, y }, { 120, 40 }, 1.0f);
            y += 40;
        }
        savePng(raster, name);
    }

    // The largest alpha in the raster. Glyph edges are only partly covered, so the peak comes from
    // a fully covered pixel and shows the text's own alpha; an empty raster gives 0.
    static int peakAlpha(Raster const& raster)
    {
        int peak = 0;
        for (int y = 0; y < raster.height(); ++y)
            for (int x = 0; x < raster.width(); ++x)
                peak = std::max(peak, raster.alpha(x, y));
        return peak;
    }

    // Each test gets a fresh fixture and so its own processor. The controls are locals of the test
    // body and are destroyed before it, which they need as they use its parameters.
    std::unique_ptr<juce::WMKAudioProcessor> processor = makeControlTestProcessor();
};

} // namespace

TEST_F(ControlValueTextTest, AHiddenChoiceIsDrawnAtHalfAlpha)
{
    TextControl control(*processor, tubeMode);
    auto const* parameter = processor->getHostParameters()[tubeMode];
    // Both conditions are needed for the comparison: 2 must be an offered choice and 20 a hidden
    // one.
    ASSERT_TRUE(parameter->isValueAllowed(2.0f));
    ASSERT_FALSE(parameter->isValueAllowed(20.0f));

    control.setPlainValue(2.0f);
    control.makeValueTextData();
    // The shared pointer keeps this record alive after the next one is published. Were the text
    // changed in place, both pointers would show the second state and the comparison below would
    // fail.
    auto const offered = control.publishedText();
    control.setPlainValue(20.0f);
    control.makeValueTextData();
    auto const hidden = control.publishedText();
    ASSERT_NE(offered, hidden) << "a new text is a new record";

    EXPECT_EQ(textOf(offered->main, 0), formatParameterValue(tubeMode, true, 12, false, 2.0f).text);
    EXPECT_EQ(alphaOf(offered->main, 0), 255u);
    // Half of 255 is 127.5, rounded up to 128.
    EXPECT_EQ(alphaOf(hidden->main, 0), 128u);
    Raster const offeredPixels = drawn(offered->main);
    Raster const hiddenPixels = drawn(hidden->main);
    saveOnDark({ &offered->main, &hidden->main }, "controls-value-text-hidden-choice");
    EXPECT_GT(peakAlpha(offeredPixels), 240);
    EXPECT_NEAR(peakAlpha(hiddenPixels), 128, 3);
}

TEST_F(ControlValueTextTest, ASketchControlShowsNumberAndUnitInTwoBlocks)
{
    TextControl control(*processor, filterFreqLow);
    control.setPlainValue(125.0f);
    auto const bounds = control.makeValueTextData();
    auto const text = control.publishedText();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->main.lines.size(), 1u) << "the number alone";
    EXPECT_EQ(textOf(text->main, 0), "125");
    EXPECT_TRUE(text->main.visible.load());

    // The secondary block: an empty value piece, the quarter-size space, the unit in font 4 at 60 % alpha.
    auto const& unit = text->secondary;
    ASSERT_EQ(unit.lines.size(), 3u);
    EXPECT_EQ(textOf(unit, 0), "");
    EXPECT_EQ(textOf(unit, 1), " ");
    EXPECT_EQ(textOf(unit, 2), juce::WMKHelpers::unitGlyph("Hz", 0).toStdString());
    EXPECT_EQ(unit.lines[2].style.fontId, 4);
    EXPECT_EQ(unit.lines[2].style.size, 17.0f);
    // A quarter of the unit's size: 17 * 0.25 = 4.25.
    EXPECT_EQ(unit.lines[1].style.size, 17.0f * 0.25f);
    // 60 % of 255 is 153.
    EXPECT_EQ(alphaOf(unit, 2), 153u);
    EXPECT_TRUE(unit.visible.load());

    // The bounds are the main block's union.
    SkRect const expected = juce::WMKTextData::unionOfLines(text->main);
    EXPECT_EQ(bounds.x, expected.left());
    EXPECT_EQ(bounds.y, expected.top());
    EXPECT_EQ(bounds.width, expected.width());
    EXPECT_EQ(bounds.height, expected.height());
    // Rules out two empty rectangles passing the comparisons above.
    EXPECT_GT(bounds.width, 0.0f);

    saveOnDark({ &text->main, &unit }, "controls-value-text-sketch-blocks");
}

TEST_F(ControlValueTextTest, SliderUnitFollowsTheValueWithASpaceOrInTheSymbolFontWithout)
{
    struct Case
    {
        const char* what;
        std::int32_t fontId;
        std::size_t lines;
        float unitSize;
        int glyphStyle;
    };
    // With font 4 the block holds value, space and unit, three pieces. With font 13 the space is
    // dropped, and the unit takes glyph style 2 and size 16 instead of 17, though its own font is
    // still 4.
    Case const cases[] = {
        { "numbers font", 4, 3, 17.0f, 0 },
        { "symbol font", 13, 2, 16.0f, 2 },
    };
    for (auto const& c : cases)
    {
        ScopedDefinitionTables tables;
        tables.definition(drive).valueTextStyles = { { c.fontId, 17.0f, { { "", 0 } } } };
        TextControl control(*processor, drive);
        control.setPlainValue(37.0f);
        control.makeValueTextData();
        auto const text = control.publishedText();
        auto const& block = text->main;
        ASSERT_EQ(block.lines.size(), c.lines) << c.what;
        EXPECT_EQ(textOf(block, 0), "37") << c.what;
        EXPECT_EQ(block.lines[0].style.fontId, c.fontId);
        auto const& unit = block.lines.back();
        EXPECT_EQ(unit.text, juce::WMKHelpers::unitGlyph("%", c.glyphStyle).toStdString()) << c.what;
        EXPECT_EQ(unit.style.fontId, 4) << c.what;
        EXPECT_EQ(unit.style.size, c.unitSize) << c.what;
        // Each piece starts where the one before it ended.
        EXPECT_FLOAT_EQ(block.totalWidth, [&block] {
            float sum = 0;
            for (auto const& line : block.lines)
                sum += line.bounds.width();
            return sum;
        }());
        EXPECT_TRUE(text->secondary.lines.empty());
    }
}

TEST_F(ControlValueTextTest, LabelsTakeTheSecondStyleWhenTheRecordHasOne)
{
    ScopedDefinitionTables tables;
    // The two styles differ in font and size, so the result shows which was taken: 0 and 12 for
    // the second, 4 and 18 for the first.
    tables.definition(tubeMode).valueTextStyles = { { 4, 18.0f, {} }, { 0, 12.0f, {} } };
    TextControl control(*processor, tubeMode);
    control.setPlainValue(1.0f);
    control.makeValueTextData();
    // The temporary shared pointer ends with this statement; the reference stays valid because the
    // published record still holds the text.
    auto const& line = control.publishedText()->main.lines.at(0);
    EXPECT_EQ(line.style.fontId, 0);
    EXPECT_EQ(line.style.size, 12.0f);
}

TEST_F(ControlValueTextTest, FourCharacterKeysOfTheStyleBecomeVariationAxes)
{
    // The text font's weight axis: "wght" packed first character high. Other keys give no axis.
    auto const widthWith = [this](std::map<std::string, std::int32_t> const& textMap) {
        // Every call has its own tables and control, so the returned widths can differ only
        // through textMap.
        ScopedDefinitionTables tables;
        tables.definition(drive).valueTextStyles = { { 0, 20.0f, textMap } };
        TextControl control(*processor, drive);
        control.setPlainValue(88.0f);
        control.makeValueTextData();
        return control.publishedText()->main.lines.at(0).bounds.width();
    };
    float const plain = widthWith({ { "", 0 } });
    float const light = widthWith({ { "wght", 100 } });
    float const heavy = widthWith({ { "wght", 900 } });
    EXPECT_LT(light, heavy);
    EXPECT_EQ(widthWith({ { "wgh", 900 } }), plain);
    // This is "wght" reversed. Four characters do make an axis, but packing them in the wrong
    // order would turn this key into the weight axis and change the width.
    EXPECT_EQ(widthWith({ { "thgw", 900 } }), plain) << "an axis the font lacks";
}

TEST_F(ControlValueTextTest, TypedNotesShowTheirGlyphUpperCaseAndABlinkingCaret)
{
    TextControl control(*processor, filterFreqLow);
    struct Case
    {
        const char* typed;
        std::string shown;
    };
    std::string const sharp = juce::String::charToString(0x266F).toStdString();
    std::string const flat = juce::String::charToString(0x266D).toStdString();
    // A "b" after the note letter becomes a flat, and the letter itself is raised to upper case.
    // "1.5k" is no note, so its "k" stays as typed.
    Case const cases[] = { { "C#4", "C" + sharp + "4" }, { "c#4", "C" + sharp + "4" }, { "Bb3", "B" + flat + "3" },
                           { "a4", "A4" },               { "1.5k", "1.5k" } };
    for (auto const& c : cases)
    {
        control.type(c.typed);
        control.makeValueTextData();
        auto const text = control.publishedText();
        ASSERT_EQ(text->main.lines.size(), 2u) << c.typed << ": text and caret, no unit";
        EXPECT_EQ(textOf(text->main, 0), c.shown) << c.typed;
        EXPECT_EQ(textOf(text->main, 1), "|");
        EXPECT_TRUE(text->secondary.lines.empty()) << "typed text on a sketch control is one block";
    }

    control.type("C#4");
    // The layouts in the loop above have already moved the phase, so it is set back for a known
    // start.
    control.mCaretPhase = 0.0f;
    std::vector<bool> shown;
    // Each makeValueTextData() call advances the caret, and 132 updates are two periods of 66.
    for (int update = 0; update < 132; ++update)
    {
        control.makeValueTextData();
        auto const text = control.publishedText();
        // A hidden caret keeps its piece and only drops to alpha 0, so index 1 exists in both
        // phases.
        shown.push_back(alphaOf(text->main, 1) != 0);
        if (update == 0)
            saveOnDark({ &text->main }, "controls-value-text-typed-note");
    }
    // Half of each period shows the caret (one update either way, as the phase sums in float).
    EXPECT_NEAR(std::count(shown.begin(), shown.begin() + 66, true), 33, 1);
    for (std::size_t i = 0; i < 66; ++i)
        EXPECT_EQ(shown[i], shown[i + 66]) << "update " << i;
    EXPECT_TRUE(shown[0]);
    // The caret switches off near update 33, so 40 lies well inside the hidden half.
    EXPECT_FALSE(shown[40]);
}

TEST_F(ControlValueTextTest, KeysTypedIntoTheControlShowAsTheyAreTyped)
{
    TextControl control(*processor, filterFreqLow);
    // This goes through the control's own character entry, which reports whether it accepted each
    // key, unlike type().
    for (juce::juce_wchar const c : { 'c', '#', '4' })
        ASSERT_TRUE(control.typeEntryCharacter(c)) << static_cast<char>(c);
    control.makeValueTextData();
    auto const typed = control.publishedText();
    ASSERT_EQ(typed->main.lines.size(), 2u);
    EXPECT_EQ(textOf(typed->main, 0), "C" + juce::String::charToString(0x266F).toStdString() + "4");
    EXPECT_EQ(textOf(typed->main, 1), "|");

    // Deleting the last character shows the value again, number and unit.
    control.setPlainValue(125.0f);
    // One deletion for each of the three characters; while any is left, the typed text would still
    // hide the value.
    for (int i = 0; i < 3; ++i)
        control.deleteLastEntryCharacter();
    ASSERT_TRUE(control.getEntryText().isEmpty());
    control.makeValueTextData();
    auto const value = control.publishedText();
    EXPECT_EQ(textOf(value->main, 0), "125");
    EXPECT_EQ(textOf(value->secondary, 2), juce::WMKHelpers::unitGlyph("Hz", 0).toStdString());
}

TEST_F(ControlValueTextTest, AnEmptyTypedTextShowsTheValueAtOnce)
{
    TextControl control(*processor, drive);
    control.setPlainValue(-12.0f);
    control.type("4");
    control.makeValueTextData();
    EXPECT_EQ(textOf(control.publishedText()->main, 0), "4");
    // Clearing the text is enough: the next layout returns to the value, with no separate step to
    // end the entry.
    control.type("");
    control.makeValueTextData();
    auto const text = control.publishedText();
    EXPECT_EQ(textOf(text->main, 0), "-12");
    EXPECT_NE(text->main.lines.back().text, "|") << "no caret without typed text";
}

TEST_F(ControlValueTextTest, ARequestWithoutItsValueFailsAsUnset)
{
    TextControl control(*processor, drive);
    juce::WMKTextData text;
    juce::WMKControl::TextRequest request;
    // A request names its source through fromTypedText. Neither the value nor the typed text has
    // been filled in, so both branches must throw rather than lay out a default.
    EXPECT_THROW(control.layoutValueText(text.main, request), std::runtime_error);
    request.fromTypedText = 1;
    EXPECT_THROW(control.layoutValueText(text.main, request), std::runtime_error);
}

} // namespace control_value_text_test
