// The panel base's input on the message thread: mouse routing (enter and
// exit synthesis, a press staying with its element, gestures, the focus
// rules of a press) and the keys of the focused element (focus moved out
// through real components in a window, Escape, arrow steps on controls).

#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/sketch/WMKSketchAbstract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sketch_host_input_window_test {

namespace
{

// Registered during static initialisation, so that it is in place before the tests run. GoogleTest
// takes ownership of the environment; the variable only serves to make the call happen.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ProcessorEnvironment);

using Kind = QVLSketch::MouseKind;
using Gesture = WMKSketchAbstract::GestureRequest;

std::string name(Kind kind)
{
    // Indexed by the enumerator's value, so the names have to stand in the order in which
    // MouseKind declares its kinds.
    static char const* const names[] = { "enter", "exit", "down", "up", "move", "drag" };
    return names[static_cast<int>(kind)];
}

std::string point(juce::Point<float> p)
{
    // Rounded to whole points, so the expected log lines can be written as plain text without
    // float noise.
    return std::to_string(static_cast<int>(std::lround(p.x))) + "," + std::to_string(static_cast<int>(std::lround(p.y)));
}

/** An element that logs the mouse it gets in its own coordinates, answers downs as told and reports queued changes. */
class MouseElement : public QVLSketch
{
public:
    MouseElement(int id, std::vector<std::string>& log) : QVLSketch(id), mLog(log) {}

    bool handleMouse(MouseKind kind, juce::MouseEvent const& event, std::vector<ParameterChange>& changes) override
    {
        std::string line = std::to_string(mElementId) + " " + name(kind) + " " + point(event.position);
        // Only a drag and a release can have a press position that differs from the event's own,
        // so only these two log it.
        if (kind == MouseKind::drag || kind == MouseKind::up)
            line += " from " + point(event.mouseDownPosition);
        mLog.push_back(line);
        // The queued changes go out with one event and are then cleared, so a test decides for
        // each event which parameters it reports.
        for (int index : reports)
            changes.push_back({ index, 0.5f, 0, false });
        reports.clear();
        // Only the answer to a press can be set. It is what the panel returns and what decides
        // whether the press may move the keyboard focus.
        return kind == MouseKind::down ? answersDown : true;
    }

    void handleArrowKey(juce::KeyPress const& key, std::vector<int>& touched) override
    {
        // Other keys name no parameter, and an empty list is how the panel learns that the element
        // has no use for the key.
        if (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::rightKey)
            touched.insert(touched.end(), arrowParameters.begin(), arrowParameters.end());
    }

    QVLChecked<int> getFocusTarget() override { return hasFocusTarget ? QVLSketch::getFocusTarget() : QVLChecked<int>(); }

    /** Gives the element one layer, so that hiding its layers hides it from the mouse. */
    void addLayer() { resizeLayers(1); }

