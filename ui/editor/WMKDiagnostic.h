#pragma once

#include "plugin/processor/CPUUsage.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace juce
{

/**
    The editor's description of its own situation for a support request, as
    styled text: built from the diagnostics map the editor gathers
    (WMKAudioProcessorEditor::collectDiagnostics) and the processor's two
    load records (WMKAudioProcessor::CPUUsage: audio processing, rendering).
    The short form is shown by the Diagnostics menu's one row, which rebuilds
    it every second with the latest loads; the full form is what a click on
    that row copies to the clipboard, as the runs' texts joined.

    Message thread only. The load records are written by the audio and render
    threads; only their atomic `enabled` and `value` are touched here.
*/
class WMKDiagnostic
{
public:
    /** One piece of the report in one style; the plain report is the texts joined in order. */
    struct TextRun
    {
        String text;
        WMKTextStyle style;
    };

    using Data = std::map<std::string, String>;
    using Usage = std::shared_ptr<CPUUsage>;

    /**
        The report of `data` in reading order: the short form for the menu
        (`forMenu`), else the full form for the clipboard. A key missing from
        the map shows as "?", except that the latency line is left out without
        both "sampleRate" and "latency". An empty load record, or one not yet
        measured (value below 0), shows "Loading...".

        Needs the toolkit settings installed (the editor installs them): the
        styles' fonts throw std::logic_error otherwise.
    */
    static std::vector<TextRun> buildReport(Data data, Usage const& dspUsage, Usage const& gpuUsage, bool forMenu);

    /**
        The Diagnostics menu: one custom row (result id 351, which the editor's
        result handler ignores) showing the short report of `data`, repainted
        every second with the loads then current. A press on the row calls
        `onCopy`, covers the row with "Diagnostics copied to clipboard" and
        closes every open menu 850 ms later. Building it switches both load
        measurements on and restarts them (value -1, so both read
        "Loading..." until measured); the editor's menu-result handler
        switches them off. The row holds the records weakly.
    */
    static PopupMenu getPopupMenu(Data data, Usage dspUsage, Usage gpuUsage, std::function<void()> onCopy);

    /** The runs' styles: font id 0, black, left, size 14; the heading's font id 1 centred; the value's font id 2. */
    static WMKTextStyle baseStyle();
    static WMKTextStyle headingStyle();
    static WMKTextStyle valueStyle();

    /** A number as the POSIX locale writes it whatever locale the host set (std::to_chars). */
    static String numberText(double value, std::chars_format format, int precision);

    /** Appends the text and a newline in the heading style. */
    void addHeading(String const& text);
    /** Appends the label in the base style, the value in the value style and a newline. */
    void addLine(String const& label, String const& value);

    /** The report under construction. */
    std::vector<TextRun> runs;
};

} // namespace juce
