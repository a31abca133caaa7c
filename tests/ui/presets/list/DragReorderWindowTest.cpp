// The preset list in a real window, with mouse events sent through the
// window's peer so that hit testing, click interception and JUCE's drag
// detection are JUCE's own: selection, section toggling, the context-menu
// request and drag reordering, checked against the user file.

#include "tests/ui/presets/list/PresetListTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace drag_reorder_window_test
{

namespace
{

using namespace preset_list_test_support;

juce::ModifierKeys const kLeft(juce::ModifierKeys::leftButtonModifier);
juce::ModifierKeys const kRight(juce::ModifierKeys::rightButtonModifier);

/** Where the list sits in its window: room above it for drags far upwards. */
constexpr int kListTop = 240;

/** A window holding the list, fed with mouse events in the list's coordinates. */
class ListWindow
{
public:
    explicit ListWindow(juce::WMKPresetComponent& list)
    {
        window.setBounds(40, 40, kListWidth, 560);
        window.addToDesktop(0);
        window.setVisible(true);
        list.setTopLeftPosition(0, kListTop);
        window.addAndMakeVisible(list);
    }

    ~ListWindow()
    {
        juce::ModifierKeys::currentModifiers = {};
        window.removeFromDesktop();
    }

    void press(juce::Point<int> at, juce::ModifierKeys button = kLeft)
    {
        send(at, {});
        send(at, button);
    }
    void drag(juce::Point<int> to, juce::ModifierKeys button = kLeft) { send(to, button); }
    void release(juce::Point<int> at) { send(at, {}); }
    void click(juce::Point<int> at, juce::ModifierKeys button = kLeft)
    {
        press(at, button);
        release(at);
    }

    juce::Component window;

private:
    void send(juce::Point<int> at, juce::ModifierKeys mods)
    {
        // Short steps: JUCE takes a press held for 300 ms as a drag.
        window.getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, at.translated(0, kListTop).toFloat(), mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 20);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Every menu request of the list's headers, and every row event of one row. */
struct Requests : WMKSignals::Trackable
{
    void menu(std::string uuid) { menus.push_back(uuid); }
    void rowEvent(std::string uuid, juce::MouseEvent const& e, bool released)
    {
        rowEvents.push_back(uuid + (released ? " released" : "")
                            + (e.mouseWasDraggedSinceMouseDown() ? " dragged" : ""));
    }
    std::vector<std::string> menus;
    std::vector<std::string> rowEvents;
};

class DragReorder : public PresetListTest
{
protected:
    /** The list over the fixture files with the given sections open, in a window, its menu requests logged. */
    void show(std::vector<unsigned> const& open)
    {
        window.reset();
        list.reset();
        if (store.store == nullptr)
            startStore(kUserFile, kFactoryFile, open);
        else
            resetUserFile(open);
        list = buildList();
        for (auto const& header : list->mHeaders)
            header->menuRequested.connect(&requests, &Requests::menu);
        window.emplace(*list);
    }

    /** The middle of a row, in the list's coordinates. */
    juce::Point<int> middleOf(unsigned section, unsigned position) const
    {
        auto const& header = *list->mHeaders.at(section);
        auto const& r = *header.mRows.at(position);
        return { 200, header.getY() + r.getY() + r.getHeight() / 2 };
    }

    /** A point on a section's band, in the list's coordinates. */
    juce::Point<int> bandAt(unsigned section, int x) const { return { x, list->mHeaders.at(section)->getY() + 10 }; }

    juce::WMKHeaderElement::DraggableElement& overlay(unsigned section)
    {
        return *list->mHeaders.at(section)->mDraggable;
    }

    unsigned current() const { return store.store->getCurrentPreset().get(); }
    std::string currentUuid() const { return store.store->getPresets().at(current()).uuid.toStdString(); }

    /** Presses a row, drags it by dy and releases it there. */
    void dragRow(unsigned section, unsigned position, int dy, juce::ModifierKeys button = kLeft)
    {
        auto const from = middleOf(section, position);
        window->press(from, button);
        window->drag(from.translated(0, dy), button);
        window->release(from.translated(0, dy));
    }

    std::unique_ptr<juce::WMKPresetComponent> list;
    Requests requests;
    std::optional<ListWindow> window;
};

std::vector<std::string> const kMineOrder{ "a1", "a2", "a3" };
std::vector<std::string> const kMoreOrder{ "m1", "m2", "m3" };

// The drop positions of a user section of three rows of height H (H = 19:
// rows at y 21, 40 and 59; overlay at y 20, 2 + 3H high). A drag moves the
// row's top edge; the target is the first row whose middle it has not passed.
TEST_F(DragReorder, DropPositionsFollowTheMiddlesOfTheRows)
{
    show({ mine });
    int const h = rowHeight(*list);
    ASSERT_EQ(h, 19) << "one line of the committed text font";
    int const half = h / 2;

    struct Case
    {
        unsigned row;
        int dy;
        std::optional<int> indicator; // overlay y of the drop line; none when nothing would move
        std::vector<std::string> after;
    };
    Case const cases[] = {
        { 0, half, std::nullopt, kMineOrder },                   // down 9
        { 0, half + 1, 2 * h + 1, { "a2", "a1", "a3" } },        // down 10: y 39
        { 0, 2 * h + half, 3 * h + 2, { "a2", "a3", "a1" } },    // down 47: the bottom edge, 59
        { 0, 2 * h + half + 1, std::nullopt, kMineOrder },       // down 48
        { 2, -(h - half - 1), std::nullopt, kMineOrder },        // up 9
        { 2, -(h - half), h + 1, { "a1", "a3", "a2" } },         // up 10: y 20
        { 2, -(2 * h - half - 1), h + 1, { "a1", "a3", "a2" } }, // up 28
        { 2, -(2 * h - half), 1, { "a3", "a1", "a2" } },         // up 29: y 1
        { 2, -200, 1, { "a3", "a1", "a2" } },                    // far above the section
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE("row " + std::to_string(c.row) + " by " + std::to_string(c.dy));
        show({ mine });
        auto& drag = overlay(mine);
        ASSERT_EQ(drag.getBounds(), juce::Rectangle<int>(0, 20, kListWidth, 3 * h + 2));

        auto const from = middleOf(mine, c.row);
        auto const to = from.translated(0, c.dy);
        window->press(from);
        window->drag(to);
        EXPECT_TRUE(drag.mIsDragging);
        EXPECT_TRUE(drag.isVisible());
        EXPECT_EQ(drag.mDragOffset, c.dy);
        EXPECT_EQ(drag.mPainter->mIndicatorVisible.load(), c.indicator.has_value());
        if (c.indicator)
        {
            EXPECT_EQ(drag.mPainter->mIndicatorY.load(), *c.indicator);
        }

        window->release(to);
        EXPECT_FALSE(drag.mIsDragging);
        EXPECT_FALSE(drag.isVisible());
        EXPECT_FALSE(drag.mPainter->mIndicatorVisible.load());
        EXPECT_EQ(userOrder(store, mine), c.after);
        EXPECT_EQ(userOrder(store, more), kMoreOrder);
    }
}

TEST_F(DragReorder, APressADragAndAReleaseReachTheHeaderWithTheUuid)
{
    show({ mine });
    list->mHeaders[mine]->mRows[1]->mMouseSignal.connect(&requests, &Requests::rowEvent);
    dragRow(mine, 1, 12);
    EXPECT_EQ(requests.rowEvents, (std::vector<std::string>{ "a2", "a2 dragged", "a2 released dragged" }));
    EXPECT_EQ(currentUuid(), "a2");

    // A click without a drag selects and moves nothing.
    requests.rowEvents.clear();
    window->click(middleOf(mine, 2));
    EXPECT_EQ(requests.rowEvents, (std::vector<std::string>{}));
    EXPECT_EQ(currentUuid(), "a3");
    EXPECT_EQ(userOrder(store, mine), (std::vector<std::string>{ "a1", "a3", "a2" }));
    EXPECT_FALSE(overlay(mine).mIsDragging);
    EXPECT_TRUE(requests.menus.empty());
}

TEST_F(DragReorder, TheSecondUserSectionReordersWithinItself)
{
    show({ mine, more });
    int const h = rowHeight(*list);
    dragRow(more, 0, h / 2 + 1);
    EXPECT_EQ(userOrder(store, more), (std::vector<std::string>{ "m2", "m1", "m3" }));
    EXPECT_EQ(userOrder(store, mine), kMineOrder);
    EXPECT_EQ(userOrder(store, solo), (std::vector<std::string>{ "s1" }));
}

TEST_F(DragReorder, FactoryAndOnePresetSectionsOnlySelect)
{
    show({ solo, factory });
    auto const factoryText = PresetFileFormat::readText(store.factoryFile());
    auto const userText = store.userText();
    for (auto const& [section, expected] : { std::pair{ solo, s1 }, std::pair{ factory, f1 } })
    {
        SCOPED_TRACE(section == solo ? "one-preset user section" : "factory section");
        store.store->selectPreset(a1, false, false);
        auto& drag = overlay(section);
        auto const from = middleOf(section, 0);
        window->press(from);
        window->drag(from.translated(0, 25));
        EXPECT_EQ(current(), expected);
        EXPECT_FALSE(drag.mIsDragging);
        EXPECT_FALSE(drag.isVisible());
        EXPECT_FALSE(drag.mPainter->mIndicatorVisible.load());
        window->release(from.translated(0, 25));
    }
    EXPECT_EQ(overlay(factory).getParentComponent(), nullptr) << "factory sections never hold the overlay";
    EXPECT_EQ(PresetFileFormat::readText(store.factoryFile()), factoryText);
    EXPECT_EQ(store.userText(), userText);
}

TEST_F(DragReorder, RightClickOnARowAsksForTheMenuOnly)
{
    show({ mine });
    store.store->selectPreset(a1, false, false);
    auto const userText = store.userText();

    dragRow(mine, 2, 30, kRight);
    EXPECT_EQ(requests.menus, (std::vector<std::string>{ "a3" })) << "one request per press";
    EXPECT_EQ(current(), a1) << "no selection";
    EXPECT_FALSE(overlay(mine).mIsDragging);
    EXPECT_EQ(store.userText(), userText);

    window->click(middleOf(mine, 1), kRight);
    EXPECT_EQ(requests.menus, (std::vector<std::string>{ "a3", "a2" }));

    // Ctrl is the command key on Linux: a Ctrl-click is an ordinary press.
    window->click(middleOf(mine, 1), kLeft.withFlags(juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(requests.menus.size(), 2u);
    EXPECT_EQ(current(), a2);
}

TEST_F(DragReorder, ClicksOnTheBandToggleTheSectionOnce)
{
    show({});
    auto const& sections = store.store->getSections();
    auto& header = *list->mHeaders[more];
    int const closedHeight = list->getHeight();

    window->click(bandAt(more, 200));
    EXPECT_TRUE(sections[more].opened);
    EXPECT_EQ(header.mArrowButton.currentState(), 1u);
    EXPECT_GT(list->getHeight(), closedHeight);

    window->click(bandAt(more, 200), kRight);
    EXPECT_FALSE(sections[more].opened);
    EXPECT_EQ(list->getHeight(), closedHeight);

    window->click(bandAt(more, 10)); // the arrow
    EXPECT_TRUE(sections[more].opened);
    EXPECT_EQ(header.mArrowButton.currentState(), 1u);
    window->click(bandAt(more, 10));
    EXPECT_FALSE(sections[more].opened);
    EXPECT_EQ(list->getHeight(), closedHeight);
    EXPECT_TRUE(requests.menus.empty());
}

TEST_F(DragReorder, RowsOfAReplacedLoadAreIgnored)
{
    show({ mine });
    store.store->selectPreset(a1, false, false);
    store.writeUser(R"({"VN3X": {"sections": [{"section": "Mine", "presets": [{"name": "A1", "uuid": "a1"}]}]}})");
    store.store->loadPresets();
    auto const userText = store.userText();
    auto const selected = store.store->getCurrentPreset();

    // The old list is still shown until the browser rebuilds it.
    window->click(middleOf(mine, 1));
    window->click(middleOf(mine, 2), kRight);
    dragRow(mine, 2, -30);
    EXPECT_EQ(store.store->getCurrentPreset().isValid(), selected.isValid());
    EXPECT_TRUE(requests.menus.empty());
    EXPECT_EQ(store.userText(), userText);
}

TEST_F(DragReorder, ADropAfterAReloadMovesNothing)
{
    show({ mine });
    int const h = rowHeight(*list);
    auto const from = middleOf(mine, 0);
    window->press(from);
    window->drag(from.translated(0, h + 1));
    ASSERT_TRUE(overlay(mine).mPainter->mIndicatorVisible.load());

    // The section changed under the drag (another instance wrote the file);
    // this list's entry indices are stale until the browser rebuilds it.
    store.writeUser(R"({"VN3X": {"sections": [{"section": "Mine", "presets": [
        {"name": "A3", "uuid": "a3"}, {"name": "A1", "uuid": "a1"}, {"name": "A2", "uuid": "a2"}]}]}})");
    store.store->loadPresets();
    window->release(from.translated(0, h + 1));
    EXPECT_EQ(userOrder(store, mine), (std::vector<std::string>{ "a3", "a1", "a2" }));
    EXPECT_FALSE(overlay(mine).mIsDragging);
}

TEST_F(DragReorder, ADropThatCannotBeWrittenLeavesEverythingAsItWas)
{
    show({ mine });
    int const h = rowHeight(*list);
    auto const from = middleOf(mine, 0);
    window->press(from);
    window->drag(from.translated(0, h + 1));
    ASSERT_TRUE(overlay(mine).mIsDragging);

    std::string const corrupt = "{\"VN3X\": [";
    store.writeUser(corrupt);
    store.log->lines.clear();
    EXPECT_NO_THROW(window->release(from.translated(0, h + 1)));
    EXPECT_EQ(store.userText(), corrupt);
    EXPECT_FALSE(overlay(mine).mIsDragging);
    EXPECT_FALSE(overlay(mine).isVisible());
    EXPECT_TRUE(store.log->lines.empty()) << "nothing reloaded or emitted";
    EXPECT_EQ(store.store->getPresets().size(), 9u);
}

} // namespace

} // namespace drag_reorder_window_test
