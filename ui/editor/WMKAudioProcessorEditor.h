#pragma once

#include "dsp/core/QVLChangeTracked.h"
#include "engine/handover/AudioParamsForUI.h"
#include "engine/handover/QVLDataMover.h"
#include "engine/handover/WMKSignals.h"
#include "engine/handover/WMSketchAudioParams.h"
#include "plugin/MidiMapTypes.h"
#include "plugin/WMKPluginState.h"
#include "plugin/processor/WMKEditorPort.h"
#include "ui/editor/PopupInfo.h"
#include "ui/editor/WMKPopupMenuHandler.h"
#include "ui/presets/WMTaskButtonId.h"
#include "ui/presets/WindowScaleChoices.h"
#include "ui/sketch/WMKSketchPublic.h"
#include "ui/toolkit/core/WMKAnimatedFloat.h"
#include "ui/toolkit/core/WMKFocusRing.h"
#include "ui/toolkit/widgets/WMKLayoutComponent.h"
#include "ui/toolkit/core/WMKMetaComponent.h"
#include "ui/toolkit/widgets/WMKModalViewer.h"
#include "ui/toolkit/render/WMKOpenGLContext.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"
#include "ui/toolkit/widgets/WMKTooltipWindow.h"
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct CPUUsage;
struct WMKDisplayDefinition;
struct WMKParameterDefinition;
class WMKPresetController;

