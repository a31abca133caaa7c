#pragma once

// The editor over a real processor in a window on the test's X server (each
// test process has its own Xvfb), with HOME, the XDG folders and the
// preference store in a temporary folder.

#include "plugin/processor/WMKAudioProcessor.h"
#include "definitions/ParameterValueMapping.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "tests/support/GuiTestEnvironment.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/controls/WMKHUDControl.h"
#include "ui/editor/WMKAudioProcessorEditor.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKPresetView.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

/** The editor's tests run in the shared GUI test environment, with Mesa on the calling thread only. */
class EditorTestEnvironment : public GuiTestEnvironment
{
protected:
    // Mesa's own threads are of no use here and only slow a loaded machine down.
    void beforeJuce() override { setenv("LP_NUM_THREADS", "0", 1); }
};

namespace juce
{
/** The tests' view of the editor's private members. */
struct EditorTestAccess
{
    using Editor = WMKAudioProcessorEditor;
    static auto& controls(Editor& e) { return e.mControls; }
    static auto& rootLayer(Editor& e) { return e.mRootLayer; }
    static auto& mainLayer(Editor& e) { return e.mMainLayer; }
    static auto& sideLayer(Editor& e) { return e.mSideLayer; }
    static auto& bottomLayer(Editor& e) { return e.mBottomLayer; }
    static auto& advancedLayer(Editor& e) { return e.mAdvancedLayer; }
    static auto& advancedPages(Editor& e) { return e.mAdvancedPages; }
    static auto& mainLayout(Editor& e) { return e.mMainLayout; }
    static auto& advancedLayout(Editor& e) { return e.mAdvancedLayout; }
    static auto& hudStrip(Editor& e) { return e.mHudStrip; }
    static auto& presetView(Editor& e) { return e.mPresetView; }
    static auto& taskButtons(Editor& e) { return e.mTaskButtons; }
    static auto& mainToolbar(Editor& e) { return e.mMainToolbar; }
    static auto& bannerToolbar(Editor& e) { return e.mBannerToolbar; }
    static auto& modalViewer(Editor& e) { return e.mModalViewer; }
    static auto& tooltipWindow(Editor& e) { return e.mTooltipWindow; }
    static auto& focusRingLayer(Editor& e) { return e.mFocusRingLayer; }
    static auto& userPrefs(Editor& e) { return e.mUserPrefs; }
    static auto& hostDarkMode(Editor& e) { return e.mHostDarkMode; }
    static auto& gpuAcceleration(Editor& e) { return e.mGpuAcceleration; }
    static auto& midiMap(Editor& e) { return e.mMidiMap; }
    static auto& hiddenParameters(Editor& e) { return e.mHiddenParameters; }
    static auto& advancedPaneOpen(Editor& e) { return e.mAdvancedPaneOpen; }
    static auto& pageTarget(Editor& e) { return e.mPageTarget; }
    static auto& pageCurrent(Editor& e) { return e.mPageCurrent; }
    static auto& pageSlide(Editor& e) { return e.mPageSlide; }
    static auto& modalState(Editor& e) { return e.mModalState; }
    static auto& modalSettings(Editor& e) { return e.mModalSettings; }
    static auto& modalStack(Editor& e) { return e.mModalStack; }
    static auto& renderState(Editor& e) { return e.mRenderState; }
    static auto& layoutLayersDirty(Editor& e) { return e.mLayoutLayersDirty; }
    static auto& windowScale(Editor& e) { return e.mWindowScale; }
    static auto& hostScale(Editor& e) { return e.mHostScale; }
    static auto& audioDescription(Editor& e) { return e.mAudioDescription; }
    static auto& hasAudioDescription(Editor& e) { return e.mHasAudioDescription; }
    static auto& frameHandOver(Editor& e) { return e.mFrameHandOver; }
    static auto& lastFrameStart(Editor& e) { return e.mLastFrameStart; }
    static auto& openGLContext(Editor& e) { return e.mOpenGLContext; }
    static auto& presetController(Editor& e) { return e.mPresetController; }
    static auto& framesWithoutSketch(Editor& e) { return e.mFramesWithoutSketch; }
    static auto& midiLearnOverlay(Editor& e) { return e.mMidiLearnOverlay; }
    static auto& requestedWidth(Editor& e) { return e.mRequestedWidth; }
    static auto& requestedHeight(Editor& e) { return e.mRequestedHeight; }
    static auto& mainLayoutImage(Editor& e) { return e.mMainLayoutImage; }
    static auto& advancedLayoutImage(Editor& e) { return e.mAdvancedLayoutImage; }
    static auto& slideImage(Editor& e) { return e.mSlideImage; }
    static auto& multisampleTarget(Editor& e) { return e.mMultisampleTarget; }
    static auto& renderContext(Editor& e) { return e.mRenderContext; }
    static auto& midiLearnMode(Editor& e) { return e.mMidiLearnMode; }
    static auto& audioCpuUsage(Editor& e) { return e.mAudioCpuUsage; }
    static auto& renderCpuUsage(Editor& e) { return e.mRenderCpuUsage; }
    static void stopTicks(Editor& e) { e.stopTimer(); }
};
} // namespace juce

