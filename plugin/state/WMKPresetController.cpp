/*
 * Fills the preset store from its registered files and settles which entry is current afterwards.
 * The files are read into one local PresetFileContents, which then replaces the sections and
 * entries as a whole. Only after that can the opened flags, the favourite and the current entry be
 * worked out, because they are looked up in or written to the new lists. A load applies no preset
 * values to the parameters.
 */
#include "plugin/state/WMKPresetController.h"

#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/PresetFileReader.h"
#include "plugin/WMKPluginState.h"

#include <algorithm>

WMKPresetController::WMKPresetController(WMKStateOwner& processor, juce::File factoryFolder)
    : mProcessor(processor), mFactoryFolder(std::move(factoryFolder))
{
}

WMKPresetController::~WMKPresetController() = default;

// Call it once: the two files are appended to mPresetFiles, so a second call would make every load
// read each of them twice.
void WMKPresetController::initialisePresetFiles()
{
    mPresetFiles.push_back({WMKPresetRecords::userFile, PresetFileFormat::kUserPresetPath});
    mPresetFiles.push_back({WMKPresetRecords::factoryFile, mFactoryFolder.getChildFile("WMPresets.json").getFullPathName()});
    loadPresets();
}

void WMKPresetController::loadPresets()
{
    auto const previousSections = std::move(mSections);
    PresetFileContents contents;
    for (auto const& file : mPresetFiles)
        readPresetFileInto(file, contents);

    mSections = std::move(contents.sections);
    mPresets = std::move(contents.presets);
    takeOverOpenedFlags(previousSections);
    mFavouritePreset = chooseFavourite(contents.favourites);
    // Cleared so that selectPreset cannot take the old index for the new entry: if index 3 were
    // current before and after an unmodified reload, it would return early and emit nothing.
    mCurrentPreset = QVLChecked<unsigned>{};
    reselectRecordedPreset();
    presetsReloaded.emit();
}

void WMKPresetController::readPresetFileInto(PresetFile const& file, PresetFileContents& contents) const
{
    if (file.fileKind != WMKPresetRecords::userFile && file.fileKind != WMKPresetRecords::factoryFile)
        return;
    WMKPresetRecords::MainBusChannels const buses{mProcessor.getMainInputChannelCount(),
                                                  mProcessor.getMainOutputChannelCount()};
    try
    {
        // Only the user's own file is ever rewritten, and only to migrate its root key.
        auto const document =
            PresetFileFormat::readForLoading(juce::File(file.path), file.fileKind == WMKPresetRecords::userFile);
        readPresetFile(document, file.fileKind, buses, contents);
    }
    catch (std::exception const&)
    {
        // A broken file keeps what was read before the error; the next file is read all the same.
    }
}

// A section with a new name keeps the flag it was read with; where old sections share a name, the
// first one's flag counts.
void WMKPresetController::takeOverOpenedFlags(std::vector<PresetSection> const& previous)
{
    for (auto& section : mSections)
    {
        auto const same = std::find_if(previous.begin(), previous.end(),
                                       [&](PresetSection const& old) { return old.name == section.name; });
        if (same != previous.end())
            section.opened = same->opened;
    }
}

// Needs the new mPresets in place. A uuid that no entry has is passed over for the next one. The
// result is a usable index only when mPresets is not empty, as an empty store also gives 0.
unsigned WMKPresetController::chooseFavourite(std::vector<juce::String> const& favourites) const
{
    // The first favourite that names an entry wins, whichever file named it: the user file's
    // choice, made by "Make Default", comes first.
    for (auto const& uuid : favourites)
    {
        if (auto const index = findPresetIndex(uuid); index.isValid())
            return index.get();
    }
    for (unsigned i = 0; i < mPresets.size(); ++i)
    {
        if (mPresets[i].fileKind == WMKPresetRecords::factoryFile)
            return i;
    }
    return 0;
}

void WMKPresetController::reselectRecordedPreset()
{
    auto const recordedUuid = mProcessor.getPluginState().getLastPresetRecorded();
    auto const recorded = recordedUuid.isEmpty() ? QVLChecked<unsigned>{} : findPresetIndex(recordedUuid);
    unsigned const target = recorded.isValid() ? recorded.get() : mFavouritePreset;
    if (mPresets.empty() || mPresets[target].sectionIndex >= mSections.size())
        return;

    auto const sectionIndex = mPresets[target].sectionIndex;
    selectPreset(target, false, false);
    mSections.at(sectionIndex).opened = true;
    // The favourite became current without its values being applied, so the flag is computed from
    // the parameters. For a recorded preset it keeps its value from before the load.
    if (!recorded.isValid())
        updateModifiedState({}, {});
}
