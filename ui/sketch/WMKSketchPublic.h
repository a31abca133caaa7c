#pragma once

#include "engine/handover/MeterMessaging.h"
#include "engine/handover/WMSketchAudioParams.h"
#include "ui/controls/WMKControl.h"
#include "ui/sketch/WMKSketchAbstract.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/**
    The editor's host of the visual panel: a component over the whole editor
    that keeps the user-interface state the panel applies at the start of a
    frame, the host's transport position, the controls the panel drives, and
    the panel itself, which may be absent (before the processor has described
    its audio, or when the description is not valid). Without a panel it has
    nothing to hit and draws nothing, so the layout layer beneath shows.

    Threads: the message thread writes the state pairs and flags with atomic
    stores and the render thread reads them; every call into the panel, and
    the panel pointer, the meter transport, the audio description and the
    element states, are guarded by mMutex (recursive: the panel may call back
    into the host).
*/
class WMKSketchPublic : public juce::Component
{
public:
    struct HostPosition
    {
        double ppqPosition = 0.0;
        double tempoBpm = 120.0;
    };

    /** A value and whether it changed since the render side last took it. */
    template <typename T>
    struct StatePair
    {
        /** Stores the value, then raises the changed flag (release). */
        void set(T newValue) noexcept
        {
            value.store(newValue, std::memory_order_relaxed);
            changed.store(true, std::memory_order_release);
        }

        std::atomic<T> value{};
        std::atomic<bool> changed{ false };
    };

    /** One parameter's displayed value and the value before it; exchanged as one 8-byte atomic. */
    using ParameterPair = WMKSketchAbstract::ParameterPair;

    /** Forwards the keys of the sketch controls it listens to, to the host. */
    class KeyForwarder : public juce::KeyListener
    {
    public:
        explicit KeyForwarder(WMKSketchPublic& host) : mHost(host) {}
        bool keyPressed(juce::KeyPress const& key, juce::Component* origin) override;

    private:
        WMKSketchPublic& mHost;
    };

    /** The number of parameters with a value pair. */
    static constexpr std::size_t kParameterCount = 48;

    /**
        Message thread. gpuAccelerated: the GPUAcceleration preference the
        editor was built with. Wants the keyboard focus; a click takes it
        (until DoubleClickKeyEntry 1 arrives).
    */
    WMKSketchPublic(juce::AudioProcessor& processor, bool gpuAccelerated);
    ~WMKSketchPublic() override;

    // User-interface state, message thread: each stores its value and raises its changed flag.
    void setLanguage(std::int32_t language) noexcept { mLanguage.set(language); }
    void setTheme(std::int32_t theme) noexcept { mTheme.set(theme); }
    void setMetering(bool metering) noexcept { mMetering.set(metering); }
    /** Also sets the click rule: a click takes the keyboard focus only when the mode is not 1. */
    void setDoubleClickKeyEntry(std::int32_t mode);
    void setGranularity(std::int32_t granularity) noexcept { mGranularity.set(granularity); }
    void setAdvancedPaneOpen(bool open) noexcept { mAdvancedPane.set(open); }
    /** The element of the focused parameter; -1 none. */
    void setHighlightedElement(std::int32_t element) noexcept { mHighlightedElement.set(element); }

    /**
        Exchanges a parameter's pair for pair and raises mParametersChanged
        when the old pair differs in either member; returns whether it did.
        An index at or past kParameterCount does nothing and returns false.
    */
    bool exchangeParameterPair(std::size_t index, ParameterPair pair) noexcept;
    /** The pair of a parameter; the empty pair past the last. */
    ParameterPair parameterPair(std::size_t index) const noexcept;

    /** Inserts the control of a parameter, replacing one already there. */
    void setControl(unsigned parameterIndex, std::shared_ptr<juce::WMKControl> control);
    /** The control of a parameter, or null. */
    std::shared_ptr<juce::WMKControl> control(unsigned parameterIndex) const;

    /** Stores an element's flag for a parameter; the render side reads it under mMutex. */
    void setElementParameterState(unsigned elementId, unsigned parameterIndex, bool state);
    /** The stored flag; false when none was stored. */
    bool elementParameterState(unsigned elementId, unsigned parameterIndex) const;

