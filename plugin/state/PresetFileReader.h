#pragma once

#include "plugin/state/WMKPresetRecords.h"

#include <nlohmann/json.hpp>

#include <vector>

/** What the preset files have yielded so far, in reading order. */
struct PresetFileContents
{
    /** Each file's "favorite" text, in file order. */
    std::vector<juce::String> favourites;
    std::vector<WMKPresetRecords::PresetSection> sections;
    std::vector<WMKPresetRecords::Preset> presets;
};

/**
    Turns one preset file's document into sections and entries appended to
    `contents` (message thread).

    A document without an object under the product key yields nothing. The
    first error in the file (a missing or mistyped required member, a
    malformed channel pair) is thrown with everything read before it left
    appended: the favourite, every whole section with its entries, and the
    entries already taken from the section being read. That section is never
    added, so its entries lie outside every section's range and their
    `sectionIndex` names the next section appended (from a later file), if
    any. Presets whose channel pairs all differ from `buses` are left out.
*/
void readPresetFile(nlohmann::json const& document, int fileKind, WMKPresetRecords::MainBusChannels buses,
                    PresetFileContents& contents);
