// The preset list and its section headers, headless: the layout rule, the
// arrow keys over the entry order, sections opened by selection and by the
// header, a store that loaded without a current preset, and the header
// band's pixels in both themes.

#include "tests/ui/presets/list/PresetListTestSupport.h"

#include "platform/canvas/SkCanvas.h"

#include <gtest/gtest.h>

namespace preset_list_test
{

namespace
{

using namespace preset_list_test_support;

/** A user file whose second section breaks after its first preset, which is the file's favourite. */
std::string const kBrokenUserFile = R"({"VN3X": {"favorite": "b1", "sections": [
    {"section": "First", "presets": [{"name": "P1", "uuid": "p1"}, {"name": "P2", "uuid": "p2"}]},
    {"section": "Broken", "presets": [{"name": "B1", "uuid": "b1"}, {"uuid": "no name"}]}]}})";

/** Top and height of every header, in order. */
std::vector<std::pair<int, int>> stack(juce::WMKPresetComponent const& list)
{
    std::vector<std::pair<int, int>> out;
    // One pair for each header, in section order, so index 1 is the second section whether it is
    // open or closed.
    for (auto const& header : list.mHeaders)
        out.emplace_back(header->getY(), header->getHeight());
    return out;
}

/**
    Paints the list's tree into one raster as the render thread composites it
    (header, arrow, rows, overlay), over the panel colour that the browser
    paints beneath the list when `background` is set.
*/
Raster paintList(juce::WMKPresetComponent& list, bool background = false)
{
    // The raster is exactly as large as the list, so the list must have been laid out first.
    // Without the background, pixels that no component paints keep alpha 0, which some tests rely
    // on.
    Raster raster(list.getWidth(), list.getHeight());
    if (background)
        raster.canvas()->drawColor(list.scaffold->findColour(0x3000008));
    // Stands in for one step of the compositor. Hidden components are skipped, so the rows of
    // closed sections and an idle drop overlay leave no pixels.
    auto paintAt = [&raster](juce::WMKSkiaComponent& c, juce::Point<int> at) {
        if (!c.isVisible())
            return;
        // Nothing else hands the component's current size to its scaffold in a headless test, so
        // it is done here before the painter runs.
        c.scaffold->bounds = c.getBounds();
        auto* const canvas = raster.canvas();
        canvas->save();
        canvas->translate(static_cast<float>(at.x), static_cast<float>(at.y));
        // The clip keeps a painter inside its own component. It is set after the translation, so
        // it starts at the component's origin, and restore() drops both before the next component.
        canvas->clipRect(SkRect::MakeWH(static_cast<float>(c.getWidth()), static_cast<float>(c.getHeight())));
        if (auto const painter = c.scaffold->painter.load())
            painter->paint(canvas);
        canvas->restore();
    };
    // The order decides what covers what: the rows go over their header and the overlay goes last,
    // over the rows. Child positions are relative to the header, so its position is added. The
    // arrow sits at 0, 0 in the header and needs no offset of its own.
    for (auto const& header : list.mHeaders)
    {
        paintAt(*header, header->getPosition());
        paintAt(header->mArrowButton, header->getPosition());
        for (auto const& row : header->mRows)
            paintAt(*row, header->getPosition() + row->getPosition());
        paintAt(*header->mDraggable, header->getPosition() + header->mDraggable->getPosition());
    }
    return raster;
}

