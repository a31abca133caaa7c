// The sketch host component between the editor and a test panel, over the
// real processor's parameters, in a window on the process's own X server:
// the rebuild on a new transport or description, the state slots the frame
// applies, the mouse with its gestures and granularity, MIDI learn, dropped
// files, keys and focus, the focus ring, and what happens when the panel
// throws. The panel's drawing is not run here (no GL): the test panels log
// the passes instead.

#include "definitions/ParameterValueMapping.h"
#include "engine/handover/MeterMessaging.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "tests/support/StubAudioProcessor.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/sketch/WMKSketchPublic.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sketch_host_window_test {

namespace
{
// Drives a WMKSketchPublic by direct calls and judges it by what the fake panel and elements write
// to one shared log, what a listener on the processor's parameters collects, and the host's own
// getters. The fixture gives the host a factory that makes a TestPanel with TestElements, so a
// rebuild replaces them and pointers taken before it go stale. State set on the host reaches a
// standing panel at the next renderFrame or initializeSketch, so the tests set, run a frame and
// then look. Mouse tests go press, drag, release and count values, gesture begins and gesture
// ends. Whether a transport still feeds a panel is told by a counter that the panels' meter
// consumers share.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ProcessorEnvironment);

using Kind = QVLSketch::MouseKind;
using Log = std::vector<std::string>;

/** Title (the whole main area, takes the mouse), sidebar, gain-reduction meter. */
constexpr int kTitle = 3;
// The element with this id keeps the light scheme while the rest go dark.
constexpr int kSidebar = 4;
constexpr int kGainMeter = 2;
/** A frequency parameter (automatable: the host sees its gestures). */
constexpr int kFrequency = 24;
/** A parameter of -18 to 18 whose three step grids differ at kGridValue. */
constexpr int kStepped = 23;
// A normalised value, not a plain one. The granularity test asserts that the three grids really
// part here before it relies on it.
constexpr float kGridValue = 0.3137f;

// These words form the second half of a log line, so a press on the element named title is logged
// as "title down".
char const* kindName(Kind kind)
{
    switch (kind)
    {
        case Kind::enter: return "enter";
        case Kind::exit: return "exit";
        case Kind::down: return "down";
        case Kind::up: return "up";
        case Kind::move: return "move";
        case Kind::drag: return "drag";
    }
    // Reached only by a value outside the six kinds; it gives the function a result on that path
    // too.
    return "?";
}

/** An element that logs what the host tells it and answers as the test sets it up. */
class TestElement : public QVLSketch
{
public:
    TestElement(int id, Log& log, std::string name) : QVLSketch(id), mLog(log), mName(std::move(name)) {}

    // Logs before it throws, so a failing event still leaves its line. Changes are handed over on
    // down and drag alone; enter, move, up and exit write nothing whatever pressChanges holds. The
    // return value is the test's own choice and does not depend on the kind.
    bool handleMouse(MouseKind kind, juce::MouseEvent const&, std::vector<ParameterChange>& changes) override
    {
        note(kindName(kind));
        if (throwOnMouse)
            throw std::out_of_range("map::at:  key not found");
        if (kind == MouseKind::down || kind == MouseKind::drag)
            changes.insert(changes.end(), pressChanges.begin(), pressChanges.end());
        return handles;
    }
    QVLChecked<juce::MouseCursor> getMouseCursor() override
    {
        // With no cursor set the result is empty, which is different from returning a normal
        // cursor: the element then names none.
        if (!cursor.has_value())
            return {};
        return juce::MouseCursor(*cursor);
    }
    bool keyPressed(juce::KeyPress const&, juce::Component*) override
    {
        note("key");
        if (throwOnKey)
            throw std::runtime_error("key");
        return answersKeys;
    }
    bool keyStateChanged(bool, juce::Component*) override
    {
        note("state");
        return answersKeys;
    }
    // Reports the parameters the key is meant to touch by appending them, and leaves entries
    // already in the list alone. The focus test uses it to get a key gesture on one parameter.
    void handleArrowKey(juce::KeyPress const&, std::vector<int>& touched) override
    {
        touched.insert(touched.end(), arrowParameters.begin(), arrowParameters.end());
    }
    FocusRing getFocusRing() override { return ring; }
    void reset() override { note("reset"); }
    void colourSchemeChanged() override
    {
        // The word comes from the flag as it stands during the call, so the line also proves that
        // the host set mDarkScheme before it called the hook. The line is written before the
        // throw.
        note(mDarkScheme ? "dark" : "light");
        if (throwOnScheme)
            throw std::runtime_error("scheme");
    }
    void meteringChanged() override { note(mMeteringOn ? "metering on" : "metering off"); }
    void setHighlightedControl(int controlId) override
    {
        // The base call has to stay: the tests read mHighlightedControl from the element after the
        // frame, and this override would otherwise only log.
        QVLSketch::setHighlightedControl(controlId);
        note("highlight " + std::to_string(controlId));
    }

    std::vector<ParameterChange> pressChanges;
    bool handles = true;
    bool answersKeys = false;
    bool throwOnMouse = false;
    bool throwOnKey = false;
    bool throwOnScheme = false;
    std::optional<juce::MouseCursor::StandardCursorType> cursor;
    std::vector<int> arrowParameters;
    FocusRing ring;

private:
    // Puts the element's name in front, so one log shared by the panel and its elements shows the
    // order in which they were called.
    void note(std::string const& line) { mLog.push_back(mName + " " + line); }

    // Held by reference and owned by the fixture, so the log must outlive the elements.
    Log& mLog;
    std::string mName;
};

/** A panel that logs its hooks and passes instead of drawing, and can throw from its frame steps. */
class TestPanel : public WMKSketchAbstract
{
public:
    TestPanel(QVLSketch::VisualParams const& visual, Log& log) : WMKSketchAbstract(visual), mLog(log) {}

    void addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> controls) override
    {
        mLog.push_back("controls " + std::to_string(controls.size()));
    }
    void setHostPosition(double ppq, double tempo) override
    {
        // Both numbers are cut to whole ones to keep the expected lines short: a position of 8.0
        // at tempo 100.0 reads "position 8 100".
        mLog.push_back("position " + std::to_string(static_cast<int>(ppq)) + " "
                       + std::to_string(static_cast<int>(tempo)));
    }
    void colourSchemeChanged() override { mLog.push_back("panel scheme"); }
    void advancedPaneChanged() override
    {
        mLog.push_back(mAdvancedPaneOpen.load() ? "pane open" : "pane closed");
    }
    // Logs first and throws second, so a frame that fails is still seen to have started. The flag
    // picks the wording, which lets a plain "frame" in an expected log also prove that no scale
    // check was asked for.
    void renderFrame(juce::OpenGLContext*, float, bool checkScale) override
    {
        mLog.push_back(checkScale ? "frame checking scale" : "frame");
        if (throwInFrame)
            throw std::runtime_error("update");
    }
    void renderToTarget(juce::OpenGLContext*, juce::WMKOpenGLContext::MultisampleTarget const* target, int,
                        int) override
    {
        // The target tells the passes apart: null is the main pass, a multisample target is the
        // pane. Both can be made to fail through the same switch, here with bad_alloc, which is no
        // runtime_error, so a handler for that type alone would miss it.
        mLog.push_back(target != nullptr ? "pane pass" : "main pass");
        if (throwInPass)
            throw std::bad_alloc();
    }
    void releaseGLResources() override { mLog.push_back("release"); }
    // Exactly one file is accepted; an empty list and two files are both refused.
    bool isInterestedInFileDrag(juce::StringArray const& files) override { return files.size() == 1; }
    void filesDropped(juce::StringArray const&, int, int, std::vector<QVLSketch::ParameterChange>& changes) override
    {
        changes.insert(changes.end(), dropChanges.begin(), dropChanges.end());
    }

