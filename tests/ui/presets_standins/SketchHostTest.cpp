// The sketch host without a product panel: its state pairs and flags, its
// control map, the calls it passes to a panel under its mutex, and the
// keyboard-focus rule of a click on it. (The component's own behaviour with
// test panels is in tests/ui/sketch.)

#include "plugin/processor/WMKAudioProcessor.h"
#include "tests/ui/presets_standins/StandInsTestSupport.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/sketch/WMKSketchPublic.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sketch_host_test {

namespace
{

/** A panel that logs the calls the host passes to it and checks that the host's mutex is held. */
class LoggingPanel : public WMKSketchAbstract
{
public:
    // Both references are kept, not copied, so the log and the mutex must outlive the panel.
    LoggingPanel(std::vector<std::string>& log, std::recursive_mutex& hostMutex)
        : WMKSketchAbstract({ 826, 410, false }), mLog(log), mHostMutex(hostMutex)
    {
    }

    void renderFrame(juce::OpenGLContext*, float, bool checkScale) override
    {
        // The flag only shows up as the word "forced", which lets a test tell the one frame that
        // checks the scale from the frames after it.
        note(checkScale ? "render forced" : "render");
    }
    // Logs the range it is given, so a test sees which bounds the host chose. A call to
    // composite() below would leave a different line, which tells the two ways of drawing apart.
    void renderToTarget(juce::OpenGLContext*, juce::WMKOpenGLContext::MultisampleTarget const*, int lowest,
                        int highest) override
    {
        note("target " + std::to_string(lowest) + " " + std::to_string(highest));
    }
    void composite(juce::OpenGLContext*) override { note("composite"); }
    void releaseGLResources() override { note("release"); }
    bool isInterestedInFileDrag(juce::StringArray const& files) override
    {
        note("drag?");
        // Accepts exactly one file, so a true answer can only come from the panel; the host alone
        // answers false.
        return files.size() == 1;
    }
    void filesDropped(juce::StringArray const& files, int x, int y, std::vector<QVLSketch::ParameterChange>&) override
    {
        note("dropped " + files[0].toStdString() + " " + std::to_string(x) + " " + std::to_string(y));
    }
    bool isEventTarget(juce::Component*) override { return true; }
    bool keyDown(juce::WMKKeyHandler::HeldKey& event) override
    {
        note("key " + std::to_string(event.key.getKeyCode()));
        return true;
    }

private:
    // Each override that logs goes through here, so the mutex check runs inside the host's call,
    // while the host should still hold the lock.
    void note(std::string const& line)
    {
        // The calling thread holds the host's mutex exactly when another thread cannot take it.
        bool taken = false;
        // The probe needs a thread of its own: the mutex is recursive, so try_lock on the thread
        // that already owns it would succeed and prove nothing. The join ends the probe before
        // `taken` is read.
        std::thread([&] {
            taken = mHostMutex.try_lock();
            if (taken)
                mHostMutex.unlock();
        }).join();
        // A call made without the mutex is logged as, for example, "unguarded render", so a plain
        // comparison of the log also fails on missing locking.
        mLog.push_back(taken ? "unguarded " + line : line);
    }

    std::vector<std::string>& mLog;
    std::recursive_mutex& mHostMutex;
};

class SketchHostTest : public ::testing::Test
{
protected:
    /** A panel that logs into `log`, built whenever the host is given a valid description. */
    WMKSketchPublic::PanelFactory loggingPanels()
    {
        // The lambda captures the fixture and reads `log` and `host.mMutex` only when it runs.
        // That matters because loggingPanels() is called while `host` itself is still being
        // constructed.
        return [this](QVLSketch::VisualParams const&, WMSketchAudioParams const&, MeterMessaging*) {
            return std::make_unique<LoggingPanel>(log, host.mMutex);
        };
    }

    static WMSketchAudioParams validDescription()
    {
        WMSketchAudioParams description;
        description.blockSize = 256;
        description.sampleRate = 48000.0;
        description.numInputChannels = 2;
        description.numOutputChannels = 2;
        description.inputLayoutIndex = 1;
        return description;
    }

    // The order of these three members matters. The host refers to the processor and its panel to
    // the log, so both are built before the host and destroyed after it.
    std::vector<std::string> log;
    std::unique_ptr<juce::WMKAudioProcessor> processor =
        std::make_unique<juce::WMKAudioProcessor>(QVLPublicDSP::EngineFactory{}, "");
    WMKSketchPublic host{ *processor, true, loggingPanels() };
};

} // namespace

