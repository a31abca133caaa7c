#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{
/** The editor window's widths at 100 % and the widths a plug-in format lets it take. */
namespace editor_window_detail
{
constexpr int kOpenWidth = 826;
constexpr int kClosedWidth = 466;

struct WidthLimits
{
    int minimum;
    int maximum;
};

inline WidthLimits widthLimits(AudioProcessor::WrapperType wrapper)
{
    return wrapper == AudioProcessor::wrapperType_AAX ? WidthLimits{453, 1511} : WidthLimits{100, 2000};
}

/** The width at 100 % with the advanced pane open or closed. */
inline int baseWidth(bool advancedPaneOpen)
{
    return advancedPaneOpen ? kOpenWidth : kClosedWidth;
}
} // namespace editor_window_detail
} // namespace juce