    bool throwInFrame = false;
    bool throwInPass = false;
    std::vector<QVLSketch::ParameterChange> dropChanges;

private:
    Log& mLog;
};

/** Counts what a parameter tells its listeners: values, and the gestures the host sees. */
struct ParameterWatch : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int index, float value) override
    {
        // The value is stored before the callback runs, so onValue finds it already in the list.
        values[index].push_back(value);
        if (onValue)
            onValue(index, value);
    }
    // The conditional picks the map, then counts the index in it. Counting comes before the
    // callback, as with values.
    void parameterGestureChanged(int index, bool starting) override
    {
        (starting ? begins : ends)[index] += 1;
        if (onGesture)
            onGesture(index, starting);
    }

    // Reading through the index operator creates an entry, so values[24] on an untouched watch
    // leaves an empty list behind and values.empty() turns false. Tests that expect an empty map
    // must check it before they index it, or assign a fresh watch first.
    std::map<int, std::vector<float>> values;
    std::map<int, int> begins;
    std::map<int, int> ends;
    std::function<void(int, bool)> onGesture;
    std::function<void(int, float)> onValue;
};

/** A window on the test display holding the host at the editor's place; logs the mouse kinds that reach it. */
struct HostWindow : juce::Component
{
    // Holds the host as a child without owning it. The tests make the window a local, so it goes
    // before the fixture destroys the host.
    explicit HostWindow(juce::Component& host)
    {
        setBounds(40, 40, 826, 410);
        // Being on the desktop gives the window a native peer, without which grabbing the keyboard
        // focus could not work. The window wants the focus itself too, so that a test can take it
        // away from the host by giving it to the parent.
        addToDesktop(0);
        setVisible(true);
        setWantsKeyboardFocus(true);
        host.setBounds(0, 0, 826, 410);
        addAndMakeVisible(host);
    }
    ~HostWindow() override { removeFromDesktop(); }

    void mouseEnter(juce::MouseEvent const&) override { kinds.push_back("enter"); }
    void mouseExit(juce::MouseEvent const&) override { kinds.push_back("exit"); }
    void mouseDown(juce::MouseEvent const&) override { kinds.push_back("down"); }
    void mouseUp(juce::MouseEvent const&) override { kinds.push_back("up"); }
    void mouseMove(juce::MouseEvent const&) override { kinds.push_back("move"); }
    void mouseDrag(juce::MouseEvent const&) override { kinds.push_back("drag"); }

    std::vector<std::string> kinds;
};

// Returns equal values on each call, so two updates made with it differ at most in their
// transport. Tests that need an unusable description change one field of the copy, such as the
// sample rate to 0.
WMSketchAudioParams validDescription()
{
    WMSketchAudioParams d;
    d.blockSize = 64;
    d.hostBlockSize = 64;
    d.sampleRate = 48000.0;
    d.hostSampleRate = 48000.0;
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    d.latencySamples = 0;
    d.inputLayoutIndex = 1;
    d.outputLayoutIndex = 1;
    return d;
}

/** A mouse event on the host at p (which the press began at `down`), as JUCE would deliver it. */
juce::MouseEvent mouseAt(juce::Component& host, juce::Point<float> p, int modifiers = 0, int clicks = 1,
                         std::optional<juce::Point<float>> down = std::nullopt)
{
    // One time serves as both the event time and the press time, so the event carries no duration.
    auto const now = juce::Time::getCurrentTime();
    // The host is both the event component and the originator, so the position needs no
    // conversion. The last argument says that the mouse was not dragged, also for drag events: the
    // kind travels separately, through handleMouse or the handler that is called.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(modifiers),
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &host, &host, now, down.value_or(p), now, clicks, false);
}

// With quantise left false the granularity table expects mode 0 even while shift is held, so the
// modifiers matter for quantised changes.
QVLSketch::ParameterChange change(int index, float value, int modifiers = 0, bool quantise = false)
{
    QVLSketch::ParameterChange c;
    c.parameterIndex = index;
    c.value = value;
    c.modifiers = modifiers;
    c.quantise = quantise;
    return c;
}

class SketchHostWindowTest : public ProcessorTest
{
protected:
    // The base set-up has to come first, because the host is made over the processor it provides.
    // The watch is added once the host stands, so nothing from its construction is counted.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        host = makeHost(*processor);
        for (auto* parameter : processor->getHostParameters())
            parameter->addListener(&watch);
    }

    void TearDown() override
    {
        // The host goes first, while the log, the element map and the watch still exist. As
        // members declared after it they would otherwise be destroyed before it, and its panel
        // holds a reference to the log. The listener must come off as well, since the parameters
        // keep a plain pointer to the watch.
        host.reset();
        for (auto* parameter : processor->getHostParameters())
            parameter->removeListener(&watch);
    }

    // The factory captures the fixture, so a host made here must not outlive it. It takes the
    // owner as an argument so that one test can put the host over a processor of another kind.
    std::unique_ptr<WMKSketchPublic> makeHost(juce::AudioProcessor& owner)
    {
        return std::make_unique<WMKSketchPublic>(owner, true, [this](QVLSketch::VisualParams const& visual,
                                                                   WMSketchAudioParams const& description,
                                                                   MeterMessaging* transport) {
            // Counts the call before it can fail, so a build that throws counts too. The arguments
            // are recorded before the throw for the same reason: the test can see what was asked
            // for even when no panel came of it.
            ++builds;
            builtVisual = visual;
            builtDescription = description;
            builtTransport = transport;
            if (failBuild)
                throw std::bad_alloc();
            auto panel = std::make_unique<TestPanel>(visual, log);
            for (auto const& [id, name] : elementIds)
            {
                // The order of elementIds becomes the order in the panel, which is what an index
                // in mFocusedElement refers to: 0 is the first pair. The id may repeat, but the
                // name must not, since the map below keeps one element per name.
                auto element = std::make_shared<TestElement>(id, log, name);
                // A plain pointer, overwritten when the next panel is built. A reference that a
                // test took before a rebuild must be fetched again by name.
                elements[name] = element.get();
                panel->addElement(element);
            }
            // The meter consumer of every panel: it counts the records it is handed.
            if (transport != nullptr)
                transport->addDataArrayConsumer(8, [counter = delivered](MeterData const&) { ++*counter; }, 2);
            // Keeps the panel under its own type, so tests reach the switches for throwing and
            // dropping that the host's panel() does not offer. It dangles once the host has
            // dropped that panel.
            latest = panel.get();
            return panel;
        });
    }

    /** Builds a panel over the default transport, runs its first frame and clears the log. */
    TestPanel& build()
    {
        // If the host already has a panel for this transport and description, this call keeps it
        // and its switches; what follows is then just a frame and a cleared log. Loops that call
        // build again rely on the host's state for which of the two happens.
        host->updateSketch(defaultTransport, validDescription());
        EXPECT_NE(host->panel(), nullptr);
        // Uses up what is pending after construction, such as the first host position and the
        // scale check, so that the log cleared next holds only what the test causes.
        host->renderFrame(nullptr, 1.0f);
        log.clear();
        return *latest;
    }

    // Uses at, so a misspelt name throws instead of adding a null pointer to the map.
    TestElement& element(std::string const& name) { return *elements.at(name); }

    /** Posts a record into the transport as the audio thread would, drains it: whether a consumer saw it. */
    bool delivers(MeterMessaging& transport)
    {
        // The counter is compared with its earlier value rather than with zero, because it runs on
        // through all panels and transports of a test.
        int const before = *delivered;
        float const values[2] = {1.0f, 64.0f};
        transport.postDataArray(values, 2);
        // Drains on the calling thread, so the counter is final when it is compared. Only
        // consumers that raise this counter are seen; one added with an empty callback goes
        // unnoticed here.
        transport.dispatchPending();
        return *delivered > before;
    }

    void mouse(Kind kind, juce::Point<float> p, int modifiers = 0, int clicks = 1,
               std::optional<juce::Point<float>> down = std::nullopt)
    {
        host->handleMouse(kind, mouseAt(*host, p, modifiers, clicks, down));
    }

    /** A press and release at p with a drag to q in between. */
    void press(juce::Point<float> p) { mouse(Kind::down, p); }
    // The first point is where the pointer is now and the second where the press began: drag({120,
    // 100}, {100, 100}) has moved 20 to the right.
    void drag(juce::Point<float> p, juce::Point<float> from) { mouse(Kind::drag, p, 0, 1, from); }
    void release(juce::Point<float> p, juce::Point<float> from) { mouse(Kind::up, p, 0, 1, from); }

    float plainAt(int index) { return parameterFromNormalised(static_cast<uint32_t>(index), parameter(index).getValue()); }

    std::unique_ptr<WMKSketchPublic> host;
    // Read by the factory at each build, so a test that wants other elements must set this before
    // it calls build.
    std::vector<std::pair<int, std::string>> elementIds{{kTitle, "title"}, {kSidebar, "sidebar"}};
    std::map<std::string, TestElement*> elements;
    Log log;
    int builds = 0;
    bool failBuild = false;
    QVLSketch::VisualParams builtVisual;
    WMSketchAudioParams builtDescription;
    MeterMessaging* builtTransport = nullptr;
    TestPanel* latest = nullptr;
    // Each consumer holds its own share, so a transport that lives longer than the fixture still
    // counts into valid memory.
    std::shared_ptr<int> delivered = std::make_shared<int>(0);
    std::shared_ptr<MeterMessaging> defaultTransport = std::make_shared<MeterMessaging>(12);
    ParameterWatch watch;
};