    bool answersDown = true;
    std::vector<int> reports;
    std::vector<int> arrowParameters;
    bool hasFocusTarget = true;

private:
    std::vector<std::string>& mLog;
};

class Panel : public WMKSketchAbstract
{
public:
    Panel() : WMKSketchAbstract({ 826, 410, false }) {}
};

/** A control that logs the key steps and releases the panel sends it. */
class KeyControl : public juce::WMKSketchControl
{
public:
    KeyControl(juce::WMKAudioParameter* parameter, std::uint32_t index, juce::Component* host,
               std::vector<std::string>& log)
        : WMKSketchControl(parameter, index, host), mLog(log), mIndex(index)
    {
    }
    // Logs instead of calling the base class, so the parameter keeps its value and a test sees
    // just the calls that the panel makes.
    void beginKeyStep(juce::WMKKeyHandler::HeldKey const& key) override
    {
        mLog.push_back(std::to_string(mIndex) + " step " + std::to_string(key.key.getKeyCode()));
    }
    bool keyUp(juce::WMKKeyHandler::HeldKey& key) override
    {
        // The index comes first in the line, so the log shows which control was called and in
        // which order.
        mLog.push_back(std::to_string(mIndex) + " release " + std::to_string(key.key.getKeyCode()));
        return true;
    }

private:
    std::vector<std::string>& mLog;
    std::uint32_t mIndex;
};

class SketchHostInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drawing order: the title area 3, the sidebar 4, the emphasis display 10, and on top the input meter 0,
        // whose track belongs to its parameter's control.
        for (int id : { 0, 3, 4, 10 })
        {
            auto element = std::make_shared<MouseElement>(id, log);
            // Element 0 goes behind the others in the list although it is added first. The list
            // then holds the ids 3, 4, 10, 0, so an id must not be used as an index.
            element->mDrawOrder = id == 0 ? 1 : 0;
            elements[id] = element;
            panel.addElement(element);
        }
    }

    int indexOf(int id) const
    {
        // Translates an id into the position that mFocusedElement stores. The -1 for an unknown id
        // is the same value the panel uses for no focus.
        for (std::size_t i = 0; i < panel.mElements.size(); ++i)
            if (panel.mElements[i]->mElementId == id)
                return static_cast<int>(i);
        return -1;
    }

    juce::MouseEvent event(juce::Point<float> at, juce::Point<float> downAt, int clicks = 1,
                           juce::Component* origin = nullptr)
    {
        // `origin` becomes the event's original component, by which the panel can tell a press
        // begun on a sketch control from one on the bare surface.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 0.0f,
                                0.0f, 0.0f, 0.0f, 0.0f, &surface, origin != nullptr ? origin : &surface,
                                juce::Time(), downAt, juce::Time(), clicks, false);
    }

    /** Sends one event (moves, enter and exit at the pointer); the caller's lists are emptied afterwards. */
    bool send(Kind kind, juce::Point<float> at, std::optional<juce::Point<float>> downAt = {}, int clicks = 1,
              juce::Component* origin = nullptr)
    {
        // Both lists are cleared before the call, so what an event produced stays readable until
        // the next send().
        changes.clear();
        gestures.clear();
        // Without a press position the event counts as pressed where it happens. Drags and
        // releases have to pass the real one, because the press position decides which element
        // gets them.
        return panel.handleMouseEvent(kind, event(at, downAt.value_or(at), clicks, origin), changes, gestures);
    }

    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    // The elements keep a reference to the log, so it is declared before them and outlives them.
    std::vector<std::string> log;
    Panel panel;
    std::map<int, std::shared_ptr<MouseElement>> elements;
    juce::Component surface;
    std::vector<QVLSketch::ParameterChange> changes;
    std::vector<Gesture> gestures;
};

} // namespace

