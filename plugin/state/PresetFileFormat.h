#pragma once

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <string>

/**
    Reading and writing the JSON text of preset files (message thread).

    Reading takes the file's bytes as they are (an unreadable file reads as
    empty text) and parses one JSON value without comments. Writing prints
    the whole document with a four-space indent, UTF-8 unescaped and CR LF
    line ends, into a temporary file beside the target that then replaces it,
    so a failed write leaves the old file whole.
*/
namespace PresetFileFormat
{

/** Root member of the product object, the product code. */
inline constexpr char const* kProductKey = "VN3X";
/** Root member of files written by older versions, the product number. */
inline constexpr char const* kLegacyProductKey = "0047";

/** Where the user's presets live; "~" is the home folder. */
inline constexpr char const* kUserPresetPath = "~/Music/Quillfern/QvlUserPresets.json";

/** The user's preset file, resolved against the current home folder. */
juce::File userPresetFile();

/** The file's whole text; empty when it is missing, a folder or cannot be read. */
std::string readText(juce::File const& file);

/** Parses text as one JSON value; throws nlohmann::json::parse_error, also for empty text. */
nlohmann::json parse(std::string const& text);

/** The file's document: null for empty text, else the parsed text (parse errors pass). */
nlohmann::json readDocumentOrNull(juce::File const& file);

/** The written form of a document: four-space indent, members in key order, CR LF line ends. */
std::string toWrittenText(nlohmann::json const& document);

/** Writes the document in its written form through a temporary file; false when the file was not replaced. */
[[nodiscard]] bool writeDocument(juce::File const& file, nlohmann::json const& document);

/**
    The document a loader reads from a preset file: null for empty text,
    else the parsed text. A root holding only the legacy product key gets
    the product key as a copy of it; a writable file is rewritten with both,
    and the copy is used whether or not that write succeeds.
*/
nlohmann::json readForLoading(juce::File const& file, bool writable);

} // namespace PresetFileFormat