// The height rule: a closed section takes 21 pixels, a band of 20 and one separator line. An open
// one adds a line under the band and its rows, so n rows of height h give 22 + n x h. Three rows
// of 19 make 79.
TEST_F(PresetListTest, LayoutStacksClosedAndOpenSections)
{
    startStore(R"({"VN3X": {"sections": [{"section": "Three", "presets": [
        {"name": "One", "uuid": "1"}, {"name": "Two", "uuid": "2"}, {"name": "Three", "uuid": "3"}]}]}})",
               "");
    auto list = buildList();
    EXPECT_EQ(list->getBounds(), juce::Rectangle<int>(0, 0, kListWidth, 21)) << "one closed section";

    list->mHeaders[0]->toggleOpen();
    int const h = rowHeight(*list);
    EXPECT_EQ(h, 19);
    EXPECT_EQ(list->getHeight(), 22 + 3 * h);
    std::vector<int> tops;
    for (auto const& row : list->mHeaders[0]->mRows)
    {
        tops.push_back(row->getY());
        EXPECT_EQ(row->getWidth(), kListWidth);
        EXPECT_TRUE(row->isVisible());
    }
    // The first row starts at 21, below the 20 pixel band and the line under it. The rows then
    // follow without gaps: 21, 40 and 59 for h = 19.
    EXPECT_EQ(tops, (std::vector<int>{ 21, 21 + h, 21 + 2 * h }));
    // The overlay starts on the line under the band, one pixel above the first row, and ends with
    // the section: 20 + 2 + 57 = 79. That leaves room for a drop line above the first row and
    // below the last.
    EXPECT_EQ(list->mHeaders[0]->mDraggable->getBounds(), juce::Rectangle<int>(0, 20, kListWidth, 2 + 3 * h));

    list->mHeaders[0]->toggleOpen();
    EXPECT_EQ(list->getHeight(), 21);
    EXPECT_FALSE(list->mHeaders[0]->mRows[0]->isVisible());
}

TEST_F(PresetListTest, SeveralHeadersStackWithoutGapsAndTheListIsTheirSum)
{
    startStore(kUserFile, kFactoryFile, { more, factory });
    auto list = buildList();
    int const h = rowHeight(*list);
    // With h = 19 the tops are 0, 21, 100 and 121 and the heights 21, 79, 21 and 60. Each top is
    // the previous top plus the previous height, and the last section ends at 181, which is 86 + 5
    // x 19.
    std::vector<std::pair<int, int>> const expected{
        { 0, 21 }, { 21, 22 + 3 * h }, { 43 + 3 * h, 21 }, { 64 + 3 * h, 22 + 2 * h }
    };
    EXPECT_EQ(stack(*list), expected);
    EXPECT_EQ(list->getHeight(), 86 + 5 * h);

    // Opening a section restacks everything below it.
    list->mHeaders[mine]->toggleOpen();
    EXPECT_EQ(stack(*list)[1].first, 22 + 3 * h);
    // Opening three rows adds the line under the band and the rows themselves, 1 + 57 = 58 pixels.
    EXPECT_EQ(list->getHeight(), 86 + 5 * h + 1 + 3 * h);

    // A new width lays the rows out again.
    list->layoutForWidth(300);
    // Open and closed sections both have to follow the new width, hence the check of a row in one
    // and of the header in the other.
    EXPECT_EQ(list->getWidth(), 300);
    EXPECT_EQ(list->mHeaders[more]->mRows[2]->getWidth(), 300);
    EXPECT_EQ(list->mHeaders[solo]->getWidth(), 300);
}

TEST_F(PresetListTest, HeadersTakeTheirSectionFromTheController)
{
    auto& controller = startStore(kUserFile, kFactoryFile, { more });
    auto list = buildList();
    ASSERT_EQ(list->mHeaders.size(), 4u);
    // Headers and controller sections share one order, so the same index has to name the same
    // section on both sides.
    for (unsigned s = 0; s < 4; ++s)
    {
        auto const& header = *list->mHeaders[s];
        auto const& section = controller.getSections()[s];
        EXPECT_EQ(header.mSectionIndex, s);
        EXPECT_EQ(header.mFirstIndex, section.firstPreset);
        EXPECT_EQ(header.mRows.size(), section.presetCount);
        EXPECT_EQ(header.mIsFactory, s == factory);
        EXPECT_EQ(header.mPainter->mIsLast, s == factory);
        EXPECT_EQ(header.mPainter->mTitle.text, section.name.toStdString());
        EXPECT_EQ(header.mArrowButton.currentState(), s == more ? 1u : 0u);
        // Factory sections never show the drop overlay.
        EXPECT_EQ(header.mDraggable->getParentComponent() != nullptr, s != factory);
    }
    EXPECT_EQ(list->mHeaders[more]->mRows[1]->mName, "M2");
    // Entry indices run through all sections instead of restarting in each: three, three and one
    // user presets come first, so the first factory row is entry 7.
    EXPECT_EQ(list->mHeaders[factory]->mRows[0]->mEntryIndex, f1);

    // A header of a section the controller does not have: an empty, closed band.
    juce::WMKHeaderElement stray(store.store, 9);
    EXPECT_FALSE(stray.mIsFactory);
    EXPECT_TRUE(stray.mRows.empty());
    EXPECT_TRUE(stray.mPainter->mTitle.text.empty());
    // There is no section flag behind this header to flip, so the toggle has to leave it closed
    // and not fail.
    stray.toggleOpen();
    EXPECT_FALSE(stray.mPainter->mIsOpen.load());
    // Only the bare band is left, without the separator line that makes a closed section of the
    // list 21 high.
    EXPECT_EQ(stray.getHeight(), 20);
}

