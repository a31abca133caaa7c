// The preset browser over a real preset store on temporary files: its layout,
// keys, preset menu, rebuilds and scrolling, and what its two painters draw.

#include "tests/ui/presets/view/ViewTestSupport.h"
#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/toolkit/core/WMKHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace preset_view_test {

namespace
{

using namespace view_test_support;
using forms_test_support::paintOnce;
using Raster = forms_test_support::Raster;

// kUser below names no favourite, so with both files loaded the favourite is the one named here:
// F1, entry 3 of the combined numbering.
std::string const kFactory = presetFile({ section("Factory", { preset("F1", "f1"), preset("F2", "f2") }) }, "f1");
// Entries: A 0, B 1, C 2, F1 3, F2 4.
std::string const kUser = presetFile({ section("Mine", { preset("A", "a", "warm"), preset("B", "b"), preset("C", "c") }) });

/** The browser, counting its scrolls and its queued rebuilds. */
class CountingView : public juce::WMKPresetView
{
public:
    using juce::WMKPresetView::WMKPresetView;

    // Counts each request to scroll, whether or not the viewport then has to move. Calls made
    // while the base class is being constructed do not reach this override, so they are not
    // counted.
    void scrollToPreset(unsigned int entryIndex) override
    {
        ++scrolls;
        juce::WMKPresetView::scrollToPreset(entryIndex);
    }

    // Counts deliveries, not requests: JUCE folds several triggers made before the message loop
    // runs into one call.
    void handleAsyncUpdate() override
    {
        ++queuedRebuilds;
        juce::WMKPresetView::handleAsyncUpdate();
    }

    int scrolls = 0;
    int queuedRebuilds = 0;
};

/** A preset store on the given files (none where empty) and a browser over it, not yet sized. */
struct Browser
{
    // The files have to be on disk before start(), and the store has to be started before the
    // browser is built over it. Requests is attached last because it needs the finished view.
    Browser(std::string const& user, std::string const& factory)
    {
        if (!user.empty())
            files.writeUser(user);
        if (!factory.empty())
            files.writeFactory(factory);
        files.start();
        view = std::make_unique<CountingView>(files.store);
        requests = std::make_unique<Requests>(*view);
    }

    WMKPresetController& store() { return *files.store; }

    /** As the editor places it. */
    void place() { view->setBounds(0, 0, 404, 358); }

    // Counts since the store was set up, so tests compare it with an earlier value instead of
    // expecting a fixed number.
    int reloads() const
    {
        return static_cast<int>(std::count(files.log->lines.begin(), files.log->lines.end(), "reloaded"));
    }

    // Declared in order of dependence. Members are destroyed in reverse, so the recorder goes
    // before the view it was attached to, and the view before the files and store beneath it.
    PresetStoreFixture files;
    std::unique_ptr<CountingView> view;
    std::unique_ptr<Requests> requests;
};

/** A section broken after its first preset, which is the favourite: with no factory file nothing is current. */
std::string const kBrokenUser = presetFile(
    { section("Good", { preset("G1", "g1"), preset("G2", "g2") }), section("Broken", { preset("X", "x"), "{\"uuid\": \"z\"}" }) },
    "x");

using PresetViewTest = forms_test_support::FormsTest;

// ---- layout -------------------------------------------------------------------

TEST_F(PresetViewTest, AtTheEditorsSizeTheTitleBarButtonsAndViewportTakeTheirPlaces)
{
    Browser b(kUser, kFactory);
    b.place();

    // The buttons are 20 px squares with a 2 px margin to the view's edges: the second starts at 2
    // + 20 + 4 = 26, the third at 404 - 2 - 20 = 382. The viewport takes what is left below the 24
    // px band, 358 - 24 = 334.
    EXPECT_EQ(b.view->mTitleButtons[0].button->getBounds(), juce::Rectangle<int>(2, 2, 20, 20));
    EXPECT_EQ(b.view->mTitleButtons[1].button->getBounds(), juce::Rectangle<int>(26, 2, 20, 20));
    EXPECT_EQ(b.view->mTitleButtons[2].button->getBounds(), juce::Rectangle<int>(382, 2, 20, 20));
    EXPECT_EQ(b.view->mViewport.getBounds(), juce::Rectangle<int>(0, 24, 404, 334));
    // The title bar reaches over the list for its shadow but lets its clicks through.
    EXPECT_EQ(b.view->mToolbar->getBounds(), juce::Rectangle<int>(0, 0, 404, 48));
    // Both flags start true, so the check passes only if the call sets each of them to false.
    bool self = true;
    bool children = true;
    b.view->mToolbar->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);