/** A processor whose parameters are JUCE's own floats: the host finds none of its type. */
class PlainProcessor : public StubAudioProcessor
{
public:
    PlainProcessor() : StubAudioProcessor("plain")
    {
        // Both start at 0.25, a value none of the test's changes carries, so an unwanted write
        // shows.
        addParameter(new juce::AudioParameterFloat(juce::ParameterID("a", 1), "a", 0.0f, 1.0f, 0.25f));
        addParameter(new juce::AudioParameterFloat(juce::ParameterID("b", 1), "b", 0.0f, 1.0f, 0.25f));
    }
};

} // namespace

// ---- rebuild ------------------------------------------------------------------------------

TEST_F(SketchHostWindowTest, UpdateSketchRebuildsForANewTransportOrDescriptionOnly)
{
    auto a = std::make_shared<MeterMessaging>(12);
    auto b = std::make_shared<MeterMessaging>(12);
    auto expired = std::make_shared<MeterMessaging>(12);
    std::weak_ptr<MeterMessaging> gone = expired;
    // Drops the last owner, so locking the weak pointer gives null. It still differs from the
    // default weak pointer of the last step, and the table shows that the host treats both as no
    // transport.
    expired.reset();
    auto silent = validDescription();
    silent.sampleRate = 0.0;

    struct Step
    {
        char const* what;
        std::weak_ptr<MeterMessaging> transport;
        WMSketchAudioParams description;
        int builds;           // factory calls so far
        bool newPanel;        // the panel was replaced
        bool hasPanel;
        MeterMessaging* built;  // what the factory was handed in this step
        bool aOpen, bOpen;    // a posted record reaches a consumer
    };
    // The rows build on each other and must stay in this order: a row that expects nothing new is
    // compared with the state the row before it left. The steps hold weak pointers, so the locals
    // above keep a and b alive.
    Step const steps[] = {
        {"first description", a, validDescription(), 1, true, true, a.get(), true, false},
        {"the same transport and description: nothing", a, validDescription(), 1, false, true, nullptr, true, false},
        {"a new transport, the same description: rebuilt", b, validDescription(), 2, true, true, b.get(), false, true},
        {"sample rate 0: dropped, transport closed", b, silent, 2, true, false, nullptr, false, false},
        {"the same again: closed again, nothing built", b, silent, 2, false, false, nullptr, false, false},
        {"an expired transport counts as none", gone, validDescription(), 3, true, true, nullptr, false, false},
        {"no transport and the same description: nothing", {}, validDescription(), 3, false, true, nullptr, false,
         false},
    };
    for (auto const& step : steps)
    {
        SCOPED_TRACE(step.what);
        auto* const before = host->panel();
        // Cleared per step, so null means that the factory was not called or was called without a
        // transport. The build count tells these apart: the expired transport raises it from 2 to
        // 3, the last row leaves it at 3.
        builtTransport = nullptr;
        // A consumer left on b by someone else: the repeated invalid description closes it again.
        if (std::string(step.what).rfind("the same again", 0) == 0)
            b->addDataArrayConsumer(8, [](MeterData const&) {}, 2);
        host->updateSketch(step.transport, step.description);
        EXPECT_EQ(builds, step.builds);
        EXPECT_EQ(host->panel() != before, step.newPanel);
        EXPECT_EQ(host->panel() != nullptr, step.hasPanel);
        EXPECT_EQ(builtTransport, step.built);
        EXPECT_EQ(delivers(*a), step.aOpen);
        EXPECT_EQ(delivers(*b), step.bOpen);
    }
    EXPECT_EQ(host->meterMessaging(), nullptr);
    // The consumer added in the repeated step does not touch the counter, so delivers could not
    // show whether it is gone. This asks the transport itself.
    EXPECT_FALSE(b->isAttached());
}

TEST_F(SketchHostWindowTest, ARebuildHandsThePanelItsSizeTheControlsAndAllState)
{
    auto* const parameter = processor->getHostParameters()[kFrequency];
    auto control = std::make_shared<juce::WMKSketchControl>(parameter, kFrequency, host.get());
    host->mSketchControls.push_back(control);
    // Language, position, scale flag and control are all set before there is a panel, so the panel
    // can have them only from the rebuild. The scale flag is lowered on purpose to show that a
    // rebuild raises it again.
    host->setLanguage(4);
    host->setHostPosition(8.0, 100.0);
    host->mCheckScale.store(false);

    host->updateSketch(defaultTransport, validDescription());
    EXPECT_EQ(builtVisual.width, 826);
    EXPECT_EQ(builtVisual.height, 410);
    EXPECT_TRUE(builtVisual.gpuAccelerated);
    EXPECT_EQ(builtDescription.sampleRate, 48000.0);
    EXPECT_TRUE(host->mCheckScale.load());
    EXPECT_EQ(host->audioDescription().blockSize, 64);
    EXPECT_EQ(host->meterMessaging(), defaultTransport);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "controls 1");
    EXPECT_EQ(element("title").mLanguage, 4);
    // Searched for anywhere in the log, since only the controls' place at the front is fixed here;
    // the exact order of the state is checked in the test of initializeSketch.
    EXPECT_NE(std::find(log.begin(), log.end(), "position 8 100"), log.end());
    // Gives up the host's share. The control was made with a pointer to the host and would
    // otherwise last until the host is destroyed.
    host->mSketchControls.clear();
}