TEST_F(SketchHostInputTest, theMouseGoesToTheElementUnderItsPressWithEnterAndExitSynthesised)
{
    using P = juce::Point<float>;
    struct Step
    {
        char const* what;
        bool paneOpen;
        float offset;
        Kind kind;
        P at;
        std::optional<P> downAt;
        bool result;
        std::vector<std::string> log;
    };
    // The steps build on each other: each starts with the hovered element the last one left.
    // Expected points are local, so (420, 80) on the sidebar at (405, 62) is (15, 18), and (100,
    // 100) dragged from there is (-305, 38). The emphasis display at x 830 stands at 830 - 364 =
    // 466 on the second page.
    Step const steps[] = {
        { "enter the title area", false, 0, Kind::move, { 100, 100 }, {}, true, { "3 enter 100,100", "3 move 100,100" } },
        { "stay on it", false, 0, Kind::move, { 101, 100 }, {}, true, { "3 move 101,100" } },
        { "on to the sidebar", false, 0, Kind::move, { 420, 80 }, {}, true,
          { "3 exit 420,80", "4 enter 15,18", "4 move 15,18" } },
        { "leave the panel", false, 0, Kind::exit, { 420, 80 }, {}, true, { "4 exit 15,18" } },
        { "come back", false, 0, Kind::enter, { 100, 100 }, {}, true, { "3 enter 100,100" } },
        { "nothing under the mouse", false, 0, Kind::move, { 440, 300 }, {}, false, { "3 exit 440,300" } },
        { "still nothing", false, 0, Kind::move, { 441, 300 }, {}, false, {} },
        { "a meter's track is its control's", false, 0, Kind::move, { 30, 30 }, {}, true,
          { "3 enter 30,30", "3 move 30,30" } },
        { "press on the sidebar", false, 0, Kind::down, { 420, 80 }, {}, true,
          { "3 exit 420,80", "4 enter 15,18", "4 down 15,18" } },
        { "drag off it", false, 0, Kind::drag, { 100, 100 }, P(420, 80), true, { "4 drag -305,38 from 15,18" } },
        { "release elsewhere", false, 0, Kind::up, { 100, 100 }, P(420, 80), true, { "4 up -305,38 from 15,18" } },
        { "the next move finds the title area", false, 0, Kind::move, { 100, 100 }, {}, true,
          { "4 exit -305,38", "3 enter 100,100", "3 move 100,100" } },
        { "exit without an element", false, 0, Kind::exit, { 100, 100 }, {}, true, { "3 exit 100,100" } },
        { "an exit that finds one first", false, 0, Kind::exit, { 100, 100 }, {}, true,
          { "3 enter 100,100", "3 exit 100,100" } },
        { "the second page with the pane closed", false, -364, Kind::move, { 466, 100 }, {}, false, {} },
        { "the pane open on the second page", true, -364, Kind::move, { 466, 100 }, {}, true,
          { "10 enter 0,38", "10 move 0,38" } },
        { "the first page: the element is out of view", true, 0, Kind::move, { 466, 100 }, {}, false,
          { "10 exit -364,38" } },
    };
    for (auto const& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Set before the event, because pane and slide decide what lies under the mouse. An
        // element can therefore lose the mouse although the pointer has not moved, as in the last
        // step.
        panel.mAdvancedPaneOpen.store(step.paneOpen);
        panel.mSlideOffset.store(step.offset);
        EXPECT_EQ(send(step.kind, step.at, step.downAt), step.result);
        EXPECT_EQ(takeLog(), step.log);
    }

    // A press answers what the element answered.
    elements[3]->answersDown = false;
    // The last step left no element hovered, so the press has to send an enter first. The element
    // is told that the mouse has arrived even if it then declines the press.
    EXPECT_FALSE(send(Kind::down, { 100, 100 }));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "3 enter 100,100", "3 down 100,100" }));

    // An element whose layers are all hidden lets the mouse through; one shown layer is enough.
    panel.mAdvancedPaneOpen.store(false);
    // Hiding works on layers, and an element without any still gets the mouse, as in the steps
    // above. The layer gives setHidden() something to act on.
    elements[4]->addLayer();
    elements[4]->setHidden(true);
    // Nothing else lies under this point, so the move finds no element. The title area still gets
    // its exit, so no element is left believing that it is hovered.
    EXPECT_FALSE(send(Kind::move, { 420, 80 }));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "3 exit 420,80" }));
    elements[4]->setHidden(false);
    EXPECT_TRUE(send(Kind::move, { 420, 80 }));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "4 enter 15,18", "4 move 15,18" }));
}

TEST_F(SketchHostInputTest, aGestureOpensAtAParametersFirstChangeInAPressAndClosesOnRelease)
{
    using P = juce::Point<float>;
    struct Step
    {
        Kind kind;
        P at;
        P downAt;
        std::vector<int> reports;
        std::vector<std::pair<int, unsigned>> gestures;
    };
    P const press(420, 80);
    // Parameter 7 opens with the press and 8 with the first drag that reports it; further reports
    // open nothing. The release closes both in the order they were opened. The second press
    // reports nothing, so its gesture begins only at the drag.
    Step const steps[] = {
        { Kind::down, press, press, { 7 }, { { 7, 1 } } },
        { Kind::drag, { 425, 80 }, press, { 7, 8 }, { { 8, 1 } } },
        { Kind::drag, { 430, 80 }, press, { 8 }, {} },
        { Kind::up, { 430, 80 }, press, {}, { { 7, 0 }, { 8, 0 } } },
        { Kind::down, press, press, {}, {} },
        { Kind::drag, { 425, 80 }, press, { 8 }, { { 8, 1 } } },
        // A release whose press position no longer finds an element still closes what is open.
        { Kind::up, { 440, 300 }, { 440, 300 }, {}, { { 8, 0 } } },
    };
    int row = 0;
    for (auto const& step : steps)
    {
        SCOPED_TRACE(row++);
        elements[4]->reports = step.reports;
        // The press position stays that of the press while the pointer moves, which keeps the
        // drags with the sidebar. The last row gives a point without an element instead.
        send(step.kind, step.at, step.downAt);
        std::vector<std::pair<int, unsigned>> got;
        for (auto const& g : gestures)
            got.emplace_back(g.parameterIndex, g.begin);
        EXPECT_EQ(got, step.gestures);
        // Each change is passed on, also when its gesture is already open: only the opening is
        // limited to once per press.
        EXPECT_EQ(changes.size(), step.reports.size());
    }
    EXPECT_TRUE(panel.mOpenGestures.empty());
}