    // The list is laid out at the view's width, as high as its sections.
    auto const& list = *b.view->mList;
    EXPECT_EQ(list.getWidth(), 404);
    int sum = 0;
    for (auto const& header : list.mHeaders)
        sum += header->getHeight();
    EXPECT_EQ(list.getHeight(), sum);
    // A closed section is 21 px high, so two closed ones would give 42; anything more means that
    // rows are showing.
    EXPECT_GT(sum, 2 * 21) << "the current preset's section is open";

    // Back to front: viewport, title bar, buttons 0 to 2; all but the viewport animate with the view.
    ASSERT_EQ(b.view->getNumChildComponents(), 5);
    // JUCE paints children in index order, so index 0 is the backmost.
    EXPECT_EQ(b.view->getChildComponent(0), &b.view->mViewport);
    EXPECT_EQ(b.view->getChildComponent(1), b.view->mToolbar.get());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.view->getChildComponent(2 + i), b.view->mTitleButtons[static_cast<std::size_t>(i)].button.get());
    // The title bar and the three buttons.
    EXPECT_EQ(b.view->children.size(), 4u);
}

TEST_F(PresetViewTest, BeforeItHasASizeARebuildInstallsTheListWithoutLayingItOut)
{
    // place() is left out on purpose: the view keeps its empty bounds through both the first build
    // and the explicit rebuild.
    Browser b(kUser, kFactory);
    EXPECT_FALSE(b.view->isVisible());
    ASSERT_NE(b.view->mList, nullptr);
    EXPECT_EQ(b.view->mViewport.content, b.view->mList);
    EXPECT_EQ(b.view->mList->getWidth(), 0);

    auto const first = b.view->mList;
    b.view->rebuild(false);
    EXPECT_NE(b.view->mList, first);
    EXPECT_EQ(b.view->mViewport.content, b.view->mList);
    EXPECT_EQ(b.view->mList->getBounds(), juce::Rectangle<int>());
    EXPECT_EQ(b.view->scrolls, 0);
}

// ---- keys ---------------------------------------------------------------------

enum class Situation
{
    // Neither a user nor a factory file is written.
    noPresets,
    // kBrokenUser without a factory file: the presets of its first section are loaded, but the
    // favourite it names is in the broken section and cannot be found.
    noCurrentPreset,
    // Both files are present and the user preset "b" is selected.
    userCurrent,
    // Both files are present and the factory preset "f2" is selected.
    factoryCurrent,
};

// One key pressed in a fresh browser, with everything it may cause: the return value, the dialogs
// asked for and the requests to close.
struct KeyCase
{
    char const* name;
    Situation situation;
    juce::KeyPress key;
    bool handled;
    // In the recorded text the number after "0:" tells the dialogs apart: 0 for n, 1 for u, 2 for
    // e and 3 for Delete or Backspace. "3:" is followed by the uuid of the preset concerned, which
    // is missing for n as it needs none.
    std::vector<std::string> dialogs;
    int closes;
};

