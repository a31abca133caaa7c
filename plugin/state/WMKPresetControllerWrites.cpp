/*
 * Changes the user preset file and brings the store in line with it. Edits are made to the JSON
 * document and addressed by uuid; the lists in memory are not patched but rebuilt by loadPresets.
 * Writing a preset's values also selects that preset afterwards. The write must come before the
 * reload, because a failed write throws and so leaves lists and indices as they were.
 */
#include "plugin/state/WMKPresetController.h"

#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/UserPresetDocument.h"

#include <stdexcept>

namespace
{

std::string utf8(juce::String const& text)
{
    return text.toStdString();
}

/** The user file, created empty (with its folder) when missing; a failure shows at the write. */
juce::File createdUserFile()
{
    auto const file = PresetFileFormat::userPresetFile();
    if (!file.exists())
        (void) file.create();
    return file;
}

} // namespace

void WMKPresetController::writeUserDocument(nlohmann::json const& document)
{
    if (!PresetFileFormat::writeDocument(PresetFileFormat::userPresetFile(), document))
        throw std::runtime_error("WMKPresetController: the user preset file could not be written");
}

juce::String WMKPresetController::saveNewPreset(juce::String const& name, juce::String const& note,
                                                juce::String const& url, PresetValues values)
{
    auto const uuid = juce::Uuid().toDashedString();
    writeUserPreset(name, note, url, uuid, values);
    return uuid;
}

// Unlike updatePresetValues, does not test whether an entry has this uuid or which file it came
// from.
void WMKPresetController::replacePreset(juce::String const& uuid, juce::String const& name,
                                        juce::String const& note, juce::String const& url, PresetValues values)
{
    writeUserPreset(name, note, url, uuid, values);
}

void WMKPresetController::updatePresetValues(juce::String const& uuid, juce::String const& url, PresetValues values)
{
    auto const index = findPresetIndex(uuid);
    if (!index.isValid() || mPresets[index.get()].fileKind == WMKPresetRecords::factoryFile)
        return;
    // A copy, because writeUserPreset takes references and its reload replaces mPresets, which
    // would leave references into the old list dangling.
    Preset const record = mPresets[index.get()];
    writeUserPreset(record.name, record.note, url, record.uuid, values);
}

// The string arguments must not refer into mPresets: uuid is read again after loadPresets has
// replaced the list.
void WMKPresetController::writeUserPreset(juce::String const& name, juce::String const& note,
                                          juce::String const& url, juce::String const& uuid, PresetValues values)
{
    auto document = PresetFileFormat::readDocumentOrNull(createdUserFile());
    UserPresetDocument::putPreset(document,
                                  UserPresetDocument::makePreset(utf8(name), utf8(note), utf8(url), utf8(uuid), values));
    writeUserDocument(document);
    loadPresets();
    // The reload has already made the recorded preset or the favourite current. If that is this
    // entry and it is unmodified, selectPreset does nothing, and the signal below still reports
    // false.
    if (auto const index = findPresetIndex(uuid); index.isValid())
        selectPreset(index.get(), true, true);
    modifiedChanged.emit(false);
}

void WMKPresetController::editPresetInfo(juce::String const& uuid, juce::String const& name, juce::String const& note)
{
    auto const currentName = getPresetName(uuid).get();
    // Throws for a uuid that no entry has, so an unknown preset ends here, before the file is
    // read.
    auto const currentNote = getPresetNote(uuid).get();
    if (name == currentName && note == currentNote)
        return;

    auto document = PresetFileFormat::parse(PresetFileFormat::readText(PresetFileFormat::userPresetFile()));
    // A uuid that only the factory file carries edits nothing, and nothing is written.
    if (!UserPresetDocument::editInfo(document, utf8(uuid), utf8(name), utf8(note)))
        return;
    writeUserDocument(document);
    // Also true when nothing is recorded and uuid is the product's default.
    if (getLastPresetUuid() == uuid)
        presetNameChanged.emit(name, false);
    loadPresets();
}

// If the recorded preset is deleted and no other entry has its uuid, the reload falls back to the
// favourite.
void WMKPresetController::deleteUserPreset(unsigned entryIndex)
{
    editExistingUserFile(entryIndex, [](nlohmann::json& document, std::string const& uuid) {
        UserPresetDocument::removePresets(document, uuid);
    });
}

void WMKPresetController::moveUserPreset(unsigned entryIndex, unsigned newPosition)
{
    editExistingUserFile(entryIndex, [newPosition](nlohmann::json& document, std::string const& uuid) {
        UserPresetDocument::movePreset(document, uuid, newPosition);
    });
}

void WMKPresetController::editExistingUserFile(unsigned entryIndex, UserDocumentEdit const& edit)
{
    if (mPresets.empty())
        return;
    // An index past the end throws std::out_of_range here, before the file is touched.
    auto const uuid = utf8(mPresets.at(entryIndex).uuid);
    auto const file = PresetFileFormat::userPresetFile();
    if (!file.exists())
        return;
    auto document = PresetFileFormat::readDocumentOrNull(file);
    edit(document, uuid);
    // Written and reloaded even when edit found nothing to change, as its outcome is not reported
    // back.
    writeUserDocument(document);
    loadPresets();
}

void WMKPresetController::setFavouritePreset(unsigned entryIndex)
{
    // An entry that is the default only by fallback counts too, so nothing is written for it.
    if (mPresets.empty() || entryIndex == mFavouritePreset)
        return;
    auto const uuid = mPresets.at(entryIndex).uuid;
    // The file is created when missing, so a factory preset can become the default before any user
    // preset exists.
    auto document = PresetFileFormat::readDocumentOrNull(createdUserFile());
    UserPresetDocument::setFavourite(document, utf8(uuid));
    writeUserDocument(document);
    // The reload takes the new default from the file. Nothing sets it before the write succeeds:
    // after a failure the default stays the one the file holds, so a retry is not taken for a
    // request that changes nothing.
    loadPresets();
    defaultPresetChanged.emit();
}