namespace editor_test
{
/** The preference store's domain files of the test HOME: gone, so every preference reads its default. */
inline void clearPreferences()
{
    if (char const* config = std::getenv("XDG_CONFIG_HOME"))
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(config) / "Quillfern", ignored);
    }
}

/** Stores preferences for editors made afterwards: `change` sets them (`mDarkMode.set(...)` ...). */
inline void setPreferences(std::function<void(juce::WMKUserPrefs&)> const& change)
{
    juce::WMKUserPrefs prefs(juce::productPreferenceDomains());
    change(prefs);
}

/**
    A processor over the test engine (prepared at 48 kHz, 64-sample blocks)
    and, once openEditor ran, its editor. The test's thread is the message
    thread: runTicks calls the tick directly, runMessageLoop lets the timer
    and the window system run. Preferences start at their defaults.
*/
class EditorTest : public ProcessorTest
{
protected:
    using Access = juce::EditorTestAccess;

    void SetUp() override
    {
        clearPreferences();
        ProcessorTest::SetUp();
        prepare();
    }

    void TearDown() override
    {
        closeEditor();
        clearPreferences();
    }

    /**
        Makes the editor. On screen it is a desktop window like a host's at
        (40, 40) and the call waits (up to ten seconds) for its first frame;
        off screen its OpenGL context never starts.
    */
    juce::WMKAudioProcessorEditor& openEditor(bool onScreen = true)
    {
        editor = std::make_unique<juce::WMKAudioProcessorEditor>(*processor, makePanel);
        if (onScreen)
        {
            editor->setTopLeftPosition(40, 40);
            editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            editor->setVisible(true);
            waitFor([this] { return Access::renderState(*editor).load() != 0; });
        }
        return *editor;
    }

    void closeEditor()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
    }

    /** Runs the tick `count` times, as the timer would. */
    void runTicks(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    /**
        Runs the message loop until `done` holds or `milliseconds` passed; true
        when it holds. The default is long: under the sanitizers, with every
        shard drawing on llvmpipe, a first frame can take many seconds.
    */
    static bool waitFor(std::function<bool()> const& done, int milliseconds = 60000)
    {
        auto const end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::sleep(1);
        }
        return true;
    }

    /**
        Asks for frames until `milliseconds` have passed and `framesDrawn` has
        counted three more (eases settle), then until the tick has asked for no
        frame of its own for 300 ms (every animation ended), for at most 2 s:
        on a slow machine an animation can outlast `milliseconds`.
    */
    void settleFrames(std::function<int()> const& framesDrawn, int milliseconds)
    {
        auto const end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
        auto const start = framesDrawn();
        waitFor([&] {
            Access::openGLContext(*editor).triggerRepaint();
            return juce::Time::getMillisecondCounter() >= end && framesDrawn() >= start + 3;
        });
        auto asked = editor->frameRequests.load();
        auto quietSince = juce::Time::getMillisecondCounter();
        waitFor(
            [&] {
                auto const now = juce::Time::getMillisecondCounter();
                if (auto const latest = editor->frameRequests.load(); latest != asked)
                {
                    asked = latest;
                    quietSince = now;
                }
                return now - quietSince >= 300;
            },
            2000);
        auto const drawn = framesDrawn();
        waitFor([&] {
            Access::openGLContext(*editor).triggerRepaint();
            return framesDrawn() >= drawn + 1;
        });
    }

    /** A press and release of the left button at a point of the window (the editor's coordinates). */
    void click(juce::Point<float> at, int keys = 0)
    {
        auto* const peer = editor->getPeer();
        ASSERT_NE(peer, nullptr);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(keys);
        for (int buttons : {0, static_cast<int>(juce::ModifierKeys::leftButtonModifier), 0})
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(keys | buttons),
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   mouseTime += 400);
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::WMKAudioParameter& parameterNamed(std::string const& name)
    {
        for (uint32_t i = 0; i < 48; ++i)
            if (name == parameterDefinitions[i].name)
                return parameter(i);
        ADD_FAILURE() << "no parameter " << name;
        return parameter(0);
    }

    /** Sets parameter i to a plain value and announces it, as a host would. */
    void setPlainValue(uint32_t i, float plain)
    {
        auto& p = parameter(i);
        p.setValueNotifyingHost(parameterToNormalised(i, plain));
    }

    /** The visual panels the next editor builds; empty: the editor's own (a panel without elements). */
    WMKSketchPublic::PanelFactory makePanel;
    std::unique_ptr<juce::WMKAudioProcessorEditor> editor;
    juce::int64 mouseTime = juce::Time::currentTimeMillis();
};
} // namespace editor_test