    /** Render thread: stores the meter transport and the audio description (the panel factory comes later). */
    void updateSketch(std::weak_ptr<MeterMessaging> meterMessaging, WMSketchAudioParams audioDescription);
    /** The meter transport last handed in, or null. */
    std::shared_ptr<MeterMessaging> meterMessaging() const;
    /** The audio description last handed in (the empty one at first). */
    WMSketchAudioParams audioDescription() const;

    /**
        Render thread: clears mCheckScale and, with a panel, runs its frame
        with that flag as its scale check; drawingScale is the editor's render
        scale times its window scale.
    */
    void renderFrame(juce::OpenGLContext* context, float drawingScale);
    /** Render thread: with a panel, composites its layers into target. */
    void renderToTarget(juce::WMKRenderContext& context, juce::WMKOpenGLContext::MultisampleTarget& target,
                        int lowestLayer, int highestLayer);
    /** Render thread: with a panel, its composite step. */
    void composite(juce::OpenGLContext* context);
    /** Render thread: with a panel, frees its GL objects. */
    void releaseGLResources();

    /** Message thread: with a panel, hands it the files; otherwise nothing. */
    void filesDropped(juce::StringArray const& files, int x, int y);
    /** Whether the panel takes these files; false without a panel. */
    bool isInterestedInFileDrag(juce::StringArray const& files);

    /** With a panel, hands it the key; false without one. */
    bool keyPressed(juce::KeyPress const& key) override;

    /** With no panel there is nothing to hit: these change nothing. */
    void mouseMove(juce::MouseEvent const& e) override;
    void mouseEnter(juce::MouseEvent const& e) override;
    void mouseExit(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseDrag(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;

    /** Stores the pair when either value differs; the next frame applies it to the panel. */
    void setHostPosition(double ppqPosition, double tempoBpm);

    /** Applies all UI state to the panel, whatever changed (after a rebuild and a processor reset). */
    void initializeSketch();

    /** Puts a freshly built panel in place of the current one (or removes it with null). */
    void adoptPanel(std::unique_ptr<WMKSketchAbstract> panel);

    /** The panel, or null; call into it only while holding mMutex. */
    WMKSketchAbstract* panel() const noexcept { return mSketch.get(); }

    HostPosition hostPosition() const;

    /** The GPUAcceleration value the editor was built with. */
    bool gpuAccelerated() const noexcept { return mGpuAccelerated; }
    /** The processor the panel belongs to. */
    juce::AudioProcessor& processor() const noexcept { return mProcessor; }

    mutable std::recursive_mutex mMutex;

    StatePair<std::int32_t> mLanguage;
    StatePair<std::int32_t> mTheme;
    StatePair<bool> mMetering;
    StatePair<std::int32_t> mDoubleClickKeyEntry;
    StatePair<std::int32_t> mGranularity;
    StatePair<bool> mAdvancedPane;
    StatePair<std::int32_t> mHighlightedElement;
    /** Raised when a parameter's pair changed; the render side clears it. */
    std::atomic<bool> mParametersChanged{ false };
    /** Written on every switch of the editor's MIDI-learn mode. */
    std::atomic<bool> mMidiLearn{ false };
    /** Force-redraw: the next renderFrame passes it as force and clears it. */
    std::atomic<bool> mCheckScale{ false };

    /** The panel's band controls, handed to it when it is built. */
    std::vector<std::shared_ptr<juce::WMKComponent>> mSketchControls;
    /** Given to the sketch controls as their key listener. */
    KeyForwarder mKeyForwarder{ *this };

private:
    juce::AudioProcessor& mProcessor;
    bool const mGpuAccelerated;
    // One 8-byte word, so that the render thread never sees half of an exchange.
    static_assert(std::atomic<ParameterPair>::is_always_lock_free);
    std::array<std::atomic<ParameterPair>, kParameterCount> mParameterPairs{};
    std::map<unsigned, std::shared_ptr<juce::WMKControl>> mControls;
    std::map<std::pair<unsigned, unsigned>, bool> mElementStates;
    std::weak_ptr<MeterMessaging> mMeterMessaging;
    WMSketchAudioParams mAudioDescription;
    std::unique_ptr<WMKSketchAbstract> mSketch;
    HostPosition mHostPosition;
    bool mHostPositionChanged = true;
};
