#include "ui/editor/WMKAudioProcessorEditor.h"

#include "definitions/ProductTables.h"
#include "platform/prefs/WMKPreferences.h"
#include "plugin/processor/ChannelLayouts.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/controls/WMKProductToolkitSettings.h"
#include "ui/editor/WMKDiagnostic.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <sys/time.h>

namespace juce
{
namespace editor_diagnostics_detail
{
/** The processor architecture the plug-in is built for; the build targets x86-64 only. */
constexpr char const* kArchitecture = "x86_64";

/** The first line of a small system file, trimmed; empty when it cannot be read. */
String firstLineOf(char const* path)
{
    File const file(path);
    if (!file.existsAsFile())
        return {};
    StringArray lines;
    file.readLines(lines);
    return lines.isEmpty() ? String() : lines[0].trim();
}

/** The machine's model: JUCE's device description, else the firmware's product name. */
String machineModel()
{
    String model = SystemStats::getDeviceDescription().trim();
    if (model.isEmpty())
        model = firstLineOf("/sys/class/dmi/id/product_name");
    return model;
}

/** An os-release value: its quotes taken off and its backslash escapes undone. */
String unquoted(String value)
{
    value = value.trim();
    if (value.length() >= 2 && (value.startsWithChar('"') || value.startsWithChar('\''))
        && value.getLastCharacter() == value[0])
        value = value.substring(1, value.length() - 1);
    String plain;
    for (int i = 0; i < value.length(); ++i)
    {
        if (value[i] == '\\' && i + 1 < value.length())
            ++i;
        plain += value[i];
    }
    return plain;
}

/** The distribution's own name for itself (os-release's PRETTY_NAME), else JUCE's name of the system. */
String operatingSystemName()
{
    for (char const* path : {"/etc/os-release", "/usr/lib/os-release"})
    {
        File const file(path);
        if (!file.existsAsFile())
            continue;
        StringArray lines;
        file.readLines(lines);
        for (auto const& line : lines)
            if (line.startsWith("PRETTY_NAME="))
                if (String const name = unquoted(line.fromFirstOccurrenceOf("=", false, false)); name.isNotEmpty())
                    return name;
        break; // the first file that exists is the system's
    }
    return SystemStats::getOperatingSystemName();
}

/** Whether a folder is an application bundle; Linux has none. */
bool isBundle([[maybe_unused]] File const& place)
{
#if JUCE_MAC
    return place.isBundle();
#else
    return false;
#endif
}

/**
    The host application's name: the bundle that holds its executable, with
    the bundle's version, else JUCE's description of the host. Linux has no
    bundles, so there the walk ends at the file system's root.
*/
String hostName()
{
    String name = PluginHostType().getHostDescription();
    File place = File::getSpecialLocation(File::hostApplicationPath);
    while (place.getFullPathName().isNotEmpty() && place.exists())
    {
        if (isBundle(place))
            return place.getFileNameWithoutExtension() + " (" + place.getVersion() + ")";
        File const parent = place.getParentDirectory();
        if (parent == place)
            break;
        place = parent;
    }
    return name;
}

/** Whole seconds since 1970, from the time of day. */
long long secondsSince1970()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return (static_cast<long long>(now.tv_sec) * 1000 + now.tv_usec / 1000) / 1000;
}

/**
    Writes the time under "Diagnostic" in the maker's preference domain, saves
    the domain and reads the value back: passed only when the file took it and
    the read gives it again. A value whose save failed stays readable in this
    process, so the read alone would pass on a store that cannot be written.
*/
bool preferenceStoreWorks()
{
    long long const written = secondsSince1970();
    WMKPreferences maker(makerPreferenceDomain(), "");
    PrefType(maker, "Diagnostic").writeString(std::to_string(written));
    bool const saved = maker.synchronize();
    std::string const readBack = PrefType(maker, "Diagnostic").readString();
    return saved && std::atoll(readBack.c_str()) == written;
}

/** One line per preference, "Title: label", sorted by title byte-wise. */
String preferenceLines(WMKUserPrefs const& prefs)
{
    auto const& map = prefs.prefMap();
    auto const titleOf = [&map](int id) {
        auto const found = map.find(static_cast<WMKUserPrefs::Prefs>(id));
        return found != map.end() && found->second != nullptr ? found->second->getTitle() : std::string();
    };
    std::vector<int> ids;
    for (int id = 0; id <= static_cast<int>(WMKUserPrefs::Prefs::GPUAcceleration); ++id)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return titleOf(a) < titleOf(b); });
    std::string lines;
    for (int id : ids)
    {
        auto const found = map.find(static_cast<WMKUserPrefs::Prefs>(id));
        if (found == map.end() || found->second == nullptr)
            continue;
        lines += found->second->getTitle() + ": " + found->second->getValueLabel() + "\n";
    }
    return String::fromUTF8(lines.c_str());
}
} // namespace editor_diagnostics_detail