// ---- state --------------------------------------------------------------------------------

TEST_F(SketchHostWindowTest, EachChangedSlotIsAppliedOnceAtTheNextFrame)
{
    auto& panel = build();
    auto& title = element("title");
    struct Slot
    {
        char const* name;
        std::function<void()> write;
        std::function<bool()> applied;
        std::function<void()> undo;
    };
    // Each undo sets the panel's copy to something its write does not produce, for example
    // language 12 against 5, so applied can turn true only through the host. The entries capture
    // the panel and the title by reference, so no rebuild may happen in this test.
    Slot const slots[] = {
        {"advanced pane", [&] { host->setAdvancedPaneOpen(true); }, [&] { return panel.mAdvancedPaneOpen.load(); },
         [&] { panel.mAdvancedPaneOpen.store(false); }},
        {"language", [&] { host->setLanguage(5); }, [&] { return title.mLanguage == 5 && title.mLayersDirty; },
         [&] {
             title.mLanguage = 12;
             title.mLayersDirty = false;
         }},
        {"dark mode", [&] { host->setTheme(1); }, [&] { return title.mDarkScheme; },
         [&] { title.mDarkScheme = false; }},
        {"highlighted control", [&] { host->setHighlightedElement(26); },
         [&] { return panel.mHighlightedControl == 26 && title.mHighlightedControl == 26; },
         [&] {
             panel.mHighlightedControl = -1;
             title.mHighlightedControl = -1;
         }},
        {"metering", [&] { host->setMetering(false); }, [&] { return !title.mMeteringOn; },
         [&] { title.mMeteringOn = true; }},
        {"double-click key entry", [&] { host->setDoubleClickKeyEntry(1); },
         [&] { return panel.mDoubleClickFocus.load() && title.mDoubleClickFocus; },
         [&] {
             panel.mDoubleClickFocus.store(false);
             title.mDoubleClickFocus = false;
         }},
    };
    for (auto const& slot : slots)
    {
        SCOPED_TRACE(slot.name);
        slot.undo();
        slot.write();
        EXPECT_FALSE(slot.applied()) << "applied before the frame";
        host->renderFrame(nullptr, 1.0f);
        EXPECT_TRUE(slot.applied());
        // Now the panel's copy is wrong while the host has nothing new to tell. If the slot's flag
        // were still up, the next frame would put the value back and the last check would fail.
        slot.undo();
        host->renderFrame(nullptr, 1.0f);
        EXPECT_FALSE(slot.applied()) << "applied a second time";
    }
}

TEST_F(SketchHostWindowTest, DarkModeLeavesTheSidebarLightAndTellsEveryElementThenThePanel)
{
    build();
    host->setTheme(1);
    host->renderFrame(nullptr, 1.0f);
    EXPECT_TRUE(element("title").mDarkScheme);
    EXPECT_FALSE(element("sidebar").mDarkScheme);
    EXPECT_TRUE(element("sidebar").mInSidebar);
    // The sidebar's hook is called as well, though its flag stays false, hence "sidebar light"
    // with dark mode on. The panel hears of it after its elements, and the frame itself comes
    // last.
    EXPECT_EQ(log, (Log{"title dark", "sidebar light", "panel scheme", "frame"}));

    log.clear();
    host->setTheme(0);
    host->renderFrame(nullptr, 1.0f);
    EXPECT_FALSE(element("title").mDarkScheme);
    EXPECT_EQ(log, (Log{"title light", "sidebar light", "panel scheme", "frame"}));
}

TEST_F(SketchHostWindowTest, MeteringSwitchedOnResetsEveryElementAndRefreshesAllFirst)
{
    auto& panel = build();
    for (bool const on : {true, false})
    {
        SCOPED_TRACE(on);
        log.clear();
        panel.mFullRefresh = false;
        host->setMetering(on);
        host->renderFrame(nullptr, 1.0f);
        // Switching on resets both elements before the first of them is told about metering;
        // switching off resets none. Both changes are done before the frame is drawn.
        Log expected = on ? Log{"title reset", "sidebar reset", "title metering on", "sidebar metering on", "frame"}
                          : Log{"title metering off", "sidebar metering off", "frame"};
        EXPECT_EQ(log, expected);
        EXPECT_EQ(panel.mFullRefresh, on);
        EXPECT_EQ(element("title").mMeteringOn, on);
        EXPECT_TRUE(element("sidebar").mLayersDirty);
    }
}

TEST_F(SketchHostWindowTest, InitializeSketchAppliesEverySlotWhateverTheFlags)
{
    auto& panel = build();
    host->setAdvancedPaneOpen(true);
    host->setLanguage(2);
    host->setTheme(1);
    host->setHighlightedElement(30);
    host->setMetering(true);
    host->setDoubleClickKeyEntry(1);
    host->setElementParameterState(kTitle, 5, true);
    // This frame applies the slots and lowers their flags, so what initializeSketch applies below
    // cannot come from a pending change.
    host->renderFrame(nullptr, 1.0f);

    // What the panel holds is undone behind the host's back; the flags are down.
    auto& title = element("title");
    panel.mAdvancedPaneOpen.store(false);
    title.mLanguage = 12;
    title.mDarkScheme = false;
    panel.mHighlightedControl = -1;
    title.mMeteringOn = false;
    panel.mDoubleClickFocus.store(false);
    title.mDimmedByParameters = false;
    log.clear();

    host->initializeSketch();
    EXPECT_TRUE(panel.mAdvancedPaneOpen.load());
    EXPECT_EQ(title.mLanguage, 2);
    EXPECT_TRUE(title.mDarkScheme);
    EXPECT_EQ(panel.mHighlightedControl, 30);
    EXPECT_TRUE(title.mMeteringOn);
    EXPECT_TRUE(panel.mDoubleClickFocus.load());
    EXPECT_TRUE(title.mDimmedByParameters);
    EXPECT_TRUE(static_cast<bool>(panel.mControlLookup));
    // No position was set in this test, so the panel gets 0 at tempo 120. Language, key entry and
    // dimming leave no line because the fakes have no logging hook for them; the checks above
    // cover them.
    EXPECT_EQ(log, (Log{"pane open", "title highlight 30", "sidebar highlight 30", "title reset", "sidebar reset",
                        "title metering on", "sidebar metering on", "position 0 120", "title dark",
                        "sidebar light", "panel scheme"}));
}

TEST_F(SketchHostWindowTest, AHostPositionReachesThePanelAtTheNextFrameOnce)
{
    build();  // its first frame took the construction's pending position
    host->setHostPosition(16.0, 90.0);
    EXPECT_TRUE(log.empty());
    // Three frames for one new position, then the same position again with one more frame: four
    // frame lines in all, but a single position line.
    for (int frame = 0; frame < 3; ++frame)
        host->renderFrame(nullptr, 1.0f);
    host->setHostPosition(16.0, 90.0);
    host->renderFrame(nullptr, 1.0f);
    EXPECT_EQ(log, (Log{"position 16 90", "frame", "frame", "frame", "frame"}));
}

