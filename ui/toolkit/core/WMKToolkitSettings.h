#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace juce
{

/**
    The product's constants that the toolkit draws with but does not know:
    the installed typefaces, the translation pack and the accent colour of
    each parameter's control. The toolkit keeps its typefaces, its drawing
    description and its look-and-feel for the whole process, so these
    constants are process-wide too: the toolkit's owner (the editor, or a
    test) installs them once at start-up with installToolkitSettings, before
    it builds anything that draws text, merges translations or colours a
    control. Reading them before that throws (see WMKToolkitSettingsSlot).
*/
struct WMKToolkitSettings
{
    /** The variable text font, relative to the shared support folder. */
    std::string textFontFile;
    /** The second variable text font, relative to the shared support folder. */
    std::string secondTextFontFile;
    /** The translation pack (a gzip JSON document), relative to the shared support folder. */
    std::string translationPackFile;
    /** The control accent of each parameter by parameter index, ARGB: [0] light theme, [1] dark. */
    std::vector<std::array<std::uint32_t, 2>> controlColours;

    bool operator==(WMKToolkitSettings const&) const = default;
};

/**
    A place that holds one installed WMKToolkitSettings for good. The process
    has one (installToolkitSettings, toolkitSettings); tests make their own
    to see the rules.

    Threads: install on the message thread (a lock serialises installs);
    installed from any thread, an acquire load of a value never changed after
    its release-store publication.
*/
class WMKToolkitSettingsSlot
{
public:
    /**
        Keeps `settings`. Installing equal settings again does nothing (every
        editor of the process installs the same); installing different ones
        throws std::logic_error, as readers may already hold the first.
    */
    void install(WMKToolkitSettings settings);

    /** The installed settings; throws std::logic_error when none were installed. */
    WMKToolkitSettings const& installed() const;

private:
    std::mutex mInstalling;
    std::optional<WMKToolkitSettings> mKept;
    std::atomic<WMKToolkitSettings const*> mPublished{nullptr};
};

/** Installs the process's toolkit settings (WMKToolkitSettingsSlot::install); the owner calls it at start-up. */
void installToolkitSettings(WMKToolkitSettings settings);

/** The process's toolkit settings; throws std::logic_error when the owner installed none. Any thread. */
WMKToolkitSettings const& toolkitSettings();

} // namespace juce