TEST_F(PresetViewTest, KeysAskForDialogsOnlyWhereThePresetAllowsThem)
{
    // Fills in the text character as well as the key code, with no modifiers. JUCE ignores case
    // when it compares such key codes but not when it compares text characters, which is how 'n'
    // and 'N' can differ.
    auto const text = [](char c) { return juce::KeyPress(c, juce::ModifierKeys(), static_cast<juce::juce_wchar>(c)); };
    std::vector<KeyCase> const cases = {
        { "Escape, no presets", Situation::noPresets, juce::KeyPress(juce::KeyPress::escapeKey), true, {}, 1 },
        { "Escape, user", Situation::userCurrent, juce::KeyPress(juce::KeyPress::escapeKey), true, {}, 1 },
        { "n, no current", Situation::noCurrentPreset, text('n'), true, { "1 | 0:0" }, 0 },
        { "n, no presets", Situation::noPresets, text('n'), true, { "1 | 0:0" }, 0 },
        { "N, user", Situation::userCurrent, text('N'), false, {}, 0 },
        { "e, user", Situation::userCurrent, text('e'), true, { "1 | 0:2 3:b" }, 0 },
        { "u, user", Situation::userCurrent, text('u'), true, { "1 | 0:1 3:b" }, 0 },
        { "Delete, user", Situation::userCurrent, juce::KeyPress(juce::KeyPress::deleteKey), true, { "1 | 0:3 3:b" }, 0 },
        { "Backspace, user", Situation::userCurrent, juce::KeyPress(juce::KeyPress::backspaceKey), true,
          { "1 | 0:3 3:b" }, 0 },
        { "e, factory", Situation::factoryCurrent, text('e'), false, {}, 0 },
        { "u, factory", Situation::factoryCurrent, text('u'), false, {}, 0 },
        { "Delete, factory", Situation::factoryCurrent, juce::KeyPress(juce::KeyPress::deleteKey), false, {}, 0 },
        { "Backspace, factory", Situation::factoryCurrent, juce::KeyPress(juce::KeyPress::backspaceKey), false, {}, 0 },
        { "e, no presets", Situation::noPresets, text('e'), false, {}, 0 },
        { "e, no current", Situation::noCurrentPreset, text('e'), false, {}, 0 },
        { "Delete, no current", Situation::noCurrentPreset, juce::KeyPress(juce::KeyPress::deleteKey), false, {}, 0 },
        { "x, user", Situation::userCurrent, text('x'), false, {}, 0 },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto const user = c.situation == Situation::noPresets ? std::string() :
                          c.situation == Situation::noCurrentPreset ? kBrokenUser : kUser;
        // A factory file is written only where a current preset is wanted. For example,
        // userCurrent gets kUser and kFactory, while noCurrentPreset gets kBrokenUser and an empty
        // string, which writes no file.
        Browser b(user, c.situation == Situation::userCurrent || c.situation == Situation::factoryCurrent ? kFactory : "");
        if (c.situation == Situation::userCurrent)
            b.store().selectPresetByUuid("b");
        if (c.situation == Situation::factoryCurrent)
            b.store().selectPresetByUuid("f2");
        // Confirms that the files and the selection produced the intended situation; otherwise an
        // unhandled key could pass for the wrong reason.
        ASSERT_EQ(b.store().getCurrentPreset().isValid(),
                  c.situation == Situation::userCurrent || c.situation == Situation::factoryCurrent);
        auto const userBefore = b.files.userText();
        // Starts true so that the cases expecting false depend on a value the call really
        // returned.
        bool handled = true;
        EXPECT_NO_THROW(handled = b.view->keyPressed(c.key));
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(b.requests->dialogs, c.dialogs);
        EXPECT_EQ(b.requests->closes, c.closes);
        EXPECT_EQ(b.files.userText(), userBefore) << "no key here writes";
    }
}

TEST_F(PresetViewTest, FMakesTheCurrentPresetTheDefaultAlsoAFactoryOne)
{
    Browser b(kUser, kFactory);
    auto& store = b.store();
    store.selectPresetByUuid("f2");
    // Entry 3 is F1, so making F2 the default is a real change.
    ASSERT_EQ(store.getFavouritePreset(), 3u);

    EXPECT_TRUE(b.view->keyPressed(juce::KeyPress('f', juce::ModifierKeys(), 'f')));
    EXPECT_EQ(b.files.favouriteName(), "F2");
    // The default is recorded by uuid in the user file even when the preset itself comes from the
    // factory file.
    EXPECT_NE(b.files.userText().find("\"favorite\": \"f2\""), std::string::npos);
    EXPECT_TRUE(b.requests->dialogs.empty());
}