TEST_F(SketchHostWindowTest, AnElementStateDimsTheElementsOfThatIdAtTheNextFrame)
{
    // Two elements share one id to show that the state goes to both. They need different names, or
    // the second would replace the first in the map.
    elementIds = {{kTitle, "title"}, {kTitle, "title twin"}, {kSidebar, "sidebar"}};
    build();
    auto& title = element("title");
    auto& twin = element("title twin");
    host->setElementParameterState(kTitle, 7, true);
    EXPECT_FALSE(title.mDimmedByParameters) << "applied before the frame";
    host->renderFrame(nullptr, 1.0f);
    for (auto* e : {&title, &twin})
    {
        EXPECT_TRUE(e->mDimmedByParameters);
        EXPECT_TRUE(e->mEffectiveDimmed);
        EXPECT_TRUE(e->mNeedsComposite);
    }
    EXPECT_FALSE(element("sidebar").mDimmedByParameters);

    // The same value again publishes nothing: the next frame leaves the element alone.
    title.mDimmedByParameters = false;
    host->setElementParameterState(kTitle, 7, true);
    host->renderFrame(nullptr, 1.0f);
    EXPECT_FALSE(title.mDimmedByParameters);

    // A second flag of the element off, then the first: undimmed when none is set.
    host->setElementParameterState(kTitle, 8, false);
    host->renderFrame(nullptr, 1.0f);
    EXPECT_TRUE(twin.mDimmedByParameters);
    host->setElementParameterState(kTitle, 7, false);
    // Lowered by hand, so that finding it raised below proves that the undimming itself asked for
    // a new composite. Flag 8 was off and flag 7 has just gone off, so no flag of the element is
    // left.
    twin.mNeedsComposite = false;
    host->renderFrame(nullptr, 1.0f);
    EXPECT_FALSE(twin.mDimmedByParameters);
    EXPECT_FALSE(twin.mEffectiveDimmed);
    EXPECT_TRUE(twin.mNeedsComposite);
}

// ---- mouse --------------------------------------------------------------------------------

TEST_F(SketchHostWindowTest, TheGranularityModeFollowsTheLinuxModifierTable)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        char const* keys;
        int modifiers;
        bool quantise;
        int granularity;
        int mode;
    };
    // Without keys granularity 1 gives mode 2 and granularity 0 gives mode 1. Shift swaps the two,
    // ctrl gives mode 0 for both, and ctrl with shift gives the same as no key. Alt changes
    // nothing, nor does the mouse button. Shift at granularity 1, for instance, ends in mode 1.
    Case const cases[] = {
        {"none", M::leftButtonModifier, true, 1, 2},
        {"none", M::leftButtonModifier, true, 0, 1},
        {"shift", M::shiftModifier | M::leftButtonModifier, true, 1, 1},
        {"shift", M::shiftModifier | M::leftButtonModifier, true, 0, 2},
        {"ctrl", M::ctrlModifier | M::leftButtonModifier, true, 1, 0},
        {"ctrl", M::ctrlModifier, true, 0, 0},
        {"ctrl+shift", M::ctrlModifier | M::shiftModifier | M::leftButtonModifier, true, 1, 2},
        {"ctrl+shift", M::ctrlModifier | M::shiftModifier | M::leftButtonModifier, true, 0, 1},
        {"alt", M::altModifier | M::rightButtonModifier, true, 1, 2},
        {"alt", M::altModifier | M::middleButtonModifier, true, 0, 1},
        {"shift, not quantised", M::shiftModifier, false, 1, 0},
    };
    // The three grids give three different values here, so the written value tells the mode.
    float grid[3];
    for (int mode = 0; mode < 3; ++mode)
        grid[mode] = quantiseNormalisedValue(kStepped, static_cast<StepGranularity>(mode), kGridValue);
    // All three pairs are needed: if two grids met at this value, a wrong mode could write the
    // right number.
    ASSERT_NE(grid[0], grid[1]);
    ASSERT_NE(grid[1], grid[2]);
    ASSERT_NE(grid[0], grid[2]);

    build();
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.keys << " at Granularity " << c.granularity);
        // The modifiers travel inside the change. The mouse event that press sends carries none,
        // so the mode can come only from here.
        auto const written = change(kStepped, kGridValue, c.modifiers, c.quantise);
        EXPECT_EQ(WMKSketchPublic::granularityMode(written, c.granularity), c.mode);
        // The unquantised row checks the table alone; the write below is compared for quantised
        // changes.
        if (!c.quantise)
            continue;
        host->setGranularity(c.granularity);
        element("title").pressChanges = {written};
        // Cleared per case, so one entry means one write. Neighbouring cases may write the same
        // value, such as no key at 0 and shift at 1, both in mode 1, and the second must still
        // notify once.
        watch.values.clear();
        press({100, 100});
        release({100, 100}, {100, 100});
        ASSERT_EQ(watch.values[kStepped].size(), 1u);
        EXPECT_EQ(watch.values[kStepped][0], grid[c.mode]);
    }
}

TEST_F(SketchHostWindowTest, APressWritesItsChangesInsideOneMouseGestureThatTheReleaseEnds)
{
    // The gesture counts below are what a listener sees, and they depend on the parameter being
    // automatable, so this is checked before anything else.
    ASSERT_TRUE(parameter(kFrequency).isAutomatable());
    build();
    element("title").pressChanges = {change(kFrequency, 0.5f)};
    press({100, 100});
    EXPECT_EQ(watch.begins[kFrequency], 1);
    // The counts are kept per source: the tests find the mouse in slot 0, the arrow keys in slot 1
    // and dropped files in slot 2. The listener's count runs on, while this one is back at 0 when
    // the gesture has ended.
    EXPECT_EQ(parameter(kFrequency).gestureCounts[0], 1);
    drag({120, 100}, {100, 100});
    drag({140, 100}, {100, 100});
    EXPECT_EQ(watch.begins[kFrequency], 1);
    // One value from the press and one from each of the two drags, all inside the single gesture
    // begun at the press.
    EXPECT_EQ(watch.values[kFrequency].size(), 3u);
    release({140, 100}, {100, 100});
    EXPECT_EQ(watch.ends[kFrequency], 1);
    EXPECT_EQ(parameter(kFrequency).gestureCounts[0], 0);
    EXPECT_NEAR(parameter(kFrequency).getValue(), 0.5f, 1e-3f);
}

TEST_F(SketchHostWindowTest, InMidiLearnTheMouseMovesHoverAndCursorButWritesNothing)
{
    build();
    auto& title = element("title");
    title.pressChanges = {change(kFrequency, 0.75f)};
    title.cursor = juce::MouseCursor::CrosshairCursor;
    float const before = parameter(kFrequency).getValue();
    // Kept for the end of the test, where leaving the element has to bring this cursor back.
    auto const own = host->getMouseCursor();

    host->mMidiLearn.store(true);
    mouse(Kind::enter, {100, 100});
    EXPECT_TRUE(host->getMouseCursor() == juce::MouseCursor::CrosshairCursor);
    press({100, 100});
    drag({150, 120}, {100, 100});
    release({150, 120}, {100, 100});
    // The element still hears of all four events, so hover and cursor keep working; what is
    // dropped are the changes it returns on down and drag.
    EXPECT_EQ(log, (Log{"title enter", "title down", "title drag", "title up"}));
    EXPECT_TRUE(host->getMouseCursor() == juce::MouseCursor::CrosshairCursor);
    EXPECT_EQ(parameter(kFrequency).getValue(), before);
    EXPECT_TRUE(watch.values.empty());
    // The maps themselves are empty, which is stronger than a count of 0 for one parameter: no
    // other parameter was touched either.
    EXPECT_TRUE(watch.begins.empty());
    EXPECT_EQ(parameter(kFrequency).gestureCounts[0], 0);

    mouse(Kind::exit, {500, 100});
    EXPECT_TRUE(host->getMouseCursor() == own);
}

