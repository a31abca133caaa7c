#pragma once

#include "dsp/core/QVLChecked.h"

namespace juce
{
class WMKComponent;

/** What a menu of the editor is about; travels by value with the menu's callback. */
struct PopupInfo
{
    /** The component the menu was opened from, when it is one of ours; reset when the menu closes. */
    WMKComponent* clickedComponent = nullptr;
    /** The parameter the menu's parameter part is about. */
    QVLChecked<int> parameterIndex;
    /** The display element the menu is about (the pointer was over a sketch control). */
    QVLChecked<int> sectionId;
};
} // namespace juce
