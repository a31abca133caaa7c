#include "ui/editor/WMKAudioProcessorEditor.h"

#include "plugin/processor/WMKAudioProcessor.h"
#include "ui/toolkit/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/WMKRenderContext.h"

namespace juce
{
namespace editor_detail
{
constexpr int kTickMilliseconds = 16;
} // namespace editor_detail

WMKAudioProcessorEditor::WMKAudioProcessorEditor(WMKAudioProcessor& processor)
    : AudioProcessorEditor(processor),
      mHostDarkMode(Desktop::getInstance().isDarkModeActive()),
      mProcessor(processor),
      mLookAndFeel(WMKLookAndFeelWrapper::getShared()),
      mAudioCpuUsage(processor.getAudioCpuUsage()),
      mRenderCpuUsage(processor.getRenderCpuUsage()),
      sketchHost(processor, true),
      mMainLayout(resolveUiLanguage(), currentTheme(), 0),
      mAdvancedLayout(resolveUiLanguage(), currentTheme(), 1),
      mPresetController(processor.getPresetController())
{
    addAndMakeVisible(mRootLayer);
    applyWindowSize(false, 1.0f);
    hostTempo.update(120.0);
    configureOpenGL();
    // Whatever an earlier editor left waiting is stale.
    for (auto& ring : mProcessor.getEditorRings())
        ring.discardAll();
    mOpenGLContext.attachTo(*this);
    timerCallback();
    startTimer(editor_detail::kTickMilliseconds);
}

WMKAudioProcessorEditor::~WMKAudioProcessorEditor()
{
    stopTimer();
    for (auto& ring : mProcessor.getEditorRings())
        ring.setConsumerActive(false);
    mOpenGLContext.detach();
    for (auto& ring : mProcessor.getEditorRings())
        ring.setConsumerActive(false);
    removeAllChildren();
}

int WMKAudioProcessorEditor::currentTheme() const
{
    auto const mode = static_cast<int>(mUserPrefs.mDarkMode.mValue);
    return mode == 0 || mode == 1 ? mode : (mHostDarkMode ? 1 : 0);
}

int WMKAudioProcessorEditor::resolveUiLanguage() const { return resolveUiLanguage(static_cast<int>(mUserPrefs.mLanguage.mValue), "en"); }

int WMKAudioProcessorEditor::resolveUiLanguage(int languagePreference, juce::String const&) { return languagePreference == 12 ? 0 : languagePreference; }

void WMKAudioProcessorEditor::setHostTempo(double tempoBpm) { hostTempo.update(tempoBpm); }

void WMKAudioProcessorEditor::setHostPosition(double ppqPosition, double tempoBpm)
{
    sketchHost.setHostPosition(ppqPosition, tempoBpm);
}

void WMKAudioProcessorEditor::refreshForPlaybackStart()
{
    std::lock_guard lock(sketchHost.mMutex);
    if (auto* panel = sketchHost.panel())
        panel->requestFullRefresh();
}

void WMKAudioProcessorEditor::resetVisuals()
{
    std::lock_guard lock(sketchHost.mMutex);
    if (auto* panel = sketchHost.panel())
    {
        panel->reset();
        sketchHost.initializeSketch();
    }
}

void WMKAudioProcessorEditor::timerCallback()
{
    try
    {
        auto& ring = mProcessor.getEditorRings()[0];
        if (!ring.consumerActive.load())
            ring.setConsumerActive(true);
        ring.drain(this);
    }
    catch (...)
    {
        // A failed tick is skipped; the timer keeps running.
    }
}

void WMKAudioProcessorEditor::configureOpenGL()
{
    mOpenGLContext.setOpenGLVersionRequired(OpenGLContext::openGL3_2);
    mOpenGLContext.setRenderer(this);
    mOpenGLContext.setComponentPaintingEnabled(false);
    mOpenGLContext.setMultisamplingEnabled(true);
    OpenGLPixelFormat format(8, 8, 16, 0);
    format.multisamplingLevel = 4;
    mOpenGLContext.setPixelFormat(format);
}

void WMKAudioProcessorEditor::buildEditorUi() {}
void WMKAudioProcessorEditor::refreshControl(unsigned, float, float) {}
void WMKAudioProcessorEditor::setAdvancedPaneOpen(bool, bool) {}
void WMKAudioProcessorEditor::storeAdvancedPaneState(WMKPluginState&, bool) {}
void WMKAudioProcessorEditor::setParameterFromHud(unsigned, float) {}
float parameterDisplayValue(unsigned, float) noexcept { return 0.0f; }
} // namespace juce