TEST_F(SketchHostWindowTest, NoMouseGestureOutlivesTheReleaseWhateverThePanelReports)
{
    struct Case
    {
        char const* what;
        std::function<void()> betweenPressAndDrag;
        int begins;
        int writes;
    };
    // In the first case the press writes 0.5 and the drag's 0.6 is dropped by learn mode, which
    // makes one write. In the second the new panel's element delivers 0.6 as well, which makes
    // two. Both see one begin and one end.
    Case const cases[] = {
        // The press begins the gesture; learn drops the panel's close, the release ends it anyway.
        {"MIDI learn switched on during the press", [&] { host->mMidiLearn.store(true); }, 1, 1},
        // The new panel opens the same gesture again (not passed on) and closes it at the release.
        {"the panel rebuilt during the press", [&] { host->updateSketch(std::make_shared<MeterMessaging>(12),
                                                                        validDescription()); },
         1, 2},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        // In the second round the host still has the panel of the first, since transport and
        // description match, so nothing is rebuilt here. The rebuild under test comes from the
        // fresh transport in the case itself.
        build();
        host->mMidiLearn.store(false);
        element("title").pressChanges = {change(kFrequency, 0.5f)};
        // Assigning empties the maps and callbacks but leaves the object where it is, so it stays
        // registered with the parameters.
        watch = {};
        press({100, 100});
        c.betweenPressAndDrag();
        // Looked up again by name: in the second case the rebuild has replaced the element that
        // took the press.
        element("title").pressChanges = {change(kFrequency, 0.6f)};
        drag({110, 100}, {100, 100});
        release({110, 100}, {100, 100});
        EXPECT_EQ(watch.begins[kFrequency], c.begins);
        EXPECT_EQ(watch.ends[kFrequency], c.begins);
        EXPECT_EQ(watch.values[kFrequency].size(), static_cast<std::size_t>(c.writes));
        EXPECT_EQ(parameter(kFrequency).gestureCounts[0], 0);
    }
    host->mMidiLearn.store(false);
}

TEST_F(SketchHostWindowTest, AChangeOutsideABegunGestureBeginsOneAndAForeignCloseIsIgnored)
{
    build();
    auto& title = element("title");
    // The press while learning: the panel opens its gesture, the host begins none.
    host->mMidiLearn.store(true);
    title.pressChanges = {change(kFrequency, 0.5f)};
    press({100, 100});
    host->mMidiLearn.store(false);
    // The drag's change comes without a begin request (the panel holds the
    // gesture open already): the host begins one before it writes.
    watch.onGesture = [&](int index, bool starting) {
        // Runs inside the begin notification, so the list of values must still be empty at this
        // point; afterwards it could not be told which of the two came first.
        if (index == kFrequency && starting)
        {
            EXPECT_TRUE(watch.values[kFrequency].empty()) << "written before the gesture began";
        }
    };
    drag({110, 100}, {100, 100});
    EXPECT_EQ(watch.begins[kFrequency], 1);
    EXPECT_EQ(watch.values[kFrequency].size(), 1u);
    release({110, 100}, {100, 100});
    EXPECT_EQ(watch.ends[kFrequency], 1);
    // The callback expects an empty list, which no longer holds after the drag's write.
    watch.onGesture = nullptr;

    // A close the host did not begin, while another holder of the pointer's
    // source (a control's own drag) keeps the parameter: not passed on.
    parameter(kFrequency).beginGestureForSource(0);
    host->mMidiLearn.store(true);
    press({100, 100});
    host->mMidiLearn.store(false);
    title.pressChanges = {};
    // The panel closes a gesture it opened under learn mode, but the host has none on record as
    // its own. The count of 1 belongs to the source begun by hand above, and the one end is still
    // that of the earlier release.
    release({100, 100}, {100, 100});
    EXPECT_EQ(parameter(kFrequency).gestureCounts[0], 1);
    EXPECT_EQ(watch.ends[kFrequency], 1);
    parameter(kFrequency).endGestureForSource(0);
}

TEST_F(SketchHostWindowTest, TheHostsDestructionEndsTheGesturesItBegan)
{
    build();
    element("title").pressChanges = {change(kFrequency, 0.5f), change(26, 0.5f)};
    press({100, 100});
    EXPECT_EQ(watch.begins[kFrequency], 1);
    EXPECT_EQ(watch.begins[26], 1);
    // Destroyed in the middle of the press, with no release to follow, so the ends counted below
    // can come only from the destruction. The tear-down's own reset then finds an empty pointer.
    host.reset();
    EXPECT_EQ(watch.ends[kFrequency], 1);
    EXPECT_EQ(watch.ends[26], 1);
    EXPECT_EQ(parameter(kFrequency).gestureCounts[0], 0);
}

TEST_F(SketchHostWindowTest, AnUnhandledMouseEventGoesToTheParentsHandlerOfTheSameKind)
{
    // Makes the window the host's parent, which is what records the events passed on. The
    // component handlers are called below instead of handleMouse, because the passing on happens
    // in them.
    HostWindow window(*host);
    auto const all = [&] {
        for (auto kind : {Kind::enter, Kind::move, Kind::down, Kind::drag, Kind::up, Kind::exit})
        {
            auto const e = mouseAt(*host, {100, 100});
            switch (kind)
            {
                case Kind::enter: host->mouseEnter(e); break;
                case Kind::move: host->mouseMove(e); break;
                case Kind::down: host->mouseDown(e); break;
                case Kind::drag: host->mouseDrag(e); break;
                case Kind::up: host->mouseUp(e); break;
                case Kind::exit: host->mouseExit(e); break;
            }
        }
    };
    std::vector<std::string> const every{"enter", "move", "down", "drag", "up", "exit"};
    // Without a panel.
    all();
    // With no panel to take them, all six kinds reach the parent in the order they were sent.
    EXPECT_EQ(window.kinds, every);

    // An element that does not take the mouse: its down answers false, the others true.
    build();
    element("title").handles = false;
    window.kinds.clear();
    all();
    EXPECT_EQ(window.kinds, std::vector<std::string>{"down"});

    // A panel that throws: the handler answers false, the event goes on.
    element("title").throwOnMouse = true;
    window.kinds.clear();
    all();
    EXPECT_EQ(window.kinds, every);
}

// ---- files, keys, focus, ring ---------------------------------------------------------------

TEST_F(SketchHostWindowTest, ADroppedFileWritesInsideAFileGestureAndNeverANegativeZero)
{
    auto& panel = build();
    EXPECT_TRUE(host->isInterestedInFileDrag({"/tmp/a.wav"}));
    EXPECT_FALSE(host->isInterestedInFileDrag({"/tmp/a.wav", "/tmp/b.wav"}));
    // Parameter 0 runs from 0: a change of -0 must reach the host as +0.
    panel.dropChanges = {change(0, -0.0f), change(kFrequency, 0.3137f)};
    // The file gesture is open only while filesDropped runs, so its count has to be read during
    // the write; before and after the call it is 0.
    watch.onValue = [&](int index, float) {
        EXPECT_EQ(parameter(static_cast<uint32_t>(index)).gestureCounts[2], 1) << "written outside a file gesture";
    };
    host->filesDropped({"/tmp/a.wav"}, 10, 20);
    watch.onValue = nullptr;
    ASSERT_EQ(watch.values[0].size(), 1u);
    EXPECT_EQ(watch.values[0][0], 0.0f);
    // The comparison above cannot tell the two zeros apart, since -0.0f equals 0.0f, so the sign
    // bit is checked on its own.
    EXPECT_FALSE(std::signbit(watch.values[0][0]));
    EXPECT_EQ(parameter(0).gestureCounts[2], 0);
    EXPECT_EQ(watch.begins[kFrequency], 1);
    EXPECT_EQ(watch.ends[kFrequency], 1);
    ASSERT_EQ(watch.values[kFrequency].size(), 1u);
    // The expected number is worked out as a round trip: 0.3137 becomes a plain value, is set to
    // the fine step and is made normalised again. The dropped change asked for no quantising, yet
    // it arrives on the fine grid.
    EXPECT_EQ(watch.values[kFrequency][0],
              parameterToNormalised(kFrequency, quantiseParameterValue(kFrequency, StepGranularity::fine,
                                                                      parameterFromNormalised(kFrequency, 0.3137f))));
    EXPECT_EQ(parameter(kFrequency).gestureCounts[2], 0);

    // In MIDI learn files change nothing.
    watch = {};
    host->mMidiLearn.store(true);
    host->filesDropped({"/tmp/a.wav"}, 10, 20);
    EXPECT_TRUE(watch.values.empty());
    EXPECT_TRUE(watch.begins.empty());
}