TEST_F(PresetViewTest, FForARecordedPresetThatIsNotLoadedIsNotHandled)
{
    Browser b(kUser, kFactory);
    auto& store = b.store();
    store.selectPresetByUuid("b");
    // "gone" is in neither file. Although "b" was selected just before, the key goes by the
    // recorded uuid, finds no preset for it and writes nothing.
    b.files.owner.pluginState.setLastPresetRecorded("gone");
    auto const before = b.files.userText();

    bool handled = true;
    EXPECT_NO_THROW(handled = b.view->keyPressed(juce::KeyPress('f', juce::ModifierKeys(), 'f')));
    EXPECT_FALSE(handled);
    EXPECT_EQ(b.files.userText(), before);
    EXPECT_EQ(b.files.favouriteName(), "F1");
}

// ---- preset menu --------------------------------------------------------------

/** "<id> <text>" of every item, the header as "header <text>". */
std::vector<std::string> itemsOf(juce::PopupMenu const& menu)
{
    std::vector<std::string> items;
    // getItem() may be read only after next() has returned true. The iterator does not enter
    // submenus by default, so this lists the top level.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        auto const& item = it.getItem();
        EXPECT_TRUE(item.isEnabled);
        EXPECT_FALSE(item.isTicked);
        // The header is recognised by its custom component and listed without an id, as it cannot
        // be chosen like the numbered items.
        if (item.customComponent != nullptr)
            items.push_back("header " + item.text.toStdString());
        else
            items.push_back(std::to_string(item.itemID) + " " + item.text.toStdString());
    }
    return items;
}

TEST_F(PresetViewTest, AFactoryPresetsMenuOnlyMakesDefaultAUserPresetsOffersAllFour)
{
    Browser b(kUser, kFactory);
    auto const quoted = [](char const* name) { return juce::WMKHelpers::quoted(name).toStdString(); };
    // The argument is an entry index over both files: 4 is F2 and 0 is A. The item ids 1 to 4 are
    // the results that onMenuResult takes in the next test.
    EXPECT_EQ(itemsOf(b.view->buildPresetMenu(4)),
              (std::vector<std::string>{ "header " + quoted("F2"), "1 Make Default" }));
    EXPECT_EQ(itemsOf(b.view->buildPresetMenu(0)), (std::vector<std::string>{ "header " + quoted("A"), "1 Make Default",
                                                                            "2 Edit", "3 Update", "4 Delete" }));
}

TEST_F(PresetViewTest, AChosenItemActsOnItsPresetThenResetsTheTitleButtons)
{
    struct ResultCase
    {
        int result;
        std::vector<std::string> dialogs;
        char const* favourite;
        bool buttonsReset;
    };
    // Menu ids and dialog numbers do not run in step: Edit is item 2 and dialog 2, but Update is
    // item 3 and dialog 1, and Delete is item 4 and dialog 3. Item 1 asks for no dialog and
    // changes the favourite directly. 0, which JUCE gives for a dismissed menu, and -1 choose
    // nothing.
    std::vector<ResultCase> const cases = {
        { 2, { "1 | 0:2 3:c" }, "F1", true },
        { 3, { "1 | 0:1 3:c" }, "F1", true },
        { 4, { "1 | 0:3 3:c" }, "F1", true },
        { 1, {}, "C", true },
        { 0, {}, "F1", false },
        { -1, {}, "F1", false },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.result);
        Browser b(kUser, kFactory);
        for (auto const& record : b.view->mTitleButtons)
        {
            // Hover is set and the pending repaint cleared, the opposite of what a reset leaves.
            // Both outcomes can then be told apart: a reset turns hover off and asks for a
            // repaint, and no reset leaves both as set here.
            record.button->mPainter->mData.write().value->hover = true;
            record.button->mRepaintPending = false;
        }

        // The result is passed in directly, so no menu has to open. "c" is not selected first, so
        // the uuid in the dialogs must come from this argument.
        juce::WMKPresetView::onMenuResult(c.result, b.view.get(), "c");

        // Exactly one false is reported for every result, including those that choose nothing.
        EXPECT_EQ(b.requests->menus, std::vector<bool>{ false });
        EXPECT_EQ(b.requests->dialogs, c.dialogs);
        EXPECT_EQ(b.files.favouriteName(), c.favourite);
        for (auto const& record : b.view->mTitleButtons)
        {
            EXPECT_EQ(record.button->mPainter->mData.staged().hover, !c.buttonsReset);
            EXPECT_EQ(record.button->mRepaintPending, c.buttonsReset);
        }
    }
    // A view that has gone hears nothing.
    EXPECT_NO_THROW(juce::WMKPresetView::onMenuResult(2, nullptr, "c"));
}

