/*
 * Moves preset documents between JSON text on disk and memory. Loading goes from bytes through
 * parse to a document, and may write it back to add the current product key. Saving builds the
 * full text before it touches the disk, so a document that cannot be printed leaves the target as
 * it was.
 */
#include "plugin/state/PresetFileFormat.h"

namespace PresetFileFormat
{

juce::File userPresetFile()
{
    return juce::File(kUserPresetPath);
}

std::string readText(juce::File const& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return {};
    return std::string(static_cast<char const*>(bytes.getData()), bytes.getSize());
}

nlohmann::json parse(std::string const& text)
{
    return nlohmann::json::parse(text, nullptr, true, false);
}

nlohmann::json readDocumentOrNull(juce::File const& file)
{
    auto const text = readText(file);
    return text.empty() ? nlohmann::json() : parse(text);
}

std::string toWrittenText(nlohmann::json const& document)
{
    auto const text = document.dump(4, ' ', false);
    // A line feed inside a string value is escaped in the JSON text, so every raw one is a line end.
    std::string written;
    written.reserve(text.size() + text.size() / 16);
    for (char const c : text)
    {
        if (c == '\n')
            written += '\r';
        written += c;
    }
    return written;
}

bool writeDocument(juce::File const& file, nlohmann::json const& document)
{
    auto const text = toWrittenText(document);
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        // This block closes the stream before the file replaces the target; on an early return,
        // temporary deletes its own file.
        juce::FileOutputStream out(temporary.getFile());
        if (out.failedToOpen() || !out.write(text.data(), text.size()))
            return false;
        // Buffered bytes may fail only now, so the status is read after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

nlohmann::json readForLoading(juce::File const& file, bool writable)
{
    auto document = readDocumentOrNull(file);
    // With both keys present nothing is copied, so a migrated file is not rewritten at later
    // loads.
    if (document.is_object() && document.contains(kLegacyProductKey) && !document.contains(kProductKey))
    {
        document[kProductKey] = document[kLegacyProductKey];
        if (writable)
            (void) writeDocument(file, document); // a failed rewrite is tried again at the next load
    }
    return document;
}

} // namespace PresetFileFormat