TEST_F(SketchHostWindowTest, LosingFocusWithAHeldArrowKeyReleasesItFirstThenClearsThePanelsFocus)
{
    HostWindow window(*host);
    auto* const parameter = processor->getHostParameters()[kFrequency];
    auto control = std::make_shared<juce::WMKSketchControl>(parameter, kFrequency, host.get());
    // Registered with the host under the parameter's index before the build, because the arrow key
    // names just that index and a control must be found for it.
    host->setControl(kFrequency, control);
    auto& panel = build();
    element("title").arrowParameters = {kFrequency};
    element("title").ring = {kFrequency, 0xFF000000u, 1.0f, 1.0f, 10.0f, 10.0f, 2.0f};
    host->grabKeyboardFocus();
    // Needs the window on the desktop. Without the focus there would be nothing to lose, so the
    // test stops here if the grab fails.
    ASSERT_TRUE(host->hasKeyboardFocus(false));
    panel.mFocusedElement.store(0);
    host->composite(nullptr);

    EXPECT_TRUE(host->keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    // Slot 1 is the key's gesture. It is open while the key counts as held, and no key-up is ever
    // sent here, so the loss of focus has to end it.
    EXPECT_EQ(parameter->gestureCounts[1], 1);
    EXPECT_TRUE(host->getFocusRing()->visible);

    std::optional<int> focusedAtKeyUp;
    // Reads the panel's focus at the moment the key's gesture ends. That is the only way to see
    // the order, as both the gesture and the focus are gone once the call below returns.
    watch.onGesture = [&](int index, bool starting) {
        if (index == kFrequency && !starting)
            focusedAtKeyUp = panel.mFocusedElement.load();
    };
    window.grabKeyboardFocus();
    watch.onGesture = nullptr;
    EXPECT_FALSE(host->hasKeyboardFocus(false));
    EXPECT_EQ(parameter->gestureCounts[1], 0);
    // An empty optional means that the gesture's end was never reported, which is a different
    // failure from a focus cleared too early, seen as -1 in the next check.
    ASSERT_TRUE(focusedAtKeyUp.has_value()) << "the key's control got no key-up";
    EXPECT_EQ(*focusedAtKeyUp, 0) << "the panel's focus went before the key-up";
    EXPECT_EQ(panel.mFocusedElement.load(), -1);
    EXPECT_FALSE(host->getFocusRing()->visible);
}

TEST_F(SketchHostWindowTest, TheKeyForwarderAsksTheDriversOfTheControlInOrderUntilOneTakesTheKey)
{
    auto* const a = processor->getHostParameters()[kFrequency];
    auto* const b = processor->getHostParameters()[25];
    auto first = std::make_shared<juce::WMKSketchControl>(a, kFrequency, host.get());
    auto second = std::make_shared<juce::WMKSketchControl>(b, 25, host.get());
    juce::Component unrelated;
    juce::KeyPress const key(juce::KeyPress::upKey);

    EXPECT_FALSE(host->mKeyForwarder.keyPressed(key, first.get())) << "without a panel";

    elementIds = {{kTitle, "e0"}, {kTitle, "e1"}, {kTitle, "e2"}, {kTitle, "e3"}};
    build();
    // The lists decide who is asked about the first control: e0, e2 and e3 hold it, e1 holds only
    // the second.
    element("e0").mSketchControls = {first};
    element("e1").mSketchControls = {second};
    element("e2").mSketchControls = {second, first};
    element("e3").mSketchControls = {first};
    element("e2").answersKeys = true;
    element("e3").answersKeys = true;

    EXPECT_TRUE(host->mKeyForwarder.keyPressed(key, first.get()));
    EXPECT_TRUE(host->mKeyForwarder.keyStateChanged(false, first.get()));
    // Of the elements holding the control, e0 is asked and declines, then e2 takes the key and
    // ends the search. So e3 is not asked although it would answer too, and e1 is passed over.
    EXPECT_EQ(log, (Log{"e0 key", "e2 key", "e0 state", "e2 state"}));
    log.clear();
    EXPECT_FALSE(host->mKeyForwarder.keyPressed(key, &unrelated));
    EXPECT_TRUE(log.empty());

    // An element that throws answers for none of them.
    element("e0").throwOnKey = true;
    // Without the throw e2 would have taken this key, so false shows that the failure ends the
    // search instead of moving on to the next element.
    EXPECT_FALSE(host->mKeyForwarder.keyPressed(key, first.get()));
}

TEST_F(SketchHostWindowTest, CompositePublishesTheFocusedElementsRingAsAFreshRecordWhileFocused)
{
    elementIds = {{kGainMeter, "meter"}};
    HostWindow window(*host);
    auto& panel = build();
    auto& meter = element("meter");
    // The rectangle is given in the element's own coordinates: id, colour, x, y, width, height and
    // corner radius.
    meter.ring = {13, 0x80FF4020u, 4.0f, 6.0f, 20.0f, 10.0f, 3.0f};
    panel.mFocusedElement.store(0);
    EXPECT_EQ(host->getFocusRing()->offset, 2.5f);
    EXPECT_EQ(host->getFocusRing()->id, -1);

    // Without the keyboard focus the ring is left as it is.
    auto const hidden = host->getFocusRing();
    host->composite(nullptr);
    EXPECT_EQ(host->getFocusRing(), hidden);

    host->grabKeyboardFocus();
    host->composite(nullptr);
    auto const ring = host->getFocusRing();
    ASSERT_NE(ring, hidden);
    EXPECT_TRUE(ring->visible);
    // The element's origin (90, 266) is added: panel coordinates.
    EXPECT_EQ(ring->x, 94.0f);
    EXPECT_EQ(ring->y, 272.0f);
    EXPECT_EQ(ring->width, 20.0f);
    EXPECT_EQ(ring->height, 10.0f);
    EXPECT_EQ(ring->cornerRadius, 3.0f);
    // The packed colour has alpha on top, while the record wants red, green, blue, alpha. From
    // 0x80FF4020 come FF as 1.0, 40 as about 0.251, 20 as about 0.125 and the alpha 80, about
    // 0.502, at the end.
    EXPECT_EQ(ring->colour, (std::array<float, 4>{1.0f, 0x40 / 255.0f, 0x20 / 255.0f, 0x80 / 255.0f}));
    EXPECT_EQ(ring->offset, 2.5f);
    EXPECT_FALSE(hidden->visible) << "a published record was changed";

    host->composite(nullptr);
    // Compares the pointers, not the contents: an equal copy in a new record would fail.
    EXPECT_EQ(host->getFocusRing(), ring) << "an unchanged ring is not published again";
    meter.ring.x = 5.0f;
    host->composite(nullptr);
    // One unit more in the element gives 90 + 5. The record held from before must keep its 94,
    // since a reader may still be using it.
    EXPECT_EQ(host->getFocusRing()->x, 95.0f);
    EXPECT_EQ(ring->x, 94.0f);

    // No element focused: no ring to draw.
    panel.mFocusedElement.store(-1);
    host->composite(nullptr);
    EXPECT_FALSE(host->getFocusRing()->visible);
    // Five composites, five main passes: the drawing goes on whether or not the host has the focus
    // or a ring to show.
    EXPECT_EQ(log, (Log{"main pass", "main pass", "main pass", "main pass", "main pass"}));
}

// ---- what the host mends ---------------------------------------------------------------------

TEST_F(SketchHostWindowTest, ARenderStepThatThrowsDropsThePanelAndTheNextUpdateRebuildsIt)
{
    juce::WMKOpenGLContext::MultisampleTarget paneTarget{};
    struct Case
    {
        char const* step;
        std::function<void(TestPanel&)> arm;
        std::function<void()> run;
    };
    // Arming and running are separate, so that the panel is whole when its meters are checked and
    // fails only inside the call under test. The last case throws from the factory, with a new
    // transport to force a build.
    Case const cases[] = {
        {"the panel's frame", [](TestPanel& p) { p.throwInFrame = true; }, [&] { host->renderFrame(nullptr, 1.0f); }},
        {"the main pass", [](TestPanel& p) { p.throwInPass = true; }, [&] { host->composite(nullptr); }},
        {"the pane pass", [](TestPanel& p) { p.throwInPass = true; },
         [&] { host->renderToTarget(nullptr, paneTarget, 0, 10); }},
        {"applying the state", [&](TestPanel&) { element("title").throwOnScheme = true; },
         [&] { host->initializeSketch(); }},
        {"a rebuild", [&](TestPanel&) { failBuild = true; },
         [&] { host->updateSketch(std::make_shared<MeterMessaging>(12), validDescription()); }},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.step);
        failBuild = false;
        // From the second round on this meets the panel that the end of the round before built,
        // and keeps it. That panel has none of the earlier switches set, because they went with
        // the dropped one.
        auto& panel = build();
        ASSERT_TRUE(delivers(*defaultTransport));
        c.arm(panel);
        EXPECT_NO_THROW(c.run());
        EXPECT_EQ(host->panel(), nullptr);
        EXPECT_EQ(host->meterMessaging(), nullptr);
        EXPECT_FALSE(defaultTransport->isAttached());
        // Posting still works on the closed transport, but no consumer is left to count. This
        // matters in the rebuild case too, where the failed build was for another transport.
        EXPECT_FALSE(delivers(*defaultTransport));
        // Nothing is left to throw: frames and input without a panel do nothing.
        EXPECT_NO_THROW(host->renderFrame(nullptr, 1.0f));
        EXPECT_FALSE(host->handleMouse(Kind::down, mouseAt(*host, {100, 100})));

        // The same transport and description as before build a new panel with its meters.
        failBuild = false;
        // Taken after the failing step, because a build that throws has already raised the
        // counter.
        int const before = builds;
        host->updateSketch(defaultTransport, validDescription());
        EXPECT_EQ(builds, before + 1);
        EXPECT_NE(host->panel(), nullptr);
        EXPECT_TRUE(delivers(*defaultTransport));
    }
}

