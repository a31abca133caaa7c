#pragma once

// What the preset browser's tests share: preset files written as text, a
// browser over a real preset store on temporary files, and a log of what the
// browser asks of the editor.

#include "tests/plugin/state/PresetTestSupport.h"
#include "tests/support/RunMessageLoop.h"
#include "ui/presets/WMKPresetView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace view_test_support
{

/** One preset of a file: name and uuid, and a note when given. */
inline std::string preset(std::string const& name, std::string const& uuid, std::string const& note = {})
{
    std::string text = R"({"name": ")" + name + R"(", "uuid": ")" + uuid + "\"";
    if (!note.empty())
        text += R"(, "note": ")" + note + "\"";
    return text + "}";
}

/** A section of presets (each from preset()). */
inline std::string section(std::string const& name, std::vector<std::string> const& presets)
{
    std::string text = R"({"section": ")" + name + R"(", "presets": [)";
    for (std::size_t i = 0; i < presets.size(); ++i)
        text += (i == 0 ? "" : ", ") + presets[i];
    return text + "]}";
}

/** A whole preset file of sections, with its "favorite" when given. */
inline std::string presetFile(std::vector<std::string> const& sections, std::string const& favourite = {})
{
    std::string text = R"({"VN3X": {)";
    if (!favourite.empty())
        text += R"("favorite": ")" + favourite + R"(", )";
    text += R"("sections": [)";
    for (std::size_t i = 0; i < sections.size(); ++i)
        text += (i == 0 ? "" : ", ") + sections[i];
    return text + "]}}";
}

/** n presets "P<i>" with uuids "p<i>", i from 0. */
inline std::vector<std::string> numberedPresets(int n)
{
    std::vector<std::string> presets;
    for (int i = 0; i < n; ++i)
        presets.push_back(preset("P" + std::to_string(i), "p" + std::to_string(i)));
    return presets;
}

/** A dialog request as text: "<dismissible> | <key>:<value> ...", keys in order. */
inline std::string describe(juce::WMKModalViewer::ModalSettings const& settings)
{
    std::string text = std::to_string(settings.dismissible) + " |";
    for (auto const& [key, value] : settings.values)
        text += " " + std::to_string(key) + ":" + value.toString().toStdString();
    return text;
}

/** Everything the browser asks of the editor, in order. */
class Requests : public WMKSignals::Trackable
{
public:
    explicit Requests(juce::WMKPresetView& view)
    {
        view.mOpenModalSignal.connect(
            [this](juce::WMKModalViewer::ModalSettings s) { dialogs.push_back(describe(s)); }, this);
        view.mCloseSignal.connect([this] { ++closes; }, this);
        view.mMenuOpenSignal.connect([this](bool open) { menus.push_back(open); }, this);
    }

    std::vector<std::string> dialogs;
    int closes = 0;
    std::vector<bool> menus;
};

/**
    Runs the message loop until everything posted before this call has run:
    a message posted now comes after them.
*/
inline bool drainMessages()
{
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    return runMessageLoopUntil([done] { return *done; }, 5000);
}

/** The row of an entry in the list, or none. */
inline juce::WMKPresetElement* rowOf(juce::WMKPresetComponent const& list, unsigned entryIndex)
{
    for (auto const& header : list.mHeaders)
        for (auto const& row : header->mRows)
            if (row->mEntryIndex == entryIndex)
                return row.get();
    return nullptr;
}

} // namespace view_test_support
