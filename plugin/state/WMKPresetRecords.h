#pragma once

#include "dsp/core/QVLChecked.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

/** The records of the preset store (message thread; plain values, copied member by member). */
namespace WMKPresetRecords
{

/** Kind of a preset file: the factory file in the bundle or the user's own file. */
enum FileKind : int
{
    factoryFile = 0,
    userFile = 1,
};

/** The number of parameters a preset can hold. */
inline constexpr unsigned kParameterCount = 48;

/** Plain parameter values in index order, as a writer stores them. */
using PresetValues = std::array<float, kParameterCount>;

/** One preset file of the store's list. */
struct PresetFile
{
    int fileKind = factoryFile;
    juce::String path;
};

/** A section of the preset browser: a run of entries from one file. */
struct PresetSection
{
    juce::String name;
    bool opened = false;
    uint32_t firstPreset = 0;
    uint32_t presetCount = 0;
    uint32_t endPreset = 0;
    int fileKind = factoryFile;
};

/** One preset entry; `values` holds the normalised value of each parameter, unset where the file has none. */
struct Preset
{
    uint32_t sectionIndex = 0;
    juce::String name;
    juce::String note;
    juce::String uuid;
    std::vector<QVLChecked<float>> values;
    int fileKind = factoryFile;
};

/** Channel counts of the processor's main buses (0 for a bus that does not exist). */
struct MainBusChannels
{
    int inputs = 0;
    int outputs = 0;
};

} // namespace WMKPresetRecords