TEST_F(PresetViewTest, AMenuForAPresetThatCannotBeFoundIsNotShown)
{
    Browser b(kBrokenUser, {});
    auto& store = b.store();
    ASSERT_FALSE(store.getCurrentPreset().isValid());

    // Both ways of asking for a menu are tried: by a uuid that no preset has, and for the current
    // preset when there is none.
    EXPECT_NO_THROW(b.view->showPresetMenu(QVLChecked<std::string>("no-such-uuid")));
    EXPECT_NO_THROW(b.view->showMenuForCurrent());
    EXPECT_TRUE(b.requests->menus.empty());
}

TEST_F(PresetViewTest, MakeDefaultThatCannotWriteLeavesTheStoreAndListAsTheyAre)
{
    Browser b(kUser, kFactory);
    auto& store = b.store();
    b.place();
    ASSERT_TRUE(drainMessages());
    auto const list = b.view->mList;
    // The user file turns unreadable after the load.
    std::string const corrupt = "{ this is not JSON";
    // The store keeps the presets it has already loaded, so looking up "c" and "b" still succeeds;
    // only the attempt to record the default in this file fails.
    b.files.writeUser(corrupt);

    // Starts false, since true is expected here and must come from the call.
    bool handled = false;
    store.selectPresetByUuid("c");
    EXPECT_NO_THROW(handled = b.view->keyPressed(juce::KeyPress('f', juce::ModifierKeys(), 'f')));
    EXPECT_TRUE(handled) << "the preset was found; only its write failed";
    // The same failure reached through the menu's Make Default item, for a preset other than the
    // current one.
    EXPECT_NO_THROW(juce::WMKPresetView::onMenuResult(1, b.view.get(), "b"));

    EXPECT_EQ(b.files.userText(), corrupt);
    EXPECT_EQ(b.files.favouriteName(), "F1");
    ASSERT_TRUE(drainMessages());
    EXPECT_EQ(b.view->mList, list) << "no reload, no rebuild";
    // The count runs from construction, so 0 also covers the drain made before the file was
    // spoilt.
    EXPECT_EQ(b.view->queuedRebuilds, 0);
}

// ---- rebuilds and scrolling -----------------------------------------------------

TEST_F(PresetViewTest, EveryShowReloadsAndReloadsBeforeTheUpdateGiveOneRebuild)
{
    Browser b(kUser, kFactory);
    b.place();
    // Loading the store may already have logged reloads, hence a baseline.
    int const before = b.reloads();
    auto const first = b.view->mList;

    b.view->setVisible(true);
    // The view is already visible, yet this second call must reload again: before + 2, not before
    // + 1.
    b.view->setVisible(true);
    EXPECT_TRUE(b.view->isVisible());
    EXPECT_EQ(b.reloads(), before + 2);
    EXPECT_EQ(b.view->mList, first) << "the rebuild waits for the message loop";

    ASSERT_TRUE(drainMessages());
    // Two reloads were waiting, but one delivery serves them both.
    EXPECT_EQ(b.view->queuedRebuilds, 1);
    EXPECT_NE(b.view->mList, first);
    EXPECT_EQ(b.view->mViewport.content, b.view->mList);

    b.view->setVisible(false);
    EXPECT_EQ(b.reloads(), before + 2) << "hiding reloads nothing";
}

