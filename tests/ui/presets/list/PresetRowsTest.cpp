// The preset row: its text runs, its layout for a width (and when it shapes
// again), the marks of the current and the default preset in its painter's
// pixels, and what it does with keys.

#include "tests/ui/presets/list/PresetListTestSupport.h"

#include <gtest/gtest.h>

namespace preset_rows_test
{

namespace
{

using namespace preset_list_test_support;

// The pixel tests compare against whatever the theme returns for this id, so a changed highlight
// colour alters their expectations too; only its alpha is pinned.
constexpr std::int32_t kCurrentRowColourId = 0x3000007;

// Rows are built directly over the store, without a list around them, so each test calls
// layoutForWidth itself before it measures or paints.
class PresetRows : public PresetListTest
{
protected:
    /** A theme colour as painters find it. */
    static std::uint32_t themeColour(std::int32_t id)
    {
        // The lookup goes through a component's scaffold, so a short-lived component is made just
        // to reach one.
        juce::WMKComponent probe;
        return probe.scaffold->findColour(id);
    }
};

TEST_F(PresetRows, TextPiecesOfNameAndNote)
{
    // Three different colour bytes, so that swapped channels would show, and an alpha unlike the
    // ones expected for dash and note.
    std::uint32_t const c = 0xd9102030;
    struct Case
    {
        char const* name;
        char const* note;
        std::vector<std::string> texts;
    };
    std::string const dash = "\u2009\u2013\u2009";
    // An empty note drops the dash as well, leaving one run. An empty name keeps its empty run, so
    // the note stays at index 2.
    Case const cases[] = {
        { "Warm", "tape", { "Warm", dash, "tape" } },
        { "Warm", "", { "Warm" } },
        { "", "tape", { "", dash, "tape" } },
    };
    for (auto const& c0 : cases)
    {
        SCOPED_TRACE(std::string(c0.name) + " / " + c0.note);
        auto const pieces = juce::WMKPresetElement::textPieces(c0.name, c0.note, c);
        // Stops here on a wrong count, since the loop below indexes the expected texts by the
        // pieces' positions.
        ASSERT_EQ(pieces.size(), c0.texts.size());
        for (std::size_t i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(pieces[i].text, c0.texts[i]);
        EXPECT_EQ(pieces[0].style.fontId, 0);
        EXPECT_EQ(pieces[0].style.colour, c);
        EXPECT_EQ(pieces.back().style.justification, 0) << "the paragraph takes the last run's alignment: left";
        if (pieces.size() == 3)
        {
            EXPECT_EQ(pieces[1].style.fontId, 1);
            // The alpha is replaced, not multiplied: d9 scaled by 40 would give about 36, while
            // the colour bytes 102030 stay as passed in.
            EXPECT_EQ(pieces[1].style.colour, 0x40102030u);
            EXPECT_EQ(pieces[2].style.fontId, 1);
            EXPECT_EQ(pieces[2].style.colour, 0x80102030u);
        }
        for (auto const& piece : pieces)
        {
            EXPECT_EQ(piece.style.size, 14.0f);
            EXPECT_EQ(piece.style.outlineColour, 0xff111111u);
        }
    }
}

TEST_F(PresetRows, LayoutIsTextHeightPlusThreeAndShapesOncePerWidthAndSize)
{
    startStore();
    auto const& presets = store.store->getPresets();
    juce::WMKPresetElement row(store.store, presets[a1], a1);

    int const height = row.layoutForWidth(kListWidth);
    EXPECT_EQ(height, row.mTextHeight + 3);
    EXPECT_EQ(height, 19) << "one line of the committed text font";
    EXPECT_EQ(row.getBounds(), juce::Rectangle<int>(0, 0, kListWidth, height));
    // The paragraph's address is the evidence in this test: the same pointer means the text was
    // not shaped again, another one means it was.
    auto const shaped = row.mPainter->mParagraph.load();
    ASSERT_NE(shaped, nullptr);

    EXPECT_EQ(row.layoutForWidth(kListWidth), height);
    EXPECT_EQ(row.mPainter->mParagraph.load(), shaped) << "same width, same size: nothing shaped";

    row.layoutForWidth(300);
    auto const narrower = row.mPainter->mParagraph.load();
    EXPECT_NE(narrower, shaped);

    row.setSize(300, 40); // a size that no layout gave forgets the layout
    // The width is still 300, so width alone would allow reuse; the foreign height of 40 is what
    // forces the new shaping and brings the row back to 19.
    EXPECT_EQ(row.layoutForWidth(300), height);
    EXPECT_NE(row.mPainter->mParagraph.load(), narrower);
    EXPECT_EQ(row.getHeight(), height);
}

TEST_F(PresetRows, ALongNoteWrapsAndTheRowGrowsWithIt)
{
    std::string const user = R"({"VN3X": {"sections": [{"section": "Mine", "presets": [
        {"name": "Long", "uuid": "l", "note": "a note long enough to need more than one line at the width of the browser"}]}]}})";
    startStore(user);
    juce::WMKPresetElement row(store.store, store.store->getPresets().at(0), 0);
    int const oneLine = 19;
    int const height = row.layoutForWidth(kListWidth);
    EXPECT_GT(height, oneLine);
    EXPECT_EQ(height, row.mTextHeight + 3);
}