TEST_F(SketchHostTest, stateSettersStoreTheValueAndRaiseItsChangedFlag)
{
    EXPECT_TRUE(host.gpuAccelerated());
    EXPECT_EQ(&host.processor(), processor.get());
    // A second host on the same processor. Nothing is set on it, so it also serves below as the
    // untouched one.
    WMKSketchPublic reduced(*processor, false, loggingPanels());
    EXPECT_FALSE(reduced.gpuAccelerated());

    host.setLanguage(8);
    host.setTheme(1);
    host.setMetering(true);
    host.setDoubleClickKeyEntry(1);
    host.setGranularity(1);
    host.setAdvancedPaneOpen(true);
    host.setHighlightedElement(-1);
    EXPECT_EQ(host.mLanguage.value.load(), 8);
    EXPECT_EQ(host.mTheme.value.load(), 1);
    EXPECT_TRUE(host.mMetering.value.load());
    EXPECT_EQ(host.mDoubleClickKeyEntry.value.load(), 1);
    EXPECT_EQ(host.mGranularity.value.load(), 1);
    EXPECT_TRUE(host.mAdvancedPane.value.load());
    EXPECT_EQ(host.mHighlightedElement.value.load(), -1);
    // Each setter must raise its own flag; checking the stored values alone would not show a
    // setter that forgot to.
    for (auto const* changed : { &host.mLanguage.changed, &host.mTheme.changed, &host.mMetering.changed,
                                 &host.mDoubleClickKeyEntry.changed, &host.mGranularity.changed,
                                 &host.mAdvancedPane.changed, &host.mHighlightedElement.changed })
        EXPECT_TRUE(changed->load());
    // The flags belong to one host: setting the language on `host` leaves the other's flag down.
    EXPECT_FALSE(reduced.mLanguage.changed.load());
}

TEST_F(SketchHostTest, aParameterPairRaisesTheFlagOnlyWhenEitherMemberChanged)
{
    struct Case
    {
        std::size_t index;
        WMKSketchPublic::ParameterPair pair;
        bool raises;
    };
    // The rows run in order on one host and build on each other: row two stores 0.5 and 0, which
    // is why row three, the same pair, raises nothing, and row four differs from it only in
    // `previous`.
    Case const cases[] = {
        { 3, { 0.0f, 0.0f }, false },   // the pair it already holds
        { 3, { 0.5f, 0.0f }, true },    // a new value
        { 3, { 0.5f, 0.0f }, false },   // the same again
        { 3, { 0.5f, 0.25f }, true },   // only the previous value differs
        { 47, { 1.0f, 0.0f }, true },   // the last parameter
        { 48, { 1.0f, 0.0f }, false },  // past the last: nothing
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Lowered before each row, so a flag raised by the row before cannot pass for this one's
        // result.
        host.mParametersChanged.store(false);
        EXPECT_EQ(host.exchangeParameterPair(c.index, c.pair), c.raises);
        EXPECT_EQ(host.mParametersChanged.load(), c.raises);
        // Index 48 has no pair to read back, so it is left out here and looked at after the loop.
        if (c.index < WMKSketchPublic::kParameterCount)
        {
            EXPECT_EQ(host.parameterPair(c.index).value, c.pair.value);
            EXPECT_EQ(host.parameterPair(c.index).previous, c.pair.previous);
        }
    }
    // The rejected write of 1 left no trace: reading past the last parameter gives 0.
    EXPECT_EQ(host.parameterPair(48).value, 0.0f);
    // The neighbour of index 3 still holds 0, so the writes went to their own index only.
    EXPECT_EQ(host.parameterPair(4).value, 0.0f);
}

TEST_F(SketchHostTest, theControlMapInsertsOrReplaces)
{
    auto* const parameter = processor->getHostParameters()[10];
    auto first = std::make_shared<juce::WMKSketchControl>(parameter, 10, &host);
    auto second = std::make_shared<juce::WMKSketchControl>(parameter, 10, &host);
    // Building a control with the host's pointer does not enter it in the map; only setControl
    // does.
    EXPECT_EQ(host.control(10), nullptr);
    host.setControl(10, first);
    EXPECT_EQ(host.control(10), first);
    host.setControl(10, second);
    EXPECT_EQ(host.control(10), second);
    // Only the test's own pointer is left, so replacing the entry released the host's share of the
    // first control.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(host.control(11), nullptr);
}