TEST_F(PresetListTest, TogglingWritesTheControllersFlagOnly)
{
    auto& controller = startStore();
    auto list = buildList();
    // Loading may have logged lines already. Clearing them here means that whatever is found below
    // comes from the toggles.
    store.log->lines.clear();
    auto const fileBefore = store.userText();

    list->mHeaders[solo]->toggleOpen();
    EXPECT_TRUE(controller.getSections()[solo].opened);
    EXPECT_TRUE(list->mHeaders[solo]->mPainter->mIsOpen.load());
    list->mHeaders[solo]->toggleOpen();
    EXPECT_FALSE(controller.getSections()[solo].opened);
    controller.setSectionOpened(static_cast<unsigned>(controller.getSections().size()), true); // past the end
    // The open flag is view state: changing it sends nothing through the log and leaves the user
    // file untouched. An index equal to the section count is the first invalid one and is ignored
    // in the same way.
    EXPECT_TRUE(store.log->lines.empty());
    EXPECT_EQ(store.userText(), fileBefore);

    // The flag survives a reload (by section name), so a new list shows it.
    list->mHeaders[more]->toggleOpen();
    controller.loadPresets();
    // The second list is built while the first still exists. Both read the flag from the
    // controller, which is where the state lives.
    auto const rebuilt = buildList();
    EXPECT_TRUE(rebuilt->mHeaders[more]->mPainter->mIsOpen.load());
    EXPECT_TRUE(rebuilt->mHeaders[more]->mRows[0]->isVisible());
}

TEST_F(PresetListTest, SelectingInAClosedSectionOpensItAndMarksTheNewRow)
{
    auto& controller = startStore();
    auto list = buildList();
    auto& header = *list->mHeaders[more];
    ASSERT_EQ(header.mArrowButton.currentState(), 0u);
    int const closedHeight = list->getHeight();
    // Both flags are cleared first, so finding them set afterwards proves that the selection set
    // them. The row belongs to another, closed section, which shows that marking is not limited to
    // the section that opens.
    header.scaffold->dirty.store(false);
    list->mHeaders[mine]->mRows[0]->scaffold->dirty.store(false);

    controller.selectPreset(m2, true, true);
    EXPECT_EQ(header.mArrowButton.currentState(), 1u);
    EXPECT_TRUE(header.mPainter->mIsOpen.load());
    EXPECT_EQ(list->getHeight(), closedHeight + 1 + 3 * rowHeight(*list));
    // The painter holds the entry index and not the position in the section: M2 is row 1 here but
    // entry 4.
    EXPECT_EQ(header.mRows[1]->mPainter->mCurrentIndex.load(), static_cast<std::int64_t>(m2));
    EXPECT_TRUE(header.scaffold->dirty.load()) << "the whole tree is marked for repainting";
    EXPECT_TRUE(list->mHeaders[mine]->mRows[0]->scaffold->dirty.load());

    text_style_test_support::savePng(paintList(*list, true), "presets-list-light");
}

TEST_F(PresetListTest, TheArrowShowsTheOpenAndClosedGlyphs)
{
    startStore();
    auto list = buildList();
    auto const& arrow = list->mHeaders[mine]->mArrowButton;
    // Returns an empty string if any link of the chain is missing, so an absent glyph shows up as
    // a failed comparison and not as a crash.
    auto const glyphOf = [&arrow](unsigned state) {
        auto const& data = arrow.stateData(state);
        return data != nullptr && data->text != nullptr && !data->text->main.lines.empty()
                   ? data->text->main.lines[0].text
                   : std::string();
    };
    EXPECT_EQ(glyphOf(0), "\uE114");
    EXPECT_EQ(glyphOf(1), "\uE113");
    EXPECT_EQ(arrow.stateData(1)->text->main.lines[0].style.fontId, 3);
    // The arrow does not step its own state on a click. It follows the section's open flag, which
    // a selection can change as well.
    EXPECT_FALSE(arrow.mCycleOnClick);
    EXPECT_FALSE(arrow.getWantsKeyboardFocus());
    EXPECT_EQ(arrow.getBounds(), juce::Rectangle<int>(0, 0, 20, 20));
}