TEST_F(PresetViewTest, AfterSeveralRebuildsOneSelectionScrollsOnce)
{
    Browser b(kUser, kFactory);
    auto& store = b.store();
    b.place();
    // Rebuilds are provoked in different ways: directly, by a reload of the store and by a
    // look-and-feel change. If a replaced list went on reacting to the store, the one selection
    // below would scroll more than once.
    b.view->rebuild(false);
    b.view->rebuild(false);
    store.loadPresets();
    ASSERT_TRUE(drainMessages());
    b.view->lookAndFeelChanged();

    // Cleared here because the rebuilds above may have scrolled on their own account.
    b.view->scrolls = 0;
    store.selectPresetByUuid("a");
    EXPECT_EQ(b.view->scrolls, 1);
}

TEST_F(PresetViewTest, ASelectionScrollsAsLittleAsShowsTheRowWhole)
{
    // Thirty rows in one section make the list higher than the 334 px viewport, and the default
    // "p0" lets it start at the top.
    Browser b(presetFile({ section("Long", numberedPresets(30)) }, "p0"), kFactory);
    auto& store = b.store();
    b.place();
    auto const& viewport = b.view->mViewport;
    ASSERT_EQ(viewport.lastVisibleArea.getY(), 0);
    int const visibleHeight = viewport.lastVisibleArea.getHeight();
    ASSERT_EQ(visibleHeight, 334);

    // A row's position is relative to its section, so the section's own position is added to get
    // list coordinates, the ones lastVisibleArea uses. The list is read from the view at each
    // call, so a rebuild would leave no stale pointer.
    auto const rowTop = [&](unsigned entry) {
        auto* const row = rowOf(*b.view->mList, entry);
        return row->getParentComponent()->getY() + row->getY();
    };
    auto const rowBottom = [&](unsigned entry) { return rowTop(entry) + rowOf(*b.view->mList, entry)->getHeight(); };

    store.selectPreset(20, true, true);
    // The smallest move that shows row 20 whole puts its bottom on the visible bottom, making the
    // visible top rowBottom(20) - 334.
    EXPECT_EQ(viewport.lastVisibleArea.getBottom(), rowBottom(20)) << "a row below ends at the visible bottom";
    // Scrolling moves the list up inside the viewport, so its y is the negative of the visible
    // top.
    EXPECT_EQ(-b.view->mList->getY(), viewport.lastVisibleArea.getY());

    int const scrolled = viewport.lastVisibleArea.getY();
    store.selectPreset(10, true, true);
    // Row 10 lies above row 20, whose bottom is the visible bottom; with its top no higher than
    // the visible top it is wholly in view, which the next check relies on.
    ASSERT_GE(rowTop(10), scrolled);
    EXPECT_EQ(viewport.lastVisibleArea.getY(), scrolled) << "a visible row causes no scroll";

    store.selectPreset(1, true, true);
    EXPECT_EQ(viewport.lastVisibleArea.getY(), rowTop(1)) << "a row above starts at the visible top";
    EXPECT_EQ(viewport.lastVisibleArea.getHeight(), visibleHeight);
}