/** Paints rows of the store's entries a1 (current or not) as the render thread would. */
class RowPixels : public PresetRows
{
protected:
    // The row lives only for this call and takes its marks from the controller when constructed,
    // so select the current preset before calling.
    Raster paintRow(unsigned entry)
    {
        juce::WMKPresetElement row(store.store, store.store->getPresets().at(entry), entry);
        row.layoutForWidth(kListWidth);
        return paintOnce(row);
    }

    /** Whether any pixel of the box differs from the colour (a mark drawn over it). */
    static bool anyOtherThan(Raster const& raster, juce::Rectangle<int> box, canvas_test_support::Pixel colour)
    {
        // Right and bottom edges are exclusive. A difference of up to 8 per channel still counts
        // as the background colour.
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (!near(raster.at(x, y), colour, 8))
                    return true;
        return false;
    }
};

TEST_F(RowPixels, TheCurrentRowIsFilledWithADarkerBarAtItsLeft)
{
    auto& controller = startStore();
    controller.selectPreset(a2, false, false);
    auto const raster = paintRow(a2);
    std::uint32_t const highlight = themeColour(kCurrentRowColourId);
    // The fill is translucent, so the raster holds scaled channels: at alpha 0x8c (140) a channel
    // of 255 is stored as (255 * 140 + 127) / 255 = 140.
    ASSERT_EQ(highlight >> 24, 0x8cu);

    // A2 has no note, so at x = 380 the row shows its fill without text.
    int const middle = raster.height() / 2;
    EXPECT_TRUE(near(raster.at(380, middle), premultiplied(highlight))) << describe(raster.at(380, middle));
    // Each channel is cut to five sixths and truncated, and the result is opaque whatever the
    // highlight's alpha. A channel of 255 gives 212.49 and so 212. The check below uses tolerance
    // 0, so rounding differently would fail.
    auto const bar = [](std::uint32_t c) {
        std::uint32_t out = 0xff000000u;
        for (int shift : { 16, 8, 0 })
            out |= static_cast<std::uint32_t>(static_cast<double>((c >> shift) & 0xffu) * 0.8333333) << shift;
        return out;
    };
    // First and last column of the bar, which is 4 px wide; x = 4 below already has the plain
    // highlight, up to the top edge.
    for (int x : { 0, 3 })
        EXPECT_TRUE(near(raster.at(x, middle), premultiplied(bar(highlight)), 0)) << describe(raster.at(x, middle));
    EXPECT_TRUE(near(raster.at(4, 0), premultiplied(highlight)));
    text_style_test_support::savePng(raster, "presets-row-current");

    auto const other = paintRow(a3);
    EXPECT_EQ(other.at(380, middle).a, 0) << "no fill on a row that is not current";
    EXPECT_EQ(other.at(1, middle).a, 0);
}

TEST_F(RowPixels, TheDefaultRowShowsItsMarkWhetherOrNotCurrent)
{
    auto& controller = startStore();
    // The user file names no favourite, so the default comes from the factory file.
    ASSERT_EQ(controller.getFavouritePreset(), f1);
    // Columns 4 to 27: right of the current row's bar and left of the text, which starts at 28 or
    // later, so neither can pass for the mark.
    juce::Rectangle<int> const markBox(4, 0, 24, 19);
    auto const highlight = premultiplied(themeColour(kCurrentRowColourId));
    canvas_test_support::Pixel const nothing{ 0, 0, 0, 0 };

    controller.selectPreset(f1, false, false);
    auto const currentDefault = paintRow(f1);
    EXPECT_TRUE(anyOtherThan(currentDefault, markBox, highlight)) << "mark over the highlight";

    // With F2 current, F1's row has no fill, so its mark is looked for against full transparency.
    controller.selectPreset(f2, false, false);
    auto const plainDefault = paintRow(f1);
    EXPECT_TRUE(anyOtherThan(plainDefault, markBox, nothing)) << "mark on its own";
    text_style_test_support::savePng(plainDefault, "presets-row-default");

    auto const current = paintRow(f2);
    // One pixel narrower on each side than markBox, covering columns 5 to 26.
    EXPECT_FALSE(anyOtherThan(current, { 5, 0, 22, 19 }, highlight)) << "the current row that is not the default";
    auto const neither = paintRow(a2);
    EXPECT_FALSE(anyOtherThan(neither, markBox, nothing));
}

