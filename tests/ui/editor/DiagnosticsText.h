#pragma once

// The diagnostics report as text, line by line, for the tests that read it.

#include "ui/editor/WMKDiagnostic.h"

#include <optional>
#include <string>
#include <vector>

namespace diagnostics_text
{

/** The plain report: the runs' texts joined. */
inline std::string joined(std::vector<juce::WMKDiagnostic::TextRun> const& runs)
{
    juce::String text;
    for (auto const& run : runs)
        text += run.text;
    return text.toStdString();
}

/** The text split at each newline; a text ending in one ends in an empty line. */
inline std::vector<std::string> linesOf(std::string const& text)
{
    std::vector<std::string> lines(1);
    for (char c : text)
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    return lines;
}

/** The first line that starts with `label`, or nullopt. */
inline std::optional<std::string> lineStarting(std::vector<std::string> const& lines, std::string const& label)
{
    for (auto const& line : lines)
        if (line.rfind(label, 0) == 0)
            return line;
    return std::nullopt;
}

} // namespace diagnostics_text