TEST_F(SketchHostTest, renderCallsReachThePanelUnderTheMutexAndTheScaleCheckIsTakenOnce)
{
    // Without a panel every call is harmless and the drag query answers false.
    host.renderFrame(nullptr, 1.0f);
    host.composite(nullptr);
    host.releaseGLResources();
    host.filesDropped({ "/tmp/a.wav" }, 1, 2);
    EXPECT_FALSE(host.isInterestedInFileDrag({ "/tmp/a.wav" }));
    EXPECT_FALSE(host.keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(log.empty());

    // A rebuild asks the next frame to check the scale.
    host.updateSketch({}, validDescription());
    // Two frames in a row: the first uses up the scale check the rebuild asked for, so the second
    // is logged as a plain "render".
    host.renderFrame(nullptr, 1.0f);
    host.renderFrame(nullptr, 1.0f);
    host.composite(nullptr);
    host.releaseGLResources();
    EXPECT_TRUE(host.isInterestedInFileDrag({ "/tmp/a.wav" }));
    host.filesDropped({ "/tmp/a.wav" }, 3, 4);
    EXPECT_TRUE(host.keyPressed(juce::KeyPress('x')));
    // One comparison covers the calls, their order, their arguments and the mutex. The host's
    // composite arrives as renderToTarget with the full int range, and updateSketch itself logs
    // nothing.
    EXPECT_EQ(log, (std::vector<std::string>{ "render forced", "render",
                                              "target " + std::to_string(INT_MIN) + " " + std::to_string(INT_MAX),
                                              "release", "drag?", "dropped /tmp/a.wav 3 4",
                                              "key " + std::to_string('x') }));
}

TEST_F(SketchHostTest, updateSketchKeepsTheDescriptionAndAWeakTransport)
{
    EXPECT_EQ(host.meterMessaging(), nullptr);
    EXPECT_EQ(host.audioDescription().blockSize, 0);

    auto transport = std::make_shared<MeterMessaging>(4);
    host.updateSketch(transport, validDescription());
    EXPECT_EQ(host.meterMessaging(), transport);
    EXPECT_EQ(host.audioDescription().blockSize, 256);
    EXPECT_EQ(host.audioDescription().sampleRate, 48000.0);
    EXPECT_EQ(host.audioDescription().inputLayoutIndex, 1);

    // The host does not keep the transport alive.
    transport.reset();
    // The test held the last owning pointer, so the reset destroyed the transport and the host now
    // gives null instead of a dangling pointer.
    EXPECT_EQ(host.meterMessaging(), nullptr);
}

TEST_F(SketchHostTest, elementStatesAreKeptPerElementAndParameter)
{
    EXPECT_FALSE(host.elementParameterState(2, 7));
    host.setElementParameterState(2, 7, true);
    // Storing false for element 3 must not disturb element 2, and parameter 8 of element 2 stays
    // unset: a state is found by both numbers together.
    host.setElementParameterState(3, 7, false);
    EXPECT_TRUE(host.elementParameterState(2, 7));
    EXPECT_FALSE(host.elementParameterState(3, 7));
    EXPECT_FALSE(host.elementParameterState(2, 8));
    host.setElementParameterState(2, 7, false);
    EXPECT_FALSE(host.elementParameterState(2, 7));
}

TEST_F(SketchHostTest, aClickTakesTheFocusOnlyWhileDoubleClickKeyEntryIsNotOne)
{
    StandInWindow window(host, { 0, 0, 826, 410 });
    struct Case
    {
        int mode;
        bool takesFocus;
    };
    int clicks = 0;
    // The modes change back and forth on one host, so the rule is seen to follow the current
    // value. Mode 2 shows that any value tried other than 1 takes the focus, not just 0.
    for (auto const c : { Case{ 1, false }, Case{ 0, true }, Case{ 1, false }, Case{ 2, true } })
    {
        SCOPED_TRACE(c.mode);
        // Hands the focus back to the window. After the row with mode 0 the host holds it, and the
        // next row, which expects false, would otherwise see that old focus.
        window.window.grabKeyboardFocus();
        // False asks about the host itself and not its children. The row means nothing if the host
        // already has the focus, so the test stops here in that case.
        ASSERT_FALSE(host.hasKeyboardFocus(false));
        host.setDoubleClickKeyEntry(c.mode);
        window.click({ 200, 100 });
        EXPECT_EQ(host.hasKeyboardFocus(false), c.takesFocus);
        // Without a panel the host takes nothing: the press goes on to the window behind it.
        EXPECT_EQ(window.window.downs, ++clicks);
    }
}

TEST_F(SketchHostTest, aSketchControlForwardsItsMouseToTheHostWhichChangesNothing)
{
    StandInWindow window(host, { 0, 0, 826, 410 });
    auto* const parameter = processor->getHostParameters()[10];
    float const before = parameter->getValue();
    juce::WMKSketchControl control(parameter, 10, &host);
    control.setBounds(10, 10, 200, 150);
    // Added after the host, so it lies above it and gets the click first. The window does not own
    // it.
    window.window.addAndMakeVisible(control);
    control.setHandle({ 30.0f, 40.0f }, { 40.0f, 20.0f }, 4.0f);
    control.updateAnimations(true);
    host.setDoubleClickKeyEntry(0);

    // The control's offset in the window plus a point inside the control: (60, 60) in the window
    // is (50, 50) in the control.
    window.click({ 10 + 50, 10 + 50 });
    EXPECT_EQ(parameter->getValue(), before);
    // The control was given index 10 and the host, yet neither its construction nor the click
    // entered it in the map.
    EXPECT_EQ(host.control(10), nullptr);
}

} // namespace sketch_host_test