TEST_F(RowPixels, TheTextStartsAtItsInset)
{
    startStore();
    auto const raster = paintRow(a1);
    // A1 is neither current nor default here, so it has no fill, bar or mark and the ink found is
    // the text's alone.
    auto const ink = forms_test_support::inkBox(raster);
    ASSERT_TRUE(ink.any);
    EXPECT_GE(ink.left, 28);
    EXPECT_LT(ink.left, 32);
    EXPECT_LE(ink.bottom, raster.height());
    text_style_test_support::savePng(raster, "presets-row-note");
}

TEST_F(PresetRows, MarksFollowTheControllerAndANewLoadWithoutCurrentMarksNothing)
{
    auto& controller = startStore();
    auto const& presets = controller.getPresets();
    juce::WMKPresetElement row(store.store, presets[m2], m2);
    // Nothing has been selected yet: after the load the default preset is also the current one,
    // entry 7 in both fields.
    EXPECT_EQ(row.mPainter->mCurrentIndex.load(), static_cast<std::int64_t>(f1));
    EXPECT_EQ(row.mPainter->mFavouriteIndex.load(), static_cast<std::int64_t>(f1));

    controller.selectPreset(m2, true, true);
    // The same row object is read again, without a rebuild or repaint, so the change must have
    // reached its painter from the controller.
    EXPECT_EQ(row.mPainter->mCurrentIndex.load(), static_cast<std::int64_t>(m2));
    controller.setFavouritePreset(m2);
    EXPECT_EQ(row.mPainter->mFavouriteIndex.load(), static_cast<std::int64_t>(m2));

    // The recorded preset gone and the favourite outside every section: nothing is current.
    store.writeUser(R"({"VN3X": {"favorite": "b1", "sections": [
        {"section": "A", "presets": [{"name": "A1", "uuid": "a1"}]},
        {"section": "B", "presets": [{"name": "B1", "uuid": "b1"}, {"uuid": "broken"}]}]}})");
    // The factory file carries its own favourite and sections, which would otherwise be loaded
    // along with the new user file.
    store.factoryFile().deleteFile();
    store.owner.getPluginState().setLastPresetRecorded({});
    controller.loadPresets();
    // Without this precondition the last check would say nothing about a row built while no preset
    // is current.
    ASSERT_FALSE(controller.getCurrentPreset().isValid());
    juce::WMKPresetElement fresh(store.store, controller.getPresets().at(0), 0);
    EXPECT_EQ(fresh.mPainter->mCurrentIndex.load(), juce::WMKPresetElement::kNoEntry);
}

TEST_F(PresetRows, EmitsItsUuidOnPressDragAndReleaseAndConsumesNoKey)
{
    startStore();
    juce::WMKPresetElement row(store.store, store.store->getPresets().at(a3), a3);
    // Records each emission as one line, with " up" added when the released flag is set, so order
    // and flag are checked in a single comparison.
    struct Log : WMKSignals::Trackable
    {
        void add(std::string uuid, juce::MouseEvent const&, bool released)
        {
            lines.push_back(uuid + (released ? " up" : ""));
        }
        std::vector<std::string> lines;
    } log;
    row.mMouseSignal.connect(&log, &Log::add);
    auto const event = forms_test_support::mouseEventOn(row);
    row.mouseDown(event);
    row.mouseDrag(event);
    row.mouseUp(event);
    // Press and drag emit alike; the flag alone tells the release from them.
    EXPECT_EQ(log.lines, (std::vector<std::string>{ "a3", "a3", "a3 up" }));

    // Returning false lets JUCE offer the key to the parent component, so a row that consumed one
    // of these would keep it from its parents.
    for (auto const& key : { juce::KeyPress(juce::KeyPress::downKey), juce::KeyPress(juce::KeyPress::returnKey),
                             juce::KeyPress('e'), juce::KeyPress(juce::KeyPress::deleteKey) })
        EXPECT_FALSE(row.keyPressed(key));
}

} // namespace

} // namespace preset_rows_test
