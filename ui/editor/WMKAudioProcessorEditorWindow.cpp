#include "ui/editor/WMKAudioProcessorEditor.h"

#include "ui/editor/EditorWindowGeometry.h"

#include "dsp/core/QVLGuarded.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "ui/controls/WMKControl.h"
#include "ui/presets/WMKToolbar.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <algorithm>
#include <cmath>

namespace juce
{
namespace editor_window_detail
{
constexpr float kHeight = 410.0f;

/** floor(scale x base) held within the limits; a NaN or negative scale gives the minimum. */
int clampedWidth(float scale, int base, WidthLimits limits)
{
    float const width = std::floor(std::max(scale, 0.0f) * static_cast<float>(base));
    // Compared as floats, so that an infinite scale never reaches the integer conversion.
    if (!(width > static_cast<float>(limits.minimum)))
        return limits.minimum;
    if (width >= static_cast<float>(limits.maximum))
        return limits.maximum;
    return static_cast<int>(width);
}
} // namespace editor_window_detail

bool WMKAudioProcessorEditor::applyWindowSize(bool advancedPaneOpen, float scale)
{
    using namespace editor_window_detail;
    auto const limits = widthLimits(mProcessor.wrapperType);
    int const base = baseWidth(advancedPaneOpen);
    int const width = clampedWidth(scale, base, limits);
    float const windowScale = static_cast<float>(width) / static_cast<float>(base);
    int const height = static_cast<int>(std::floor(kHeight * windowScale));

    // The frame copies mWindowScale into its render context at its next start.
    mWindowScale.store(windowScale);
    mRequestedWidth = width;
    mRequestedHeight = height;
    setBounds(getX(), getY(), width, height);
    if (getWidth() == width && getHeight() == height)
    {
        tellBannerWindowSize(windowScale, base);
        return true;
    }

    // The host kept another size: adopt it.
    int const actualBase = baseWidth(mAdvancedPaneOpen);
    float const actualScale = static_cast<float>(getWidth()) / static_cast<float>(actualBase);
    mWindowScale.store(actualScale);
    mRequestedWidth = getWidth();
    mRequestedHeight = getHeight();
    mRootLayer.setTransform(AffineTransform::scale(actualScale));
    fitMidiLearnOverlay();
    tellBannerWindowSize(actualScale, actualBase);
    return false;
}

void WMKAudioProcessorEditor::tellBannerWindowSize(float windowScale, int base)
{
    if (mBannerToolbar == nullptr)
        return;
    auto const limits = editor_window_detail::widthLimits(mProcessor.wrapperType);
    mBannerToolbar->updateWindowSizeButtons(static_cast<int>(std::lround(windowScale * 100.0f)), limits.minimum,
                                            limits.maximum, base);
}

void WMKAudioProcessorEditor::keepRequestedSize()
{
    // The window is drawn only at the sizes applyWindowSize sets: a host or a
    // window manager that stretches it gets that size back. The size is put
    // back after the caller's own resize has finished, so that the change
    // reaches the host or the window through their usual notifications (a
    // resize nested in theirs is ignored by some wrappers).
    if (mRequestedWidth <= 0 || mSizeRestorePending)
        return;
    if (getWidth() == mRequestedWidth && getHeight() == mRequestedHeight)
        return;
    mSizeRestorePending = true;
    MessageManager::callAsync([editor = SafePointer<WMKAudioProcessorEditor>(this)] {
        if (editor == nullptr)
            return;
        editor->mSizeRestorePending = false;
        // applyWindowSize may have adopted the size the host gave meanwhile.
        QVLGuarded::run([&] { editor->setSize(editor->mRequestedWidth, editor->mRequestedHeight); });
    });
}

void WMKAudioProcessorEditor::setDarkMode(int mode)
{
    mUserPrefs.mDarkMode.set(static_cast<WMKUserPrefs::DarkMode>(mode));
    int const theme = currentTheme();
    sketchHost.setTheme(theme);
    mMainLayout.setTheme(theme);
    mAdvancedLayout.setTheme(theme);
    mLookAndFeel->lookAndFeel.setTheme(theme);
    sendLookAndFeelChange();
    applyDisplaySettingsToControls(theme, mUserPrefs.mHoverMarkers.value() != WMKUserPrefs::HoverMarkers::Disabled);
    mLayoutLayersDirty.store(true);
}
} // namespace juce