namespace juce
{
class WMKAudioProcessor;
class WMKBannerToolbar;
class WMKControl;
class WMKHUDControl;
class WMKLookAndFeelWrapper;
class WMKMainToolbar;
class WMKPresetView;
class WMKRenderContext;
class WMKTaskButtons;

/** A parameter's normalised value in display units, snapped on its finest grid; 0 above index 47. */
float parameterDisplayValue(unsigned index, float normalised) noexcept;

/** The GPUAcceleration preference's default for this product. */
inline constexpr bool kGPUAccelerationDefault = true;

/**
    The plug-in's editor window. Constructed by the processor's editor factory
    on the message thread, deleted by the host when the window closes.

    Threads: construction, destruction, the 16 ms tick and every slot run on
    the message thread; renderOpenGL, newOpenGLContextCreated and
    openGLContextClosing on the OpenGL context's render thread, from the
    attachment (the constructor's end) to the detachment (the destructor's
    start). What crosses between them is atomic or goes through
    mFrameHandOver.

    It is the consumer of the processor's two rings to the editor, and the
    WMKEditorPort their items call: the tick drains the first, the render
    callback the second. Each ring is posted to only while its consumer is
    active, and no longer once the editor has gone.
*/
class WMKAudioProcessorEditor : public AudioProcessorEditor,
                                public WMKPopupMenuHandler,
                                public WMKSignals::Trackable,
                                public FileDragAndDropTarget,
                                private Timer,
                                private OpenGLRenderer,
                                private FocusChangeListener,
                                private DarkModeSettingListener,
                                private WMKEditorPort
{
public:
    /** The overlay states: 0 nothing, 1 the preset browser, 2 a preset dialog. */
    enum WMKModalState : std::int32_t
    {
        modalNone = 0,
        modalPresetBrowser = 1,
        modalPresetDialog = 2
    };

    /** Tab order over the 48 controls in the product's focus order. */
    class WMKKeyboardFocusTraverser;
    /** The glowing frame shown while MIDI learn is on (built by the MIDI-learn commands). */
    class MidiLearnOverlay;

    /** One tick's hand-over to the render thread. */
    struct FrameData
    {
        float slideOffset = 0.0f;
        std::vector<WMKSkiaComponent::RenderNode> nodes;
        std::shared_ptr<WMKFocusRing::Data const> focusTarget;
    };

    /** Test seam: the GL_VERSION text the version gate reads; null reads the context's own. */
    using GlVersionSource = juce::String (*)();
    /** Test seam: called on the render thread at the end of every frame that reached the components. */
    using FrameEndHook = void (*)(WMKAudioProcessorEditor& editor);

    /**
        makePanel builds the visual panel whenever the processor describes its
        audio; without one the editor shows an empty panel (no elements).
    */
    explicit WMKAudioProcessorEditor(WMKAudioProcessor& processor, WMKSketchPublic::PanelFactory makePanel = {});
    ~WMKAudioProcessorEditor() override;

    // Component and AudioProcessorEditor (message thread)
    void mouseDown(MouseEvent const& event) override;
    bool hitTest(int x, int y) override;
    std::unique_ptr<ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint(Graphics& g) override;
    void resized() override;
    int getControlParameterIndex(Component& component) override;
    void setScaleFactor(float factor) override;

    /** The 16 ms UI tick. */
    void timerCallback() override;

    // OpenGLRenderer (render thread)
    void newOpenGLContextCreated() override;
    void openGLContextClosing() override;
    void renderOpenGL() override;

    // FileDragAndDropTarget
    bool isInterestedInFileDrag(StringArray const& files) override;
    void filesDropped(StringArray const& files, int x, int y) override;

    // FocusChangeListener
    void globalFocusChanged(Component* focusedComponent) override;
    // DarkModeSettingListener
    void darkModeSettingChanged() override;

    /** The interface language every language-dependent part uses (an index of WMKLanguage). */
    int resolveUiLanguage() const;
    /**
        The language for a Language preference and the host's language text:
        the preference itself unless it is 12 ("none"), then the host's
        language; anything the editor does not offer gives 0.
    */
    static int resolveUiLanguage(int languagePreference, juce::String const& hostLanguage);

    // Builder, tick and advanced pane
    void buildEditorUi();
    /** Moves one changed parameter (normalised value and the one before) into the editor. */
    void refreshControl(unsigned index, float value, float previousValue);
    void setAdvancedPaneOpen(bool open, bool force);
    static void storeAdvancedPaneState(WMKPluginState& state, bool open);
    /** Slot of the heads-up strip: sets and announces the parameter, without a gesture. */
    void setParameterFromHud(unsigned index, float value);

    // OpenGL frame (render thread)
    void releaseGlResources();
    void renderLayoutIntoImage(WMKLayoutComponent& layout, Image& image, float scale);

    // Modal states
    void applyModalState(WMKModalState state, bool pushPrevious, WMKModalViewer::ModalSettings const& settings);
    void setModalState(WMKModalState state, WMKModalViewer::ModalSettings settings);
    void closeModal();
    void closeModals(unsigned int count);
    void showModalContent(std::shared_ptr<Component> form, WMKModalViewer::ModalSettings settings);

    // Window size and theme
    /** Sizes the window for the pane state and scale; true when the editor took exactly that size. */
    bool applyWindowSize(bool advancedPaneOpen, float scale);
    /** Stores the DarkMode preference (0 off, 1 on, 2 follow the system) and re-themes the editor. */
    void setDarkMode(int mode);

    // Menus: the context menu, the banner's menus and their one result handler
    /** Builds the context menu for a point of mRootLayer (source: where the point was taken, or null) and shows it. */
    void showControlContextMenu(Point<int> position, Component* source);
    /** The context menu for a point of mRootLayer, and in `info` what it is about. */
    PopupMenu buildControlContextMenu(Point<int> position, Component* source, PopupInfo& info);
    /** Shows a ready-made menu at a point of mRootLayer; it closes into handleMenuResult. */
    void showMenuAt(Point<int> position, PopupMenu& menu);
    /** Runs when any menu of the editor closes, chosen or not; editor null once the window is gone. */
    static void handleMenuResult(int id, WMKAudioProcessorEditor* editor, PopupInfo info);
    /** The display element with that id; an absent id throws std::out_of_range("map::at:  key not found"). */
    static WMKDisplayDefinition const& sectionRecord(int id);
    /** Test seam: called in place of showing a menu, with its position in mRootLayer, the menu and its record. */
    using MenuShowHook = void (*)(Point<int> position, PopupMenu const& menu, PopupInfo const& info);
    static inline std::atomic<MenuShowHook> menuShowHook{nullptr};

    // Preferences and language
    PopupMenu buildLanguageMenu();
    PopupMenu buildPreferencesMenu();
    void setLanguage(int language);
    void setGranularity(int granularity);
    void setKeyboardFocusMode(int mode);
    void toggleMetering();
    void toggleScrolling();
    void toggleTooltips();
    void toggleHoverMarkers();
    /** Resizes the window to a percentage; stores it when the editor took that size. */
    void setUiScalePercent(float percent);
    void toggleParameterLock(unsigned parameterIndex);
    /** Selects the default preset and clears every lock. */
    void resetAllToDefaults();
    /** The preset link of the processor's current settings. */
    static String currentSettingsUrl(WMKAudioProcessor& processor);

    // MIDI learn
    PopupMenu buildMidiLearnMenu();
    void toggleMidiLearn();
    /** Removes these bindings from the plug-in state, this editor's copy and the audio side. */
    void midiClearMap(std::vector<MidiMapKey> keys);
    /** Slot of the processor's MIDI-map signal: copies the plug-in state's map. */
    void refreshMidiMapCopy();

    // Diagnostics
    std::map<std::string, String> collectDiagnostics(bool forMenu);
    /** A channel layout's description for the report ("Stereo", "Quad", "5.1"). */
    static String channelLayoutText(int layoutIndex);
    void copyDiagnosticsToClipboard();
    /** The Diagnostics menu: the live short report; a click copies the full one. */
    PopupMenu buildDiagnosticsMenu();

    // Preset links
    /** The link of the 48 plain values: the product page, "/", the version and the non-default values. */
    static juce::String presetToUrlQuery(float const values[48]);
    /** Each parameter's current plain value snapped on its step grid, in index order. */
    std::array<float, 48> gatherCurrentValues() const;
    /** Applies a pasted link as one undoable change: named values set, every other parameter at its default. */
    void presetFromUrl(String const& text);

    // Toolbar and task-button commands
    void handleToolbarCommand(WMTaskButtonId id, int value);
    void handleToolbarAltClick(WMTaskButtonId id);
    void handleToolbarCommandClick(WMTaskButtonId id);
    void handleTaskButton(WMTaskButtonId id, int value);
    void handleControlABAction(std::int32_t action);
    /** Reloads the preset of the recorded identifier; nothing when no preset has it. */
    void resetToCurrentPreset();

    // Test seams
    static inline std::atomic<GlVersionSource> glVersionSource{nullptr};
    static inline std::atomic<FrameEndHook> frameEndHook{nullptr};
    /** Layout-image rebuilds so far (render thread writes). */
    std::atomic<int> layoutImageRebuilds{0};
    /** Frames the tick has asked the context for so far (message thread writes). */
    std::atomic<int> frameRequests{0};

private:
    // WMKEditorPort
    void setHostTempo(double tempoBpm) override;
    void setHostPosition(double ppqPosition, double tempoBpm) override;
    void refreshForPlaybackStart() override;
    void resetVisuals() override;

    /** The theme during construction and after: the DarkMode preference, or the system's under "Auto". */
    int currentTheme() const;

    /** A consumer's handshake and drain of the processor's ring to it: 0 the tick's, 1 the frame's. */
    void drainEditorRing(std::size_t consumer);

    // Tick steps
    void takeAudioDescription();
    void applyAudioDescription();
    void takeParameterChanges();
    void passHostTempo();
    void advancePageSlide();
    void updateLayerAnimations();
    void updateFocusRingTarget();
    void publishFrame();
    /**
        Whether a frame now would differ from the one on screen: the newest
        record or a layout rebuild still waits, a scaffold is dirty, the last
        frame left something in motion, work waits for the render thread or
        (without a modal view) for the visual panel, or a meter got new data.
    */
    bool frameWanted();
    /** The advanced pages' offset for the current slide position. */
    float slideOffset() const noexcept;
    /** Controls whose inactivity follows related parameters learn which of those are active. */
    void refreshRelatedActivity();

    // Construction steps
    void buildModalViewer();
    void handSketchHostUiState();
    bool initialPaneOpen();
    void connectUndoState();
    void showCurrentValues();
    void applyStoredLocks();
    void configureOpenGL();

    // Builder steps
    /** A control waiting for its container, with the record that names the container. */
    struct PendingPlacement
    {
        std::shared_ptr<WMKComponent> control;
        WMKParameterDefinition const* definition = nullptr;
    };
    void buildAdvancedPages();
    void createControls();
    void placeControls(std::map<unsigned, PendingPlacement> const& byFocusOrder);
    void applyControlPreferences();
    void addRootChildren();
    void selectRecordedPreset();

    /** "Adv Page": which advanced page shows. */
    static constexpr unsigned kAdvancedPageIndex = 42;

    // Members, constructed in this order and destroyed in reverse.
    MidiMap mMidiMap;
    bool mHostDarkMode = false;
    WMKAudioProcessor& mProcessor;
    WMKUserPrefs mUserPrefs;
    std::int32_t mGpuAcceleration = 1;
    std::shared_ptr<WMKLookAndFeelWrapper> mLookAndFeel;

public:
    /** The host's tempo in BPM, set by the processor's host-tempo item; the tick clears its flags. */
    QVLChangeTracked<double> hostTempo{0.0, 0.0, true, true, false, false};

private:
    std::shared_ptr<CPUUsage> mAudioCpuUsage;
    std::shared_ptr<CPUUsage> mRenderCpuUsage;
    WMKOpenGLContext mOpenGLContext;
    Image mMainLayoutImage;
    Image mAdvancedLayoutImage;
    Image mSlideImage;
    WMKOpenGLContext::MultisampleTarget mMultisampleTarget;

public:
    /** The visual panel's host and the UI state it applies. */
    WMKSketchPublic sketchHost;

private:
    bool mRenderHasAudioDescription = false;
    /** The processor's last published description and transport, as the frame took it; render thread. */
    AudioParamsForUI mRenderAudioDescription;
    std::vector<std::shared_ptr<WMKMetaComponent>> mAdvancedPages;
    WMKMetaComponent mAdvancedLayer;
    WMKMetaComponent mRootLayer;
    WMKMetaComponent mMainLayer;
    WMKMetaComponent mSideLayer;
    WMKMetaComponent mBottomLayer;
    WMKLayoutComponent mMainLayout;
    WMKLayoutComponent mAdvancedLayout;
    std::shared_ptr<WMKHUDControl> mHudStrip;
    std::shared_ptr<WMKPresetView> mPresetView;
    std::shared_ptr<WMKTaskButtons> mTaskButtons;
    std::shared_ptr<WMKMainToolbar> mMainToolbar;
    std::shared_ptr<WMKBannerToolbar> mBannerToolbar;
    std::unique_ptr<WMKModalViewer> mModalViewer;
    WMKTooltipWindow mTooltipWindow;
    std::vector<std::shared_ptr<WMKControl>> mControls;
    /** Whether each control's parameter was usable when last applied: 1, 0, or -1 before the first time. */
    std::vector<std::int8_t> mControlUsable;
    std::set<unsigned> mHiddenParameters;
    std::pair<int, int> mLastViewport{0, 0};
    std::shared_ptr<WMKPresetController> mPresetController;
    bool mAdvancedPaneOpen = false;
    std::uint32_t mPageTarget = 0;
    float mPageCurrent = 0.0f;
    WMKAnimatedFloat mPageSlide;

    // Modal state machine
    std::atomic<std::int32_t> mModalState{modalNone};
    WMKModalViewer::ModalSettings mModalSettings;
    std::deque<std::pair<WMKModalState, WMKModalViewer::ModalSettings>> mModalStack;

    // Render state
    std::atomic<std::int32_t> mRenderState{0};
    std::atomic<bool> mLayoutLayersDirty{false};
    float mLastRenderScale = 0.0f;
    std::atomic<float> mWindowScale{0.0f};
    std::atomic<float> mHostScale{1.0f};
    int mRequestedWidth = 0;
    int mRequestedHeight = 0;
    int mFramesWithoutSketch = 0;

    WMSketchAudioParams mAudioDescription{};
    bool mHasAudioDescription = false;
    std::unique_ptr<WMKRenderContext> mRenderContext;
    std::shared_ptr<WMKFocusRingParent> mFocusRingLayer;
    /** The focus target last handed over; message thread. */
    std::shared_ptr<WMKFocusRing::Data const> mLastFocusTarget;
    QVLDataMover<FrameData> mFrameHandOver;
    /** The tick's node collection, kept for its storage. */
    std::vector<WMKSkiaComponent::RenderNode> mCollectedNodes;
    std::atomic<std::int64_t> mLastFrameStart{0};
    /** The last frame left a scaffold between a move and its repaint at the new phase; render thread writes. */
    std::atomic<bool> mFrameFollowUp{false};
    /** The processor's meter transport, as the tick last took it; message thread. */
    std::weak_ptr<MeterMessaging> mTickMeterMessaging;
    bool mMidiLearnMode = false;
    std::shared_ptr<MidiLearnOverlay> mMidiLearnOverlay;
    /** Gives the MIDI-learn overlay, while there is one, mRootLayer's size. */
    void fitMidiLearnOverlay();
    /** At the editor's end: the processor stops learning and has no learn target. */
    void endMidiLearnOnClose();

    // OpenGL frame steps (render thread, WMKAudioProcessorEditorFrame.cpp)
    void takeRenderAudioDescription();
    void watchSketch();
    void dispatchMeters();
    bool passesVersionGate();
    bool drawFrame();
    bool updateLayoutImages(int viewportWidth, int viewportHeight, float renderScale, float windowScale);
    void compositeAdvancedLayer(bool sketchOn, int viewportWidth, int viewportHeight);
    void showFocusRing(std::shared_ptr<WMKFocusRing::Data const> const& frameTarget);
    void drawComponents(std::vector<WMKSkiaComponent::RenderNode> const& nodes);
    /** The hand-over record the frame under way draws; render thread. */
    FrameData const* mDrawnFrame = nullptr;
    friend struct EditorFrameTestAccess;

    // Mouse routing, modal states and window size: their steps and test seam.
public:
    /** Test seam: the system's dark-mode state that darkModeSettingChanged reads; null reads the desktop's. */
    using DarkModeSource = bool (*)();
    static inline std::atomic<DarkModeSource> systemDarkModeSource{nullptr};

private:
    /** mouseDown's copy of a linked control's value: true when the click was such a copy. */
    bool copyToLinkedControls(MouseEvent const& e);
    /** Modal state 2: makes the dialog and shows it; false (nothing changed) when there is no dialog of that kind. */
    bool openPresetDialog(WMKModalViewer::ModalSettings const& settings);
    /** Sets every control's covered-by-modal flag to what `covered` says for it. */
    void coverControls(std::function<bool(WMKControl const&)> const& covered);
    /** Tells the banner toolbar the window's size in percent of the base width. */
    void tellBannerWindowSize(float windowScale, int baseWidth);
    /** From resized: a size the editor did not ask for is put back to the requested one, once the caller returned. */
    void keepRequestedSize();
    bool mSizeRestorePending = false;

    /** Connects the toolbars', task buttons' and controls' command signals to the handlers. */
    void connectCommands();

    // Preferences, language and window size: their steps and test seam.
public:
    /** Test seam: the SystemStats::OperatingSystemType the menus read; null reads the system's. */
    using OperatingSystemSource = int (*)();
    static inline std::atomic<OperatingSystemSource> operatingSystemSource{nullptr};

private:
    /** Gives every control the language in use, the theme and the hover-marker setting. */
    void applyDisplaySettingsToControls(int theme, bool hoverMarkers);

    // Menu and command steps (WMKAudioProcessorEditorMenu.cpp, ...Commands.cpp)
    /** What the context menu is about: nothing, a parameter, or a parameter of a display element. */
    struct MenuTarget
    {
        QVLChecked<int> parameterIndex;
        QVLChecked<int> sectionId;
        String header;
        /** The pointer is on a sketch control's handle. */
        bool onHandle = false;
    };
    MenuTarget findMenuTarget(Point<int> position, Component* source);
    void addParameterMenuPart(PopupMenu& menu, MenuTarget const& target);
    void addGeneralMenuPart(PopupMenu& menu);
    /** Dismisses open menus, sets the menu flag and shows menu at a point of mRootLayer. */
    void showEditorMenu(Point<int> position, PopupMenu& menu, PopupInfo info, bool contextMenu);
    void performMenuAction(int action, int value, PopupInfo const& info);
    void resetToDefaults(PopupInfo const& info);
    void openManualAt(PopupInfo const& info);
    /** Selects the next or the previous preset, wrapping around at either end. */
    void stepPreset(bool next);
    void switchCompare(bool copyToBoth);
    /** The next larger or smaller offered window size. */
    void stepWindowSize(bool larger);
    /** Applies a scale and, when the editor took it, stores `percent` as the window size. */
    void applyWindowScale(float scale, int percent);

    friend class WMKKeyboardFocusTraverser;
    friend struct EditorTestAccess;
};
} // namespace juce
