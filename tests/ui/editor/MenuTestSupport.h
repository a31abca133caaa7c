#pragma once

// The editor's menus as the tests read them: each shown menu is recorded by
// the editor's show hook instead of opening, and a menu is described as one
// line per row.

#include "definitions/WMKParameterDefinition.h"
#include "plugin/state/PresetFileFormat.h"
#include "plugin/state/WMKPresetController.h"
#include "plugin/state/WMKPresetStoreConnections.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/editor/PopupInfo.h"
#include "ui/toolkit/widgets/WMKPopupMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace editor_menu_support
{
/**
    A menu's rows: "# text" a header, "---" a separator, "> text" a submenu
    (JUCE disables an empty one itself), otherwise "text [id]" with " off"
    when disabled and " ticked" when ticked.
*/
inline std::vector<std::string> describe(juce::PopupMenu const& menu)
{
    std::vector<std::string> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
    {
        auto const& item = it.getItem();
        if (item.isSeparator)
            lines.push_back("---");
        else if (dynamic_cast<juce::WMKPopupMenu::Header*>(item.customComponent.get()) != nullptr)
            lines.push_back("# " + item.text.toStdString());
        else if (item.subMenu != nullptr)
            lines.push_back("> " + item.text.toStdString());
        else
            lines.push_back(item.text.toStdString() + " [" + std::to_string(item.itemID) + "]"
                            + (item.isEnabled ? "" : " off") + (item.isTicked ? " ticked" : ""));
    }
    return lines;
}

/** The row of an item id, or the empty text when the menu has none. */
inline std::string rowOf(std::vector<std::string> const& lines, int id)
{
    auto const tag = " [" + std::to_string(id) + "]";
    for (auto const& line : lines)
        if (line.find(tag) != std::string::npos)
            return line;
    return {};
}

/** One menu the editor would have shown. */
struct ShownMenu
{
    juce::Point<int> position;
    std::vector<std::string> lines;
    juce::PopupInfo info;
};

inline std::vector<ShownMenu> shownMenus;

inline void recordShownMenu(juce::Point<int> position, juce::PopupMenu const& menu, juce::PopupInfo const& info)
{
    shownMenus.push_back({position, describe(menu), info});
}

/** The editor fixture with menus recorded instead of shown. */
class MenuTest : public editor_test::EditorTest
{
protected:
    void SetUp() override
    {
        editor_test::EditorTest::SetUp();
        shownMenus.clear();
        juce::WMKAudioProcessorEditor::menuShowHook.store(&recordShownMenu);
        juce::SystemClipboard::copyTextToClipboard({});
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        editor_test::EditorTest::TearDown();
        juce::WMKAudioProcessorEditor::menuShowHook.store(nullptr);
        shownMenus.clear();
        PresetFileFormat::userPresetFile().deleteFile();
    }

    /** Parameter i's plain value. */
    float plain(int index)
    {
        auto const i = static_cast<uint32_t>(index);
        return parameterFromNormalised(i, parameter(i).getValue());
    }

    /** Saves a user preset of the defaults with "Drive" at `drive` and returns its identifier. */
    juce::String saveUserPreset(juce::String const& name, float drive)
    {
        WMKPresetRecords::PresetValues values{};
        for (uint32_t i = 0; i < 48; ++i)
            values[i] = parameterDefinitions[i].defaultValue;
        values[1] = drive;
        return processor->getPresetController()->saveNewPreset(name, "", "", values);
    }

    /** The editor's preset store replaced by one over the product's factory presets and the user file. */
    std::shared_ptr<WMKPresetController> useFactoryPresets()
    {
        auto store = std::make_shared<WMKPresetController>(*processor, juce::File(VARN_SOURCE_DIR "/resources"));
        connectPresetStore(*processor, processor->getParameterManager(), store);
        store->initialisePresetFiles();
        Access::presetController(*editor) = store;
        return store;
    }

    /** The context menu for a point of the root layer, as a right click there builds it. */
    std::vector<std::string> contextMenuAt(juce::Point<int> position, juce::PopupInfo* info = nullptr)
    {
        juce::PopupInfo built;
        auto const menu = editor->buildControlContextMenu(position, &Access::rootLayer(*editor), built);
        if (info != nullptr)
            *info = built;
        return describe(menu);
    }

    juce::WMKControl& control(int index) { return *Access::controls(*editor).at(static_cast<std::size_t>(index)); }
};
} // namespace editor_menu_support