TEST_F(SketchHostInputTest, aHandledPressGivesKeyboardFocusByTheDoubleClickRule)
{
    auto processor = std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
    // Serves only as the origin of a press. A control takes the keyboard focus in its own right,
    // so a press begun on one must leave the panel's focus as it was.
    juce::WMKSketchControl handle(processor->getHostParameters()[24], 24, &surface);
    int const title = indexOf(3);
    int const sidebar = indexOf(4);
    struct Case
    {
        char const* what;
        bool doubleClickFocus;
        int element;
        int clicks;
        bool answers;
        bool onControl;
        int focusBefore;
        int focusAfter;
    };
    // With the rule off, one handled click moves the focus. With it on, one click can only keep
    // the focus or clear it, and giving it takes two. A declined press and one from a control
    // change nothing under the rule tested with them.
    Case const cases[] = {
        { "a click takes it", false, 4, 1, true, false, -1, sidebar },
        { "an unhandled press changes nothing", false, 3, 1, false, false, sidebar, sidebar },
        { "a press begun on a sketch control gives none", false, 3, 1, true, true, sidebar, sidebar },
        { "a click elsewhere moves it", false, 3, 1, true, false, sidebar, title },
        { "double-click rule: a single click elsewhere clears it", true, 3, 1, true, false, sidebar, -1 },
        { "double-click rule: a single click on the focused element keeps it", true, 4, 1, true, false, sidebar,
          sidebar },
        { "double-click rule: a double click gives it", true, 4, 2, true, false, -1, sidebar },
        { "double-click rule: not from a sketch control", true, 3, 2, true, true, sidebar, sidebar },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        panel.mDoubleClickFocus.store(c.doubleClickFocus);
        panel.mFocusedElement.store(c.focusBefore);
        elements[c.element]->answersDown = c.answers;
        // A point inside each of the two elements: the sidebar for 4, the title area for 3.
        auto const at = c.element == 4 ? juce::Point<float>(420, 80) : juce::Point<float>(100, 100);
        // The result is the element's answer in each case, whether or not the focus moved.
        EXPECT_EQ(send(Kind::down, at, {}, c.clicks, c.onControl ? &handle : nullptr), c.answers);
        EXPECT_EQ(panel.mFocusedElement.load(), c.focusAfter);
        // The panel wants keys exactly while one of its elements has the focus, whatever component
        // asks; here that is none at all.
        EXPECT_EQ(panel.isEventTarget(nullptr), c.focusAfter != -1);
        // Ends the press, so the next case starts without a captured element.
        send(Kind::up, at);
    }
}

namespace
{

/**
    A window with four focusable components in a row (focus order left to
    right): `before`, the control of parameter 33 (the emphasis display's
    focus parameter), `after` and `last`; the controls of parameters 24 and
    25 step with the arrow keys. The emphasis display (element 10) has focus.
*/
class SketchHostKeysTest : public SketchHostInputTest
{
protected:
    void SetUp() override
    {
        // Comes first, because the focus set below needs the elements and their final positions in
        // the panel's list.
        SketchHostInputTest::SetUp();
        window.setBounds(40, 40, 600, 200);
        // JUCE gives keyboard focus only to components that are showing, so the window has to be
        // on the desktop and visible before a test can grab it.
        window.addToDesktop(0);
        window.setVisible(true);
        int x = 0;
        for (auto* c : { &before, static_cast<juce::Component*>(&focusControl), &after, &last })
        {
            c->setWantsKeyboardFocus(true);
            // The positions matter: the default focus order follows them, so steps of 100 with a
            // width of 80 put the four in a clear row from left to right.
            c->setBounds(x, 10, 80, 40);
            window.addAndMakeVisible(*c);
            x += 100;
        }
        controls = { { 33u, &focusControl }, { 24u, &step24 }, { 25u, &step25 } };
        // Reads the map at each call, so a test can take a control away or put it back without
        // installing a new lookup. An unknown index gives null, which stands for a parameter
        // without a control.
        panel.mControlLookup = [this](unsigned index) -> juce::WMKControl* {
            auto const found = controls.find(index);
            return found == controls.end() ? nullptr : found->second;
        };
        emphasis = elements[10];
        // Open pane and second page bring element 10 into view, so it can also be reached by the
        // mouse at (466, 100), which the last test uses.
        panel.mFocusedElement.store(indexOf(10));
        panel.mAdvancedPaneOpen.store(true);
        panel.mSlideOffset.store(-364.0f);
    }

