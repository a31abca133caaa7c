/*
 * Names the button ids. The toolbars and the task strip switch on the same numbers as plain
 * literals, so a value changed here must change there too, and in the rows of buttonLayouts.
 */
#pragma once

#include <cstdint>

/** The command of a task button or toolbar button; the buttons' ids. */
enum WMTaskButtonId : std::int32_t
{
    taskAdvancedControls = 0,
    taskShowPluginOptions = 2,
    taskGetCurrentSettings = 3,
    toolbarUndo = 4,
    toolbarRedo = 5,
    toolbarPreviousPreset = 6,
    toolbarPresetName = 7,
    toolbarNextPreset = 8,
    toolbarCompareA = 9,
    toolbarCompareCopy = 10,
    toolbarCompareB = 11,
    bannerPreferences = 12,
    bannerDiagnostics = 13,
    bannerManual = 14,
    bannerLanguage = 15,
    bannerCurrentSettings = 16,
    bannerLargerWindow = 17,
    bannerSmallerWindow = 18,
    bannerMidiLearn = 19,
    taskPrereleaseVersion = 20
};