TEST_F(SketchHostWindowTest, AnIndexPastTheLastParameterIsCaughtAndNothingIsWritten)
{
    auto& panel = build();
    element("title").pressChanges = {change(kFrequency, 0.5f), change(48, 0.5f)};
    // The first change of the batch is valid and still must not be written: the bad index refuses
    // the whole event. The later checks for empty maps prove that nothing of it got through.
    EXPECT_FALSE(host->handleMouse(Kind::down, mouseAt(*host, {100, 100})));
    release({100, 100}, {100, 100});
    // The same changes in a drag whose gestures the panel opened while learning: no begin requests.
    host->mMidiLearn.store(true);
    press({100, 100});
    host->mMidiLearn.store(false);
    // Called directly rather than through the fixture's drag, because the answer is needed here.
    EXPECT_FALSE(host->handleMouse(Kind::drag, mouseAt(*host, {110, 100}, 0, 1, juce::Point<float>(100, 100))));
    release({110, 100}, {100, 100});
    panel.dropChanges = {change(kFrequency, 0.5f), change(48, 0.5f)};
    EXPECT_NO_THROW(host->filesDropped({"/tmp/a.wav"}, 1, 1));
    EXPECT_TRUE(watch.values.empty());
    EXPECT_TRUE(watch.begins.empty());
    EXPECT_EQ(parameter(kFrequency).gestureCounts[0], 0);
    EXPECT_EQ(parameter(kFrequency).gestureCounts[2], 0);

    // The next event writes only its own changes.
    element("title").pressChanges = {change(kFrequency, 0.5f)};
    press({100, 100});
    release({100, 100}, {100, 100});
    EXPECT_EQ(watch.values[kFrequency].size(), 1u);
    EXPECT_EQ(watch.begins[kFrequency], 1);
    EXPECT_EQ(watch.ends[kFrequency], 1);
}

TEST_F(SketchHostWindowTest, ParametersTheHostCannotUseAreSkipped)
{
    PlainProcessor plain;
    auto* const first = plain.getParameters()[0];
    ParameterWatch plainWatch;
    first->addListener(&plainWatch);
    // Replaces the fixture's host, which is destroyed here. The new one holds on to a processor
    // that is a local of this test.
    host = makeHost(plain);
    auto& panel = build();
    // Indices 0 and 1 exist but are of another parameter type, and 47 lies beyond this processor's
    // two parameters. Those are two separate reasons to skip a change, and neither may throw or
    // begin a gesture.
    element("title").pressChanges = {change(0, 0.9f), change(1, 0.9f), change(47, 0.9f)};
    press({100, 100});
    release({100, 100}, {100, 100});
    panel.dropChanges = {change(0, 0.9f), change(47, 0.9f)};
    host->filesDropped({"/tmp/a.wav"}, 1, 1);
    EXPECT_EQ(first->getValue(), 0.25f);
    EXPECT_TRUE(plainWatch.values.empty());
    EXPECT_TRUE(plainWatch.begins.empty());
    // The watch was declared after the processor and so is destroyed before it; the listener has
    // to come off while both exist.
    first->removeListener(&plainWatch);
    // Must happen before the test returns: the processor is a local and would be gone by the time
    // the tear-down destroys the host.
    host.reset();
}

TEST_F(SketchHostWindowTest, AfterTheGLResourcesWentTheSameDescriptionRebuildsThePanelWithItsMeters)
{
    auto& panel = build();
    ASSERT_TRUE(delivers(*defaultTransport));
    host->releaseGLResources();
    EXPECT_EQ(log, Log{"release"});
    EXPECT_EQ(host->panel(), &panel) << "the panel stays until the next update";
    EXPECT_FALSE(delivers(*defaultTransport));
    EXPECT_EQ(host->meterMessaging(), nullptr);
    // The stored layout index no longer equals the 1 of a valid description. That is why the
    // update below counts as new and builds again, although it passes the same transport and the
    // same values as before.
    EXPECT_EQ(host->audioDescription().outputLayoutIndex, -1);

    int const before = builds;
    host->updateSketch(defaultTransport, validDescription());
    EXPECT_EQ(builds, before + 1);
    EXPECT_TRUE(delivers(*defaultTransport));
}

} // namespace sketch_host_window_test