std::map<std::string, String> WMKAudioProcessorEditor::collectDiagnostics(bool forMenu)
{
    using namespace editor_diagnostics_detail;
    std::map<std::string, String> data;
    data["architecture"] = kArchitecture;
    data["version"] = String::fromUTF8(productVersion.c_str());
    // An unknown wrapper type has no name.
    data["format"] = String(CharPointer_UTF8(AudioProcessor::getWrapperTypeDescription(mProcessor.wrapperType)));
    if (mHasAudioDescription)
    {
        auto const& audio = mAudioDescription;
        data["sampleRate"] = WMKDiagnostic::numberText(audio.hostSampleRate / 1000.0, std::chars_format::general, 6);
        data["bufferSize"] = String(audio.hostBlockSize);
        data["channels"] = channelLayoutText(audio.inputLayoutIndex) + " -> " + channelLayoutText(audio.outputLayoutIndex);
        data["latency"] = String(audio.latencySamples);
    }
    data["scale"] = WMKDiagnostic::numberText(mHostScale.load(), std::chars_format::fixed, 2);
    auto const& presets = mPresetController->getPresets();
    auto const countOf = [&presets](int kind) {
        return std::count_if(presets.begin(), presets.end(), [kind](auto const& preset) { return preset.fileKind == kind; });
    };
    data["numFactoryPresets"] = String(static_cast<int64>(countOf(WMKPresetRecords::factoryFile)));
    data["numUserPresets"] = String(static_cast<int64>(countOf(WMKPresetRecords::userFile)));
    data["prefsTest"] = preferenceStoreWorks() ? "Passed" : "Failed";
    if (forMenu)
        return data;
    data["daw"] = hostName();
    data["setting"] = presetToUrlQuery(gatherCurrentValues().data());
    data["model"] = machineModel();
    data["os"] = operatingSystemName();
    data["processor"] = SystemStats::getCpuModel();
    data["cores"] = String(SystemStats::getNumPhysicalCpus());
    data["preferences"] = preferenceLines(mUserPrefs);
    return data;
}

String WMKAudioProcessorEditor::channelLayoutText(int layoutIndex)
{
    return layoutIndexToChannelSet(layoutIndex).getDescription().replace("Quadraphonic", "Quad").replace(" Surround", "");
}

void WMKAudioProcessorEditor::copyDiagnosticsToClipboard()
{
    auto const runs = WMKDiagnostic::buildReport(collectDiagnostics(false), mAudioCpuUsage, mRenderCpuUsage, false);
    String text;
    for (auto const& run : runs)
        text += run.text;
    SystemClipboard::copyTextToClipboard(text);
}

PopupMenu WMKAudioProcessorEditor::buildDiagnosticsMenu()
{
    // The menu may outlive the editor (a host closes the window under it): a click then copies nothing.
    Component::SafePointer<WMKAudioProcessorEditor> editor(this);
    return WMKDiagnostic::getPopupMenu(collectDiagnostics(true), mAudioCpuUsage, mRenderCpuUsage, [editor] {
        if (editor != nullptr)
            editor->copyDiagnosticsToClipboard();
    });
}
} // namespace juce
