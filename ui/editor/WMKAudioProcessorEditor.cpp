/*
 * Builds the plug-in's editor window, brings it in line with the stored preferences and the
 * processor's state, and takes it down again. The constructor prepares the toolkit, builds the
 * controls, pushes the current values and locks into them, and only then attaches the OpenGL
 * context and starts the timer. The destructor stops the timer and the rendering before it removes
 * the children. Theme and language are resolved from a preference plus what the host or desktop
 * reports, and the result goes to the layouts, the look-and-feel and the sketch host. Work on the
 * sketch panel outside construction is done under the sketch host's mutex.
 */
#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"
#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKControl.h"
#include "ui/controls/WMKControlPainter.h"
#include "ui/controls/WMKHUDControl.h"
#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKPresetView.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/render/WMKRenderContext.h"

#include <algorithm>
#include <mutex>

namespace juce
{
namespace editor_detail
{
// About 62 ticks a second (1000 / 16).
constexpr int kTickMilliseconds = 16;
constexpr float kSlideDurationMs = 500.0f;
constexpr float kSlideTargetRatio = 0.001f;

/**
    Hands the toolkit the product's constants before anything of it is built,
    then has the processor keep the parsed drawing description from its first
    editor on.
*/
WMKAudioProcessor& prepareToolkit(WMKAudioProcessor& processor)
{
    installProductToolkitSettings();
    // The pointer loses its type but still shares ownership, so the processor can keep the
    // description alive without knowing what it is.
    processor.keepDrawingDescription([] { return std::static_pointer_cast<void const>(WMDrawingJSON::getShared()); });
    return processor;
}

/** The GPUAcceleration preference this editor is built with; a product without the mode stores "Reduced". */
std::int32_t readGpuAcceleration(WMKUserPrefs& prefs)
{
    if (!kGPUAccelerationDefault && prefs.mGPUAcceleration.value() == WMKUserPrefs::GPUAcceleration::Enabled)
        prefs.mGPUAcceleration.set(WMKUserPrefs::GPUAcceleration::Reduced);
    // Read after the possible write above, so the caller gets the corrected mode.
    return static_cast<std::int32_t>(prefs.mGPUAcceleration.value());
}

/** makePanel, or one that builds a panel without elements (the plug-in entry hands in the product's). */
WMKSketchPublic::PanelFactory panelFactoryOrEmpty(WMKSketchPublic::PanelFactory makePanel)
{
    if (makePanel)
        return makePanel;
    // The fallback ignores its audio and meter arguments; with it the sketch host is handed a
    // callable factory in either case.
    return [](QVLSketch::VisualParams const& visual, WMSketchAudioParams const&, MeterMessaging*) {
        return std::make_unique<WMKSketchAbstract>(visual);
    };
}

/** The lock flag a control shows (only lockable controls take one). */
bool shownLock(WMKControl& control)
{
    // Reads what the painter was given, not what was asked for, so applyStoredLocks can tell
    // whether a lock was taken.
    return control.getPainter()->mDataMover.staged().locked;
}
} // namespace editor_detail

// currentTheme and resolveUiLanguage already run in the initialiser list, so mHostDarkMode,
// mUserPrefs and mProcessor must be declared in the class before mMainLayout and mAdvancedLayout.
// prepareToolkit is called inside the base class argument because that is evaluated before any
// member is built.
WMKAudioProcessorEditor::WMKAudioProcessorEditor(WMKAudioProcessor& processor,
                                                 WMKSketchPublic::PanelFactory makePanel)
    : AudioProcessorEditor(editor_detail::prepareToolkit(processor)),
      mHostDarkMode(Desktop::getInstance().isDarkModeActive()),
      mProcessor(processor),
      mUserPrefs(productPreferenceDomains()),
      mGpuAcceleration(editor_detail::readGpuAcceleration(mUserPrefs)),
      mLookAndFeel(WMKLookAndFeelWrapper::getShared()),
      mAudioCpuUsage(processor.getAudioCpuUsage()),
      mRenderCpuUsage(processor.getRenderCpuUsage()),
      sketchHost(processor, mGpuAcceleration == 1, editor_detail::panelFactoryOrEmpty(std::move(makePanel))),
      mMainLayout(resolveUiLanguage(), currentTheme(), 0),
      mAdvancedLayout(resolveUiLanguage(), currentTheme(), 1),
      mPresetController(processor.getPresetController()),
      mFocusRingLayer(std::make_shared<WMKFocusRingParent>())
{
    // The layers let clicks through themselves, but their children still receive them.
    for (auto* layer : {&mAdvancedLayer, &mRootLayer, &mMainLayer, &mSideLayer, &mBottomLayer})
        layer->setInterceptsMouseClicks(false, true);
    mRootLayer.scaffold->dirty = true;
    mLookAndFeel->lookAndFeel.setTheme(currentTheme());
    mLookAndFeel->lookAndFeel.mScalePercent = static_cast<int>(mUserPrefs.mUIScale.value());
    mTooltipWindow.setOpaque(false);
    Desktop::getInstance().addFocusChangeListener(this);
    Desktop::getInstance().addDarkModeSettingListener(this);
    buildModalViewer();
    mProcessor.midiMapChanged.connect(this, &WMKAudioProcessorEditor::refreshMidiMapCopy);

    // mHudStrip and the entries of mControls are dereferenced further down, so they must exist
    // once this step is done.
    buildEditorUi();
    handSketchHostUiState();
    setAdvancedPaneOpen(initialPaneOpen(), true);
    connectUndoState();
    showCurrentValues();
    mHudStrip->parameterChosen.connect(this, &WMKAudioProcessorEditor::setParameterFromHud);

    // Value 1 of the preference keeps the editor from taking the keyboard focus, by request or by
    // click.
    bool const clickFocus = static_cast<int>(mUserPrefs.mDoubleClickKeyEntry.value()) != 1;
    setWantsKeyboardFocus(clickFocus);
    setMouseClickGrabsKeyboardFocus(clickFocus);
    applyStoredLocks();
    mMidiMap = mProcessor.getPluginState().getMidiMap();

    // Later page changes slide; the page shown now is placed without animation.
    mPageSlide.targetRatio = editor_detail::kSlideTargetRatio;
    mPageSlide.setDuration(editor_detail::kSlideDurationMs);
    mPageSlide.skipNextStart = true;
    for (auto& page : mAdvancedPages)
    {
        page->setTransform({});
        // A page is visible only if it overlaps the visible span. With a width of 400, a page at x
        // = 0 shows, while those at -400 and 400 just miss it and are hidden.
        page->setVisible(page->getX() < page->getWidth() && page->getX() + page->getWidth() > 0);
    }
    // A starting tempo, in use until setHostTempo delivers another.
    hostTempo.update(120.0);

    // Has to come before attachTo, because the context takes up these settings when it attaches.
    configureOpenGL();
    // Whatever the processor queued for an earlier editor is stale.
    for (auto& ring : mProcessor.getEditorRings())
        ring.discardAll();
    mOpenGLContext.attachTo(*this);
    // Does the first tick's work at once instead of 16 ms later.
    timerCallback();
    startTimer(editor_detail::kTickMilliseconds);
}

// The order matters: the timer stops first so that no tick meets a half-dismantled editor, and the
// children are removed only after detach has ended the rendering.
WMKAudioProcessorEditor::~WMKAudioProcessorEditor()
{
    stopTimer();
    for (auto& ring : mProcessor.getEditorRings())
        ring.setConsumerActive(false);
    // The desktop keeps plain pointers to its listeners, so both registrations from the
    // constructor must be undone here.
    Desktop::getInstance().removeFocusChangeListener(this);
    Desktop::getInstance().removeDarkModeSettingListener(this);
    mOpenGLContext.detach();
    // A frame that ran after the flags were cleared has set its ring's flag again.
    for (auto& ring : mProcessor.getEditorRings())
        ring.setConsumerActive(false);
    PopupMenu::dismissAllActiveMenus();
    removeAllChildren();
    endMidiLearnOnClose();
    // The render thread has stopped, and no tick will come to release what its
    // last frames handed back: those lists hold this editor's scaffolds (and
    // through them its painters and the shared look-and-feel).
    WMKSkiaComponent::releaseHandedBack();
}

// Modes 0 and 1 are themes in themselves; any other mode follows the desktop, so mode 2 on a dark
// desktop gives 1.
int WMKAudioProcessorEditor::currentTheme() const
{
    auto const mode = static_cast<int>(mUserPrefs.mDarkMode.value());
    return mode == 0 || mode == 1 ? mode : (mHostDarkMode ? 1 : 0);
}

int WMKAudioProcessorEditor::resolveUiLanguage() const
{
    return resolveUiLanguage(static_cast<int>(mUserPrefs.mLanguage.value()), mProcessor.getHostLanguage());
}

// Preference 12 means "take the host's language"; other values are used directly. "pt-BR" gives 3,
// "zh-TW" 9, "zh-CN" 8, and an unknown or empty tag 0. Either way the result must be in
// menuLanguages, or it falls back to 0.
int WMKAudioProcessorEditor::resolveUiLanguage(int languagePreference, juce::String const& hostLanguage)
{
    int language = languagePreference;
    if (language == 12)
    {
        static constexpr std::pair<char const*, int> prefixes[] = {{"en", 0}, {"ko", 1}, {"ja", 2}, {"pt", 3}, {"fr", 4},
                                                                   {"it", 5}, {"es", 6}, {"ar", 7}, {"he", 11}};
        language = 0;
        auto const prefix = std::find_if(std::begin(prefixes), std::end(prefixes), [&](auto const& p) {
            return hostLanguage.length() >= 2 && hostLanguage.startsWith(p.first);
        });
        // The specific Chinese tags are tested before the plain "zh" prefix, which would match
        // them too and give 8 instead of 9.
        if (prefix != std::end(prefixes))
            language = prefix->second;
        else if (hostLanguage == "zh-CHT" || hostLanguage == "zh-TW" || hostLanguage == "zh-HK"
                 || hostLanguage == "zh-MO" || hostLanguage.startsWith("zh-Hant"))
            language = 9;
        else if (hostLanguage.startsWith("zh"))
            language = 8;
    }
    bool const offered = std::find(menuLanguages.begin(), menuLanguages.end(), language) != menuLanguages.end();
    return offered ? language : 0;
}

void WMKAudioProcessorEditor::buildModalViewer()
{
    mModalViewer = std::make_unique<WMKModalViewer>();
    mModalViewer->closeButton->mTooltipsEnabled = static_cast<int>(mUserPrefs.mTooltips.value()) != 0;
}

// Passes on the resolved language and theme, not the raw preferences, so the sketch host need not
// know the "follow the host" values.
void WMKAudioProcessorEditor::handSketchHostUiState()
{
    sketchHost.setLanguage(resolveUiLanguage());
    sketchHost.setTheme(currentTheme());
    sketchHost.setMetering(static_cast<int>(mUserPrefs.mMetering.value()) != 0);
    sketchHost.setDoubleClickKeyEntry(static_cast<std::int32_t>(mUserPrefs.mDoubleClickKeyEntry.value()));
    sketchHost.setGranularity(static_cast<std::int32_t>(mUserPrefs.mGranularity.value()));
    sketchHost.setHighlightedElement(-1);
}

// The first source that decides wins. AdvancedPaneOpen counts whenever it is present, even as
// false. AdvancedPaneIsOpen counts only when true; if it is false or absent, the preference
// decides.
bool WMKAudioProcessorEditor::initialPaneOpen()
{
    auto const& state = mProcessor.getPluginState().getStateElement();
    if (state.hasAttribute("AdvancedPaneOpen"))
        return state.getBoolAttribute("AdvancedPaneOpen");
    if (state.getBoolAttribute("AdvancedPaneIsOpen"))
        return true;
    return static_cast<int>(mUserPrefs.mAlwaysOpenAdvPane.value()) != 0;
}

void WMKAudioProcessorEditor::connectUndoState()
{
    auto& undo = mProcessor.getUndoManager();
    undo.mUndoRedoStateChanged.connect(mMainToolbar.get(), &WMKMainToolbar::setUndoRedoEnabled);
    // Connecting alone would leave the toolbar waiting for the next change, so the present state
    // is sent right away.
    undo.emitUndoRedoState();
}

// Brings each defined parameter's control to the processor's normalised value. A definition whose
// index the processor has no parameter for throws rather than being skipped, which during
// construction means that no editor is made.
void WMKAudioProcessorEditor::showCurrentValues()
{
    auto const parameters = mProcessor.getHostParameters();
    for (std::size_t i = 0; i < parameterDefinitions.size(); ++i)
    {
        auto const index = static_cast<std::size_t>(parameterDefinitions[i].index);
        if (index >= parameters.size())
            throw std::out_of_range("array::at");
        float const value = parameters[index]->getNormalisedValue();
        refreshControl(static_cast<unsigned>(index), value, value);
        // The page parameter also sets the slide's target: its normalised value is turned into a
        // display value and cut to a whole number, so 2.0 gives target 2.
        if (index == kAdvancedPageIndex)
        {
            mPageTarget = static_cast<std::uint32_t>(parameterDisplayValue(static_cast<unsigned>(index), value));
            mPageSlide.start();
        }
    }
}

// Offers each stored lock to its control, then reads back what the control shows. If a stored lock
// was not taken, the two sets differ and the state is rewritten to match the controls; if they
// agree, the state is left untouched. There must be a control for every lock entry, since at()
// throws otherwise.
void WMKAudioProcessorEditor::applyStoredLocks()
{
    auto& state = mProcessor.getPluginState();
    auto const stored = readParameterLockStates(state);
    WMKPluginState::LockStates shown{};
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        auto& control = *mControls.at(i);
        control.setLocked(stored[i]);
        shown[i] = editor_detail::shownLock(control);
    }
    if (shown != stored)
        state.setParameterLockStates(shown);
}

