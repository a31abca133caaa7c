#pragma once

#include "plugin/state/BundleResources.h"
#include "plugin/state/PresetValueConversion.h"
#include "dsp/core/QVLChecked.h"
#include "plugin/state/WMKPresetRecords.h"
#include "plugin/state/WMKPresetSelection.h"
#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKStateOwner.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

struct PresetFileContents;

/**
    The preset store of one plug-in instance (message thread only; no locks).

    It reads the user file (~/Music/Quillfern/QvlUserPresets.json) and the
    factory file (WMPresets.json in the bundle's resources) into sections and
    entries, keeps which entry is current and whether the parameters still
    equal it, applies an entry's values to the owner's parameters, and
    changes the user file: each change writes the whole file, then reloads
    every preset. Every signal is emitted synchronously; entry and section
    indices are invalid after any load.
*/
class WMKPresetController : public WMKSignals::Trackable, public WMKPresetSelection
{
public:
    using Preset = WMKPresetRecords::Preset;
    using PresetSection = WMKPresetRecords::PresetSection;
    using PresetFile = WMKPresetRecords::PresetFile;
    using PresetValues = WMKPresetRecords::PresetValues;

    /** Nothing is read until initialisePresetFiles; the factory file is looked for in factoryFolder. */
    explicit WMKPresetController(WMKStateOwner& processor,
                                 juce::File factoryFolder = BundleResources::resourcesFolder());
    ~WMKPresetController() override;

    WMKPresetController(WMKPresetController const&) = delete;
    WMKPresetController& operator=(WMKPresetController const&) = delete;

    /** Plain to normalised value of a parameter (see PresetValueConversion). */
    static float toNormalisedValue(int parameterIndex, float plainValue) noexcept
    {
        return PresetValueConversion::toNormalisedValue(parameterIndex, plainValue);
    }
    /** Normalised to plain value of a parameter, on its step grid and inside its range. */
    static float toPlainValue(unsigned index, float normalisedValue) noexcept
    {
        return PresetValueConversion::toPlainValue(index, normalisedValue);
    }

    // Loading
    /** Registers the user file and then the factory file, and loads them. */
    void initialisePresetFiles();
    /** Rebuilds sections, entries, favourite and current entry from the files and re-selects the recorded preset. */
    void loadPresets();

    // Selection and modified state
    /** Makes entry index current, applying its values and announcing it as one change when asked; true when it did anything. */
    bool selectPreset(unsigned index, bool announce, bool applyValues);
    /** Selects the first entry with uuid, announced and applied; throws "QVLChecked: value not valid" when none has it. */
    bool selectPresetByUuid(std::string const& uuid);
    void restorePresetSelection(juce::String uuid, bool modifiedFlag) override;
    QVLChecked<unsigned> findPresetIndex(juce::String const& uuid) const;
    /**
        Opens or closes a section of the browser: sets its flag (a reload keeps
        it by section name). An index past the end does nothing; nothing is
        written or emitted.
    */
    void setSectionOpened(unsigned sectionIndex, bool opened);
    /** The entry's name; "None" when no entry has uuid or its name is empty. */
    QVLChecked<juce::String> getPresetName(juce::String const& uuid) const;
    /** The entry's note; throws "QVLChecked: value not valid" when no entry has uuid. */
    QVLChecked<juce::String> getPresetNote(juce::String const& uuid) const;
    /** The recorded preset's uuid, or the product's default uuid when none is recorded. */
    juce::String getLastPresetUuid() const;
    /** The name of the entry with the recorded uuid, else empty. */
    juce::String getLastPresetName() const;
    /** Whether value x of parameter index lands on another grid point than the current entry's stored value. */
    bool isParameterModified(unsigned index, float normalisedValue) const;
    /** Recomputes the modified flag after a change of changedIndex (both unset: every parameter). */
    void updateModifiedState(QVLChecked<unsigned> changedIndex, QVLChecked<float> changedValue);
    bool isPresetModified() const override { return mModified; }
    void restoreModifiedFlag(bool modified) override;

    // Writes to the user file; each fails with an exception (nothing written, reloaded or emitted)
    // when the file cannot be parsed or written.
    /** Saves a new user preset and returns its new uuid. */
    juce::String saveNewPreset(juce::String const& name, juce::String const& note, juce::String const& url,
                               PresetValues values);
    void replacePreset(juce::String const& uuid, juce::String const& name, juce::String const& note,
                       juce::String const& url, PresetValues values);
    /** Overwrites a user preset's values; nothing for a factory preset or an unknown uuid. */
    void updatePresetValues(juce::String const& uuid, juce::String const& url, PresetValues values);
    void writeUserPreset(juce::String const& name, juce::String const& note, juce::String const& url,
                         juce::String const& uuid, PresetValues values);
    /** Renames a user preset or changes its note, in whichever section of the user file it lies. */
    void editPresetInfo(juce::String const& uuid, juce::String const& name, juce::String const& note);
    void deleteUserPreset(unsigned entryIndex);
    /** Moves the entry's preset to newPosition of its section's presets, counted after taking it out. */
    void moveUserPreset(unsigned entryIndex, unsigned newPosition);
    /** Makes the entry the favourite (default) preset. */
    void setFavouritePreset(unsigned entryIndex);

    // What the browser and the editor read
    std::vector<Preset> const& getPresets() const { return mPresets; }
    std::vector<PresetSection> const& getSections() const { return mSections; }
    std::vector<PresetFile> const& getPresetFiles() const { return mPresetFiles; }
    unsigned getFavouritePreset() const { return mFavouritePreset; }
    QVLChecked<unsigned> getCurrentPreset() const { return mCurrentPreset; }

    WMKSignals::Signal<void()> defaultPresetChanged;
    WMKSignals::Signal<void(bool)> modifiedChanged;
    WMKSignals::Signal<void(juce::String const&, bool)> presetNameChanged;
    WMKSignals::Signal<void(juce::String const&)> presetUuidChanged;
    WMKSignals::Signal<void(juce::String)> presetChangeBegins;
    WMKSignals::Signal<void(unsigned)> presetIndexChanged;
    WMKSignals::Signal<void(unsigned)> sectionOpened;
    WMKSignals::Signal<void(juce::String)> presetChangeEnds;
    WMKSignals::Signal<void()> presetsReloaded;

private:
    void readPresetFileInto(PresetFile const& file, PresetFileContents& contents) const;
    void takeOverOpenedFlags(std::vector<PresetSection> const& previous);
    unsigned chooseFavourite(std::vector<juce::String> const& favourites) const;
    void reselectRecordedPreset();
    void applyPresetValues(Preset const& entry);
    using UserDocumentEdit = std::function<void(nlohmann::json& document, std::string const& uuid)>;
    /** Applies edit to the existing user file with the entry's uuid, writes it and reloads; nothing without a file. */
    void editExistingUserFile(unsigned entryIndex, UserDocumentEdit const& edit);
    /** Writes the user file's new document or throws, leaving the store as it was. */
    void writeUserDocument(nlohmann::json const& document);

    WMKStateOwner& mProcessor;
    juce::File mFactoryFolder;
    unsigned mFavouritePreset = 0;
    QVLChecked<unsigned> mCurrentPreset{0u};
    bool mModified = false;
    std::vector<PresetSection> mSections;
    std::vector<Preset> mPresets;
    std::vector<PresetFile> mPresetFiles;
};
