#pragma once

#include "plugin/state/PresetFileFormat.h"
#include "tests/plugin/state/TestOwner.h"
#include "plugin/state/WMKPresetController.h"
#include "plugin/state/WMKPresetStoreConnections.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

/**
    Creates a new folder in the temporary directory. mkdtemp picks and creates
    the name in one step, so test processes running in parallel never share one.
*/
inline juce::File makeUniqueFolder(char const* prefix)
{
    std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile(juce::String(prefix) + "-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    return juce::File(pattern);
}

/** HOME pointed at a fresh temporary folder for the lifetime of the object; the folder goes with it. */
class ScopedHome
{
public:
    ScopedHome()
        : mFolder(makeUniqueFolder("varn-presets-home"))
    {
        if (char const* home = std::getenv("HOME"))
            mPrevious = home;
        mFolder.createDirectory();
        setenv("HOME", mFolder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (mPrevious.empty())
            unsetenv("HOME");
        else
            setenv("HOME", mPrevious.c_str(), 1);
        mFolder.deleteRecursively();
    }

    juce::File const& folder() const { return mFolder; }

private:
    juce::File mFolder;
    std::string mPrevious;
};

/** Records every signal of a preset store as one line of text, in emission order. */
class SignalLog : public WMKSignals::Trackable
{
public:
    explicit SignalLog(WMKPresetController& store)
    {
        store.defaultPresetChanged.connect(this, &SignalLog::defaultChanged);
        store.modifiedChanged.connect(this, &SignalLog::modified);
        store.presetNameChanged.connect(this, &SignalLog::name);
        store.presetUuidChanged.connect(this, &SignalLog::uuid);
        store.presetChangeBegins.connect(this, &SignalLog::begins);
        store.presetIndexChanged.connect(this, &SignalLog::index);
        store.sectionOpened.connect(this, &SignalLog::section);
        store.presetChangeEnds.connect(this, &SignalLog::ends);
        store.presetsReloaded.connect(this, &SignalLog::reloaded);
    }

    std::vector<std::string> lines;

private:
    void add(juce::String const& line) { lines.push_back(line.toStdString()); }
    void defaultChanged() { add("default"); }
    void modified(bool m) { add(juce::String("modified ") + (m ? "true" : "false")); }
    void name(juce::String const& n, bool bySelection) { add("name " + n + (bySelection ? " selected" : " restored")); }
    void uuid(juce::String const& u) { add("uuid " + u); }
    void begins(juce::String u) { add("begins " + u); }
    void index(unsigned i) { add("index " + juce::String(i)); }
    void section(unsigned i) { add("section " + juce::String(i)); }
    void ends(juce::String u) { add("ends " + u); }
    void reloaded() { add("reloaded"); }
};

/**
    A preset store over a temporary home and a temporary bundle, wired to a
    test owner as the processor wires it. Files are written before start().
*/
class PresetStoreFixture
{
public:
    PresetStoreFixture() { bundle.createDirectory(); }
    ~PresetStoreFixture() { bundle.deleteRecursively(); }

    juce::File userFile() const { return PresetFileFormat::userPresetFile(); }
    juce::File factoryFile() const { return bundle.getChildFile("WMPresets.json"); }

    static void writeText(juce::File const& file, std::string const& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData(text.data(), text.size());
    }
    void writeUser(std::string const& text) const { writeText(userFile(), text); }
    void writeFactory(std::string const& text) const { writeText(factoryFile(), text); }
    std::string userText() const { return PresetFileFormat::readText(userFile()); }

    /** Creates the store, connects it and loads the files. */
    WMKPresetController& start()
    {
        store = std::make_shared<WMKPresetController>(owner, bundle);
        connectPresetStore(owner, owner.parameterManager, store);
        log = std::make_unique<SignalLog>(*store);
        store->initialisePresetFiles();
        return *store;
    }

    /**
        "section/name" of every entry, in entry order. An entry that its section's
        range does not cover (left by a file that failed inside a section) shows
        as "(sectionIndex)/name".
    */
    std::vector<std::string> entryNames() const
    {
        std::vector<std::string> names;
        auto const& presets = store->getPresets();
        auto const& sections = store->getSections();
        for (uint32_t i = 0; i < presets.size(); ++i)
        {
            auto const& preset = presets[i];
            bool const covered = preset.sectionIndex < sections.size()
                                 && sections[preset.sectionIndex].firstPreset <= i
                                 && i < sections[preset.sectionIndex].endPreset;
            auto const section = covered ? sections[preset.sectionIndex].name
                                         : "(" + juce::String(preset.sectionIndex) + ")";
            names.push_back((section + "/" + preset.name).toStdString());
        }
        return names;
    }

    std::string favouriteName() const
    {
        if (store->getPresets().empty())
            return {};
        return store->getPresets().at(store->getFavouritePreset()).name.toStdString();
    }

    ScopedHome home;
    juce::File bundle{makeUniqueFolder("varn-presets-bundle")};
    TestOwner owner;
    std::shared_ptr<WMKPresetController> store;
    std::unique_ptr<SignalLog> log;
};