void WMKAudioProcessorEditor::configureOpenGL()
{
    mOpenGLContext.setOpenGLVersionRequired(OpenGLContext::openGL3_2);
    mOpenGLContext.setRenderer(this);
    // JUCE does not paint components into this context; drawing is left to the renderer set above.
    mOpenGLContext.setComponentPaintingEnabled(false);
    mOpenGLContext.setMultisamplingEnabled(true);
    // Eight bits per colour channel and for alpha, a 16-bit depth buffer and no stencil buffer.
    OpenGLPixelFormat format(8, 8, 16, 0);
    format.multisamplingLevel = 4;
    mOpenGLContext.setPixelFormat(format);
}

void WMKAudioProcessorEditor::setHostTempo(double tempoBpm) { hostTempo.update(tempoBpm); }

void WMKAudioProcessorEditor::setHostPosition(double ppqPosition, double tempoBpm)
{
    // The tempo given here goes to the sketch host only; hostTempo is updated through
    // setHostTempo.
    sketchHost.setHostPosition(ppqPosition, tempoBpm);
}

void WMKAudioProcessorEditor::refreshForPlaybackStart()
{
    // The panel is fetched and used under the one lock, and it may be null. The touch is noted
    // even then.
    std::lock_guard lock(sketchHost.mMutex);
    if (auto* panel = sketchHost.panel())
        panel->requestFullRefresh();
    sketchHost.notePanelTouched();
}

void WMKAudioProcessorEditor::resetVisuals()
{
    // The lock spans both steps, so other holders of the mutex cannot find the panel reset but not
    // yet initialised again.
    std::lock_guard lock(sketchHost.mMutex);
    if (auto* panel = sketchHost.panel())
    {
        panel->reset();
        sketchHost.initializeSketch();
    }
}
} // namespace juce
