#pragma once

// What the preset dialog tests share: a preset store over small temporary
// files (two user sections, one of a single preset, notes, a factory
// section), dialogs made by create over it with the signals they emit
// recorded, and the text a block shows, compared with a reference paragraph
// painted the same way.

#include "plugin/state/PresetFileFormat.h"
#include "tests/plugin/state/PresetTestSupport.h"
#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/presets/WMKPresetDeleteModal.h"
#include "ui/presets/WMKPresetEditModal.h"
#include "ui/presets/WMKPresetModal.h"
#include "ui/presets/WMKPresetReplaceModal.h"
#include "ui/presets/WMKPresetSaveModal.h"
#include "ui/presets/WMKPresetUpdateModal.h"
#include "ui/toolkit/text/WMKTextBlock.h"
#include "ui/toolkit/widgets/WMKTextButtonRow.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace dialogs_test_support
{

using Settings = juce::WMKModalViewer::ModalSettings;
using forms_test_support::Raster;

/**
    Entries in order: A (0, note "warm"), B (1) in "Main"; S (2, note
    "alone") alone in "Solo"; F1 (3) and F2 (4) in the factory section, F1
    the factory file's favourite and so the default.
*/
inline std::string const kUserFile = R"({"VN3X": {"sections": [
    {"section": "Main", "presets": [
        {"name": "A", "note": "warm", "uuid": "a", "url": "https://example.com/a", "values": {"2": 10}},
        {"name": "B", "note": "", "uuid": "b"}]},
    {"section": "Solo", "presets": [{"name": "S", "note": "alone", "uuid": "s"}]}]}})";
inline std::string const kFactoryFile = R"({"VN3X": {"favorite": "f1", "sections": [
    {"section": "Factory", "presets": [{"name": "F1", "uuid": "f1"}, {"name": "F2", "uuid": "f2"}]}]}})";

/** The link and values the editor hands a dialog when it opens it. */
inline juce::String const kLink = "https://example.com/varn/3.15.0?drv=25&tb=150";
inline std::vector<float> const kValues = [] {
    std::vector<float> values(48, 0.0f);
    values[2] = 150.0f;
    values[7] = 0.25f;
    return values;
}();

/** A closable request of a kind with the preset uuid under key 3. */
inline Settings request(int kind, std::string const& uuid)
{
    Settings settings(kind);
    settings.setString(3, uuid);
    return settings;
}

/** Every close and open request a dialog emits. */
struct Requests : WMKSignals::Trackable
{
    std::vector<unsigned> closes;
    std::vector<Settings> opens;
};

/**
    Forms on the shared look-and-feel with the installed fonts, and a preset
    store over the fixture files (or others written before start()).
*/
class DialogsTest : public forms_test_support::FormsTest
{
protected:
    /** Loads the fixture files (the user file unless `user` says otherwise). */
    WMKPresetController& start(std::string const& user = kUserFile, std::string const& factory = kFactoryFile)
    {
        if (!user.empty())
            files.writeUser(user);
        if (!factory.empty())
            files.writeFactory(factory);
        return files.start();
    }

    /** create over the store, with the signals recorded into `requests`. */
    std::shared_ptr<juce::WMKPresetModal> open(Settings const& settings)
    {
        auto dialog = juce::WMKPresetModal::create(files.store, kLink, settings, kValues);
        if (dialog != nullptr)
        {
            dialog->mCloseModalSignal.connect([this](unsigned levels) { requests.closes.push_back(levels); },
                                              &requests);
            dialog->mOpenModalSignal.connect([this](Settings s) { requests.opens.push_back(std::move(s)); },
                                             &requests);
        }
        return dialog;
    }

    template <typename Kind>
    std::shared_ptr<Kind> openAs(Settings const& settings)
    {
        return std::dynamic_pointer_cast<Kind>(open(settings));
    }

    /** The user file parsed. */
    nlohmann::json userDocument() const { return PresetFileFormat::parse(files.userText()); }

    /** The favourite's name. */
    std::string defaultName() const { return files.favouriteName(); }

    PresetStoreFixture files;
    Requests requests;
};

/** The painter's paragraph of a block drawn into a raster of the block's size. */
inline Raster painted(juce::WMKTextBlock& block)
{
    return forms_test_support::paintOnce(block, std::max(block.getWidth(), 1), std::max(block.getHeight(), 1));
}

/** text in the style laid out at the width, drawn at (0, 0) into a raster of the block's size. */
inline Raster reference(juce::WMKTextBlock const& block, std::string const& text, juce::WMKTextStyle const& style,
                        float width)
{
    Raster raster(std::max(block.getWidth(), 1), std::max(block.getHeight(), 1));
    juce::WMKParagraph paragraph;
    paragraph.reset(false);
    paragraph.addText(text, style);
    paragraph.layout(width);
    if (paragraph.mParagraph != nullptr)
        paragraph.mParagraph->paint(raster.canvas(), 0.0f, 0.0f);
    return raster;
}

/** Whether the block shows exactly text in the style laid out at the width (pixel for pixel, and some ink). */
inline ::testing::AssertionResult shows(juce::WMKTextBlock& block, std::string const& text,
                                        juce::WMKTextStyle const& style, float width)
{
    Raster const actual = painted(block);
    Raster const expected = reference(block, text, style, width);
    bool const inked = std::any_of(actual.memory().begin(), actual.memory().end(), [](auto byte) { return byte != 0; });
    if (inked && actual.memory() == expected.memory())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the block " << block.getBounds().toString() << " does not show \"" << text
                                         << "\"" << (inked ? "" : " (no ink)");
}

/** The message line's style: italic, white, centred, size 14. */
inline juce::WMKTextStyle messageStyle()
{
    return juce::WMKTextStyle(1, 0xffffffff, 1, 0xff111111, 0, 14.0f);
}

/** The title's style: bold, white, centred, size 17. */
inline juce::WMKTextStyle titleStyle()
{
    return juce::WMKTextStyle(2, 0xffffffff, 1, 0xff111111, 0, 17.0f);
}

inline std::string const kWriteFailed = "The user preset file could not be updated";

/** The first item of the dialog, the title. */
inline juce::WMKTextBlock& titleOf(juce::WMKPresetModal& dialog)
{
    return dynamic_cast<juce::WMKTextBlock&>(*dialog.mItems.front());
}

/** The dialog's button row, the last item. */
inline juce::WMKTextButtonRow& buttonRowOf(juce::WMKPresetModal& dialog)
{
    return dynamic_cast<juce::WMKTextButtonRow&>(*dialog.mItems.back());
}

/** The label of a button (its state 0 text). */
inline std::string labelOf(juce::WMKTextButton const& button)
{
    auto const& data = button.stateData(0);
    if (data == nullptr || data->text == nullptr || data->text->main.lines.empty())
        return {};
    return data->text->main.lines.front().text;
}

} // namespace dialogs_test_support