TEST_F(PresetListTest, ASelectionBeforeTheFirstLayoutDoesNoHarm)
{
    auto& controller = startStore(kUserFile, kFactoryFile, { mine });
    // Built directly and not through buildList(), so it has no width yet when the selection
    // arrives. Marking the row must not depend on a layout, and the later layout must still give
    // normal rows.
    juce::WMKPresetComponent list(store.store);
    controller.selectPreset(a2, true, true);
    EXPECT_EQ(list.getWidth(), 0);
    EXPECT_EQ(list.mHeaders[mine]->mRows[1]->mPainter->mCurrentIndex.load(), static_cast<std::int64_t>(a2));
    list.layoutForWidth(kListWidth);
    EXPECT_EQ(rowHeight(list), 19);
}

// -- keys ------------------------------------------------------------------------------------------------------------

struct KeyCase
{
    char const* name;
    int key;
    juce::ModifierKeys mods;
    // Entry index made current before the key is sent.
    unsigned from;
    bool handled;
    // Current entry afterwards, equal to `from` when the key is not handled.
    unsigned to;
};

TEST_F(PresetListTest, ArrowKeysStepThroughTheEntryOrder)
{
    juce::ModifierKeys const none;
    juce::ModifierKeys const shift(juce::ModifierKeys::shiftModifier);
    juce::ModifierKeys const ctrl(juce::ModifierKeys::ctrlModifier);
    // The entry order is a1 to a3, m1 to m3, s1, f1, f2. Down and Right step forwards, Up and Left
    // backwards, with or without Shift or Ctrl, and section borders do not matter. There is no
    // wrapping: at either end the key is reported as unhandled and the selection stays.
    KeyCase const cases[] = {
        { "Down at the last entry", juce::KeyPress::downKey, none, f2, false, f2 },
        { "Right at the last entry", juce::KeyPress::rightKey, none, f2, false, f2 },
        { "Up at entry 0", juce::KeyPress::upKey, none, a1, false, a1 },
        { "Left at entry 0", juce::KeyPress::leftKey, none, a1, false, a1 },
        { "Right", juce::KeyPress::rightKey, none, a2, true, a3 },
        { "Up", juce::KeyPress::upKey, none, a2, true, a1 },
        { "Down", juce::KeyPress::downKey, none, a2, true, a3 },
        { "Left", juce::KeyPress::leftKey, none, a2, true, a1 },
        { "Shift+Down", juce::KeyPress::downKey, shift, a2, true, a3 },
        { "Ctrl+Down", juce::KeyPress::downKey, ctrl, a2, true, a3 },
        { "Down across sections", juce::KeyPress::downKey, none, s1, true, f1 },
        { "Up across sections", juce::KeyPress::upKey, none, m1, true, a3 },
        { "Home", juce::KeyPress::homeKey, none, a2, false, a2 },
        { "End", juce::KeyPress::endKey, none, a2, false, a2 },
        { "Page Down", juce::KeyPress::pageDownKey, none, a2, false, a2 },
        { "a letter", 'j', none, a2, false, a2 },
    };
    auto& controller = startStore();
    auto list = buildList();
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case sets its own starting point, so no case depends on where the one before it
        // ended.
        controller.selectPreset(c.from, false, false);
        EXPECT_EQ(list->keyPressed(juce::KeyPress(c.key, c.mods, 0)), c.handled);
        EXPECT_EQ(controller.getCurrentPreset().get(), c.to);
    }
}