TEST_F(PresetViewTest, WithNoCurrentPresetTheBrowserIsBuiltAndRebuiltWithNoRowMarked)
{
    std::unique_ptr<Browser> browser;
    // Built through a pointer declared outside the macro: the macro runs its statement in a block
    // of its own, and the browser has to outlive it.
    ASSERT_NO_THROW(browser = std::make_unique<Browser>(kBrokenUser, ""));
    auto& b = *browser;
    ASSERT_FALSE(b.store().getCurrentPreset().isValid());
    // Only the "Good" section is there; the broken one is left out whole, including its readable
    // preset X, which is the favourite. That is why nothing is current.
    ASSERT_EQ(b.view->mList->mHeaders.size(), 1u) << "the first section is shown";
    b.place();
    EXPECT_NO_THROW(b.view->rebuild(false));
    EXPECT_NO_THROW(b.view->setVisible(true));
    ASSERT_TRUE(drainMessages());
    // The direct rebuild above is not counted; this one comes from the reload on showing.
    EXPECT_EQ(b.view->queuedRebuilds, 1);

    ASSERT_EQ(b.view->mList->mHeaders.size(), 1u);
    // Taken only after the message loop has run, because the queued rebuild replaces the list and
    // with it these rows.
    auto const& rows = b.view->mList->mHeaders[0]->mRows;
    ASSERT_EQ(rows.size(), 2u);
    // Each row's painter holds kNoEntry as the current index, so no row can match it and be drawn
    // as current.
    for (auto const& row : rows)
        EXPECT_EQ(row->mPainter->mCurrentIndex.load(), juce::WMKPresetElement::kNoEntry);
    EXPECT_EQ(b.view->mViewport.lastVisibleArea.getY(), 0);
}

// ---- painters -------------------------------------------------------------------

/** The raster's pixel as 0xAARRGGBB, premultiplied as stored. */
std::uint32_t pixel(Raster const& raster, int x, int y)
{
    // The channels stay multiplied by alpha, so expected values must be premultiplied too before
    // they are compared.
    auto const p = raster.at(x, y);
    return (static_cast<std::uint32_t>(p.a) << 24) | (static_cast<std::uint32_t>(p.r) << 16)
           | (static_cast<std::uint32_t>(p.g) << 8) | static_cast<std::uint32_t>(p.b);
}

/** An opaque colour premultiplied by alpha, as the raster stores it. */
std::uint32_t premultiplied(std::uint32_t rgb, unsigned alpha)
{
    auto const channel = [&](int shift) {
        // Adding 127 before dividing by 255 rounds to the nearest level. With alpha 0xf2 (242), a
        // channel of 128 gives (30976 + 127) / 255 = 121, and 255 gives 242. Alpha bits in rgb are
        // ignored.
        return static_cast<std::uint32_t>((((rgb >> shift) & 0xffu) * alpha + 127u) / 255u) << shift;
    };
    return (alpha << 24) | channel(16) | channel(8) | channel(0);
}