    void TearDown() override { window.removeFromDesktop(); }

    juce::WMKKeyHandler::HeldKey key(int code, juce::ModifierKeys mods = {}, juce::juce_wchar text = 0,
                                     juce::Component* origin = nullptr)
    {
        juce::WMKKeyHandler::HeldKey event;
        event.key = juce::KeyPress(code, mods, text);
        // The origin is where the key was typed, not necessarily where the focus goes. It matters
        // for Escape and for the grave accent without a focus target.
        event.originatingComponent = origin != nullptr ? origin : &after;
        return event;
    }

    // Declared before the controls, which are built on its parameters, so it is created before
    // them and destroyed after them.
    std::unique_ptr<juce::WMKAudioProcessor> processor =
        std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
    juce::Component window;
    juce::Component before;
    juce::Component after;
    juce::Component last;
    KeyControl focusControl{ processor->getHostParameters()[33], 33, &surface, log };
    KeyControl step24{ processor->getHostParameters()[24], 24, &surface, log };
    KeyControl step25{ processor->getHostParameters()[25], 25, &surface, log };
    std::map<unsigned, juce::WMKControl*> controls;
    std::shared_ptr<MouseElement> emphasis;
};

} // namespace

TEST_F(SketchHostKeysTest, tabAndTheGraveAccentMoveFocusOutThroughTheFocusTargetsControl)
{
    auto const shift = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    struct Case
    {
        char const* what;
        juce::WMKKeyHandler::HeldKey key;
        bool hasTarget;
        bool controlKnown;
        bool result;
        juce::Component* focused;
    };
    // With a known control the focus moves relative to it, not to the origin: Tab goes on to
    // `after`, and a backward step lands on the control itself. Only the grave accent has a
    // fallback, the sibling before its origin, here `after` in front of `last`.
    Case const cases[] = {
        { "Tab: the component after the control", key(juce::KeyPress::tabKey), true, true, true, &after },
        { "shift-Tab: the control itself", key(juce::KeyPress::tabKey, shift), true, true, true, &focusControl },
        { "Tab without a focus target", key(juce::KeyPress::tabKey), false, true, false, &before },
        { "Tab without the target's control", key(juce::KeyPress::tabKey), true, false, false, &before },
        { "grave accent: backwards like shift-Tab", key('`', {}, '`', &last), true, true, true, &focusControl },
        { "grave accent without a target: the sibling before its origin", key('`', {}, '`', &last), false, true,
          true, &after },
    };
    // Copied, because the table is const and keyDown() is to get a key of its own that may be
    // changed.
    for (auto c : cases)
    {
        SCOPED_TRACE(c.what);
        // The focus starts on a component that no successful case ends on, so finding it there
        // afterwards means that nothing was moved.
        before.grabKeyboardFocus();
        ASSERT_TRUE(before.hasKeyboardFocus(false));
        emphasis->hasFocusTarget = c.hasTarget;
        if (!c.controlKnown)
            controls.erase(33u);
        EXPECT_EQ(panel.keyDown(c.key), c.result);
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), c.focused);
        // Put back for the next case, since one case removes it and the map belongs to the whole
        // fixture.
        controls[33u] = &focusControl;
    }

    // Without a focused element no key is the panel's.
    panel.mFocusedElement.store(-1);
    auto tab = key(juce::KeyPress::tabKey);
    EXPECT_FALSE(panel.isEventTarget(&after));
    EXPECT_FALSE(panel.keyDown(tab));
}