TEST_F(PresetListTest, DownFromTheLastRowOpensTheClosedNextSection)
{
    auto& controller = startStore(kUserFile, kFactoryFile, { mine });
    auto list = buildList();
    controller.selectPreset(a3, false, false);
    // Measured after a3 is selected, so the difference below is due to the key alone.
    int const before = list->getHeight();
    ASSERT_FALSE(controller.getSections()[more].opened);

    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(controller.getCurrentPreset().get(), m1);
    EXPECT_TRUE(controller.getSections()[more].opened);
    EXPECT_EQ(list->mHeaders[more]->mArrowButton.currentState(), 1u);
    EXPECT_EQ(list->getHeight(), before + 1 + 3 * rowHeight(*list));
    // The sections below must have moved down with the opened one, leaving no gap and no overlap.
    EXPECT_EQ(list->mHeaders[solo]->getY(), list->mHeaders[more]->getBottom());
}

// -- a load that left no preset current ------------------------------------------------------------------------------

TEST_F(PresetListTest, AStoreWithoutACurrentPresetBuildsAListThatMarksNoRow)
{
    auto& controller = startStore(kBrokenUserFile, "");
    // The favourite is B1, whose section broke off while loading, so the load ends with no preset
    // current.
    ASSERT_FALSE(controller.getCurrentPreset().isValid());
    ASSERT_EQ(controller.getSections().size(), 1u);
    ASSERT_EQ(controller.getPresets().size(), 3u) << "B1 is kept outside every section";

    std::unique_ptr<juce::WMKPresetComponent> list;
    ASSERT_NO_THROW(list = buildList());
    ASSERT_EQ(list->mHeaders.size(), 1u);
    EXPECT_EQ(list->mHeaders[0]->mPainter->mTitle.text, "First");
    list->mHeaders[0]->toggleOpen();
    for (auto const& row : list->mHeaders[0]->mRows)
        EXPECT_EQ(row->mPainter->mCurrentIndex.load(), juce::WMKPresetElement::kNoEntry);
    auto const raster = paintList(*list);
    // The list is painted without the panel colour, so alpha 0 in the middle of the first row
    // means that nothing was drawn there, a selection highlight included.
    EXPECT_EQ(raster.at(380, 21 + rowHeight(*list) / 2).a, 0) << "no highlight";

    // With no current entry there is nothing to step from. Down does not fall back to the first
    // preset; all four keys are left unhandled.
    for (int key :
         { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::rightKey, juce::KeyPress::leftKey })
        EXPECT_FALSE(list->keyPressed(juce::KeyPress(key)));

    controller.loadPresets();
    // The new list is built before the assignment destroys the old one, so for a moment both are
    // attached to the same store.
    ASSERT_NO_THROW(list = buildList());
    EXPECT_EQ(list->mHeaders.size(), 1u);

    // The state is not final: selecting P2 by its entry index makes it current, and its row is
    // marked as usual.
    controller.selectPreset(1, true, true);
    EXPECT_EQ(list->mHeaders[0]->mRows[1]->mPainter->mCurrentIndex.load(), 1);
}

// -- header pixels ----------------------------------------------------------------------------------------------------

/** The band's colour from the panel colour: light c x k, dark 255 - (255 - c) x k, truncated. */
std::uint32_t shaded(std::uint32_t c, double k, bool dark)
{
    // The alpha byte is carried over unchanged; only the three colour bytes are shaded.
    std::uint32_t out = c & 0xff000000u;
    for (int shift : { 16, 8, 0 })
    {
        double const v = static_cast<double>((c >> shift) & 0xffu);
        // The cast cuts the fraction off. For c = 0xf2 (242) and k = 0.9090909 the light result is
        // 219.99..., stored as 219 (0xdb), where rounding would give 220. In the dark theme a byte
        // of 51 with k = 0.8 gives 255 - 163.2 = 91.8, stored as 91, so dark bands are lighter
        // than the panel.
        out |= static_cast<std::uint32_t>(dark ? 255.0 - (255.0 - v) * k : v * k) << shift;
    }
    return out;
}