/** Every channel, alpha included, within tolerance. */
bool close(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    // The channels are cast to int before subtracting, as an unsigned difference would wrap round
    // whenever the actual value is the smaller one.
    for (int shift : { 24, 16, 8, 0 })
        if (std::abs(static_cast<int>((actual >> shift) & 0xffu) - static_cast<int>((expected >> shift) & 0xffu)) > tolerance)
            return false;
    return true;
}

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance)
{
    // Wraps close() so that a failed check prints both colours in hexadecimal.
    if (close(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
}

// Bounds the title's ink within the top 24 rows, which keeps the shadow below the band out of the
// box. A pixel counts when some channel is more than 40 levels from the band colour, so the
// faintest edges of the glyphs are left out.
forms_test_support::InkBox inkInBand(Raster const& raster, std::uint32_t band)
{
    return text_style_test_support::inkBoxWhere(0, 0, raster.width(), 24, [&](int x, int y) {
        return !close(pixel(raster, x, y), band, 40);
    });
}

TEST_F(PresetViewTest, TheViewIsFilledWithItsColourAtAlphaF2)
{
    Browser b(kUser, kFactory);
    b.place();
    for (int theme : { 2, 1 })
    {
        SCOPED_TRACE(theme);
        shared->lookAndFeel.setTheme(theme);
        auto const fill = b.view->scaffold->findColour(0x3000008);
        auto const raster = paintOnce(*b.view);
        // One point inside and two opposite corners. (0, 0) would lie under the title bar, but the
        // plain fill is expected there: the raster holds what the view itself paints, not its
        // children. The fill's own alpha is dropped in favour of 0xf2, and the tolerance of 1
        // allows for rounding.
        for (auto const& [x, y] : { std::pair{ 200, 340 }, std::pair{ 0, 0 }, std::pair{ 403, 357 } })
            EXPECT_TRUE(near(pixel(raster, x, y), premultiplied(fill & 0xffffffu, 0xf2), 1)) << x << ", " << y;
    }
    // The look-and-feel is shared, so the light theme is put back for whatever uses it next.
    shared->lookAndFeel.setTheme(2);
}

TEST_F(PresetViewTest, TheTitleBarIsOpaqueWithABoldTitleAndAShadowBelow)
{
    Browser b(kUser, kFactory);
    b.place();
    auto& toolbar = *b.view->mToolbar;

    for (int theme : { 2, 1 })
    {
        SCOPED_TRACE(theme);
        shared->lookAndFeel.setTheme(theme);
        // The band takes its colour from the theme but is made fully opaque, whatever alpha the
        // palette gives.
        auto const band = toolbar.scaffold->findColour(0x3000009) | 0xff000000u;
        auto const raster = paintOnce(toolbar);
        text_style_test_support::savePng(raster, theme == 1 ? "presets-title-bar-dark" : "presets-title-bar-light");

        // Exact matches near the top, in the band's last row (23) and in its right-hand corner, so
        // the band fills its whole 404 by 24 area evenly.
        EXPECT_TRUE(near(pixel(raster, 200, 3), band, 0));
        EXPECT_TRUE(near(pixel(raster, 1, 23), band, 0));
        EXPECT_TRUE(near(pixel(raster, 403, 0), band, 0));

        // "Presets" in bold 15, centred in the band, inside (150, 3, 104, 18).
        auto const title = inkInBand(raster, band);
        // Without any ink the edges of the box would mean nothing.
        ASSERT_TRUE(title.any);
        EXPECT_GE(title.left, 150);
        EXPECT_LE(title.right, 254);
        EXPECT_GE(title.top, 3);
        EXPECT_LE(title.bottom, 21);
        // Draws the expected title independently, on the same band colour and in a raster of the
        // toolbar's size, so that its ink box can be compared edge by edge. Only the font id
        // varies: 2 for bold, 0 for regular.
        auto const reference = [&](int fontId) {
            Raster drawn(toolbar.getWidth(), toolbar.getHeight());
            SkPaint paint;
            paint.setColor(band);
            drawn.canvas()->drawRect(SkRect::MakeWH(404, 24), paint);
            juce::WMKTextStyle const style(fontId, toolbar.scaffold->findColour(0x3000005), 1, 0xff111111, 0, 15.0f);
            juce::WMKHelpers::drawTextInRect(drawn.canvas(), "Presets", style, 1, SkRect::MakeWH(404, 24));
            return inkInBand(drawn, band);
        };
        auto const bold = reference(2);
        auto const regular = reference(0);
        // Equal boxes on all four sides pin down weight, size and centring together.
        EXPECT_EQ(std::tie(title.left, title.top, title.right, title.bottom),
                  std::tie(bold.left, bold.top, bold.right, bold.bottom));
        // If bold and regular came out equally wide, the match above could not show that the title
        // is bold.
        EXPECT_NE(bold.right - bold.left, regular.right - regular.left) << "the reference tells the weights apart";

        // The shadow darkens the list's first pixels below the band and fades out.
        int previous = 256;
        // The previous value starts at 256, above the highest alpha of 255, so the first row
        // always passes; from there the shadow may stay level or fade but never grow stronger.
        for (int y = 24; y < 34; ++y)
        {
            int const alpha = raster.alpha(200, y);
            EXPECT_LE(alpha, previous) << "y " << y;
            previous = alpha;
            // Black stays 0 at any alpha in premultiplied pixels, so a tinted shadow would show up
            // here in the red channel.
            EXPECT_EQ(raster.at(200, y).r, 0) << "black only";
        }
        EXPECT_GT(raster.alpha(200, 24), 16);
        // Row 42 is 18 px below the band but still inside the 48 px high title bar, so the shadow
        // ends before the component's edge could cut it off.
        EXPECT_EQ(raster.alpha(200, 42), 0);
    }
    shared->lookAndFeel.setTheme(2);
}

} // namespace

} // namespace preset_view_test