TEST_F(SketchHostKeysTest, escapeHandsTheFocusToTheEditorOrDropsIt)
{
    struct Editor : juce::AudioProcessorEditor
    {
        // The editor has to accept the focus itself, otherwise it could not hold it when the panel
        // hands it over.
        explicit Editor(juce::AudioProcessor& p) : AudioProcessorEditor(p) { setWantsKeyboardFocus(true); }
    };
    Editor editor(*processor);
    juce::Component inside;
    editor.setBounds(0, 60, 300, 100);
    inside.setBounds(0, 0, 50, 50);
    inside.setWantsKeyboardFocus(true);
    // Placed as a child, because the panel has to find the editor by going up from the key's
    // origin.
    editor.addAndMakeVisible(inside);
    window.addAndMakeVisible(editor);

    inside.grabKeyboardFocus();
    auto escape = key(juce::KeyPress::escapeKey, {}, 0, &inside);
    EXPECT_TRUE(panel.keyDown(escape));
    EXPECT_TRUE(editor.hasKeyboardFocus(false));

    // From a component outside any editor: nothing keeps the focus.
    after.grabKeyboardFocus();
    escape = key(juce::KeyPress::escapeKey, {}, 0, &after);
    // The key counts as handled here too, although there is no editor to take the focus.
    EXPECT_TRUE(panel.keyDown(escape));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
    // The editor is local to this test while the window belongs to the fixture, so it is taken out
    // before it is destroyed.
    window.removeChildComponent(&editor);
}

TEST_F(SketchHostKeysTest, arrowKeysStepTheNamedParametersControlsUntilTheKeyGoesUp)
{
    int const up = juce::KeyPress::upKey;
    struct Case
    {
        char const* what;
        std::vector<int> named;
        bool lookup;
        int code;
        bool result;
        std::vector<std::string> log;
        std::vector<int> held;
    };
    // Parameter 30 has no entry in the map, so it is neither stepped nor held. Where no control
    // steps at all, keyDown() declines the key, so it can go on to others.
    Case const cases[] = {
        { "both controls step", { 24, 25 }, true, up, true, { "24 step " + std::to_string(up), "25 step " + std::to_string(up) },
          { 24, 25 } },
        { "a parameter without a control is left out", { 24, 30 }, true, up, true, { "24 step " + std::to_string(up) },
          { 24 } },
        { "no parameters named", {}, true, up, false, {}, {} },
        { "no lookup installed", { 24, 25 }, false, up, false, {}, {} },
        { "not an arrow key", { 24, 25 }, true, 'a', false, {}, {} },
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        emphasis->arrowParameters = c.named;
        // Kept aside because one case removes the lookup. It is put back before the key is
        // released, as the panel needs it to reach the held controls.
        auto const lookup = panel.mControlLookup;
        if (!c.lookup)
            panel.mControlLookup = nullptr;
        auto press = key(c.code);
        EXPECT_EQ(panel.keyDown(press), c.result);
        EXPECT_EQ(takeLog(), c.log);
        if (c.held.empty())
        {
            // Asked with count(), because the subscript would create an empty entry and spoil the
            // check for an empty map at the end.
            EXPECT_EQ(panel.mHeldKeys.count(c.code), 0u);
        }
        else
        {
            EXPECT_EQ(panel.mHeldKeys[c.code], c.held);
        }
        panel.mControlLookup = lookup;
        auto release = key(c.code);
        // A release belongs to the panel only if the press was held by a control; for the other
        // cases it is declined as the press was.
        EXPECT_EQ(panel.keyUp(release), !c.held.empty());
        std::vector<std::string> released;
        for (int index : c.held)
            released.push_back(std::to_string(index) + " release " + std::to_string(c.code));
        EXPECT_EQ(takeLog(), released);
        EXPECT_TRUE(panel.mHeldKeys.empty());
    }

    // A repeat steps again and keeps one entry per control.
    emphasis->arrowParameters = { 24 };
    auto press = key(up);
    panel.keyDown(press);
    panel.keyDown(press);
    // Two presses without a release in between, as a repeating key sends them. With two entries
    // the control would be released twice for one key.
    EXPECT_EQ(panel.mHeldKeys[up], (std::vector<int>{ 24 }));
    takeLog();

    // A key held through the key handler is released by the next press of the mouse.
    panel.mHeldKeys.clear();
    EXPECT_TRUE(panel.keyPressed(juce::KeyPress(juce::KeyPress::rightKey), &after));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "24 step " + std::to_string(juce::KeyPress::rightKey) }));
    send(Kind::down, { 466, 100 });
    // The order matters: the held key's control is released before the element gets its press, so
    // the key's step has ended before the mouse can begin a change of its own.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "10 enter 0,38",
                                                    "24 release " + std::to_string(juce::KeyPress::rightKey),
                                                    "10 down 0,38" }));
    EXPECT_TRUE(panel.mHeldKeys.empty());
}

} // namespace sketch_host_input_window_test