TEST_F(PresetListTest, HeaderBandsInBothThemes)
{
    startStore(kUserFile, kFactoryFile, { more });
    // Theme 2 is the light one and theme 1 the dark one. The theme is set before the list is
    // built, so the list and the expected colours belong to the same theme.
    for (int const theme : { 2, 1 })
    {
        bool const dark = theme == 1;
        SCOPED_TRACE(dark ? "dark" : "light");
        shared->lookAndFeel.setTheme(theme);
        auto list = buildList();
        auto const raster = paintList(*list);
        // Marks a row for the saved picture only. The raster checked below was painted before
        // this, so the highlight cannot reach it.
        list->mHeaders[more]->mRows[1]->mPainter->mCurrentIndex.store(m2);
        text_style_test_support::savePng(paintList(*list, true),
                                         dark ? "presets-list-dark" : "presets-list-light-sections");

        std::uint32_t const panel = list->scaffold->findColour(0x3000008);
        if (!dark)
        {
            // Fixed values for one theme guard the helper itself, since the checks below compare
            // the pixels with what shaded() returns.
            EXPECT_EQ(panel, 0xfff2f2f2u);
            EXPECT_EQ(shaded(panel, 0.9090909, false), 0xffdbdbdbu);
            EXPECT_EQ(shaded(panel, 0.86956525, false), 0xffd2d2d2u);
            EXPECT_EQ(shaded(panel, 0.8, false), 0xffc1c1c1u);
        }
        auto const top = premultiplied(shaded(panel, 0.9090909, dark));
        auto const bottom = premultiplied(shaded(panel, 0.86956525, dark));
        auto const line = premultiplied(shaded(panel, 0.8, dark));

        // With only the second section open, these three cover a closed section, an open one and
        // the last one, which is closed too.
        auto const& closed = *list->mHeaders[mine];
        auto const& open = *list->mHeaders[more];
        auto const& last = *list->mHeaders[factory];
        int const x = 300; // right of every title
        EXPECT_TRUE(near(raster.at(x, 0), top)) << describe(raster.at(x, 0));
        // Rows 0 and 19 are the first and last of the 20 pixel band, the two ends of its shading.
        EXPECT_TRUE(near(raster.at(x, 19), bottom)) << describe(raster.at(x, 19));
        EXPECT_TRUE(near(raster.at(x, open.getY()), top));
        // Separators at the bottom of every section but the last; the line under an open band.
        EXPECT_TRUE(near(raster.at(x, closed.getBottom() - 1), line, 0)) << describe(raster.at(x, 20));
        // Row 20 of an open section is the line under its band, and its last row is the separator.
        // Both are compared with tolerance 0, as lines have one flat colour.
        EXPECT_TRUE(near(raster.at(x, open.getY() + 20), line, 0));
        EXPECT_TRUE(near(raster.at(x, open.getBottom() - 1), line, 0));
        EXPECT_FALSE(near(raster.at(x, last.getBottom() - 1), line, 8)) << "the last section has no separator";
        // The last section still takes up the separator's row in its height but leaves it
        // unpainted, which shows as alpha 0 because this raster has no panel colour beneath.
        EXPECT_EQ(raster.at(x, last.getBottom() - 1).a, 0);
    }
    // The last pass leaves the dark theme set in the shared look-and-feel, so the light one is put
    // back.
    shared->lookAndFeel.setTheme(2);
}

TEST_F(PresetListTest, TheTitleSitsRightOfTheArrowInsideTheBand)
{
    startStore();
    auto list = buildList();
    auto& header = *list->mHeaders[mine];
    // Only the header is painted. The arrow is a component of its own, and its glyph would
    // otherwise count as ink left of the title.
    auto const raster = paintOnce(header);
    // Title ink: darker than the band anywhere between x 20 and 60.
    int left = -1, topInk = 100, bottomInk = -1;
    // The scan starts at x 0, so a title reaching into the arrow's 20 pixels is found and not
    // missed. The limit 0x90 lies well below the darkest band colour of the light theme, 0xd2.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (raster.at(x, y).r < 0x90)
            {
                // The first hit replaces the -1 outright, because a plain minimum would stay at
                // -1.
                left = left < 0 ? x : std::min(left, x);
                topInk = std::min(topInk, y);
                bottomInk = std::max(bottomInk, y);
            }
    // This has to come first: with no ink at all, topInk stays 100 and bottomInk stays -1, and
    // both vertical checks below would pass.
    ASSERT_GE(left, 0);
    EXPECT_GE(left, 20);
    EXPECT_LT(left, 24);
    EXPECT_GE(topInk, 3);
    EXPECT_LE(bottomInk, 16);
}

} // namespace

} // namespace preset_list_test
