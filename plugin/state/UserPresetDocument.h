#pragma once

#include "plugin/state/WMKPresetRecords.h"

#include <nlohmann/json.hpp>

#include <string>

/**
    The edits the preset writers make to the user file's document, in memory
    (message thread). Presets are matched by a lookup that never adds a
    member: an entry without the member matches nothing and a null entry
    stays null, while an entry that is a number, a string or an array throws
    nlohmann's type error, which fails the whole operation before anything is
    written. The one exception is putPreset's search for the uuid across all
    sections, which passes over such entries.
*/
namespace UserPresetDocument
{

/** A preset object as the writers store it: name, note, url, uuid and the 48 plain values. */
nlohmann::json makePreset(std::string const& name, std::string const& note, std::string const& url,
                          std::string const& uuid, WMKPresetRecords::PresetValues const& values);

/**
    Puts a preset into the document. The preset carrying its uuid in any
    section is replaced in place; without one, the first preset of the same
    name in the first section is, else it is appended there. A document
    without sections gets the template section "User" first.
*/
void putPreset(nlohmann::json& document, nlohmann::json preset);

/** Renames the first preset carrying uuid, in whichever section, and sets its note; false when none does. */
bool editInfo(nlohmann::json& document, std::string const& uuid, std::string const& name, std::string const& note);

/** Removes every preset carrying uuid from every section. */
void removePresets(nlohmann::json& document, std::string const& uuid);

/** In every section, moves the first preset carrying uuid to newPosition of the rest (past the end: last). */
void movePreset(nlohmann::json& document, std::string const& uuid, unsigned newPosition);

/** Names uuid as the file's favourite. */
void setFavourite(nlohmann::json& document, std::string const& uuid);

} // namespace UserPresetDocument
