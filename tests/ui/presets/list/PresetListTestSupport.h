#pragma once

// What the preset list tests share: a preset store over temporary files with
// several user sections (one of them holding a single preset), notes and a
// factory section; the list built from it and laid out at the browser's
// width; the user file's order; and colour probes of painted rasters.

#include "plugin/state/PresetFileFormat.h"
#include "tests/plugin/state/PresetTestSupport.h"
#include "tests/ui/toolkit/widgets/FormsTestSupport.h"
#include "ui/presets/WMKPresetComponent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace preset_list_test_support
{

using forms_test_support::paintOnce;
using forms_test_support::Raster;

/** The browser's width. */
inline constexpr int kListWidth = 404;

/**
    Sections of the user file, in order: "Mine" (A1 with a note, A2, A3 with
    a note), "More" (M1, M2, M3) and "Solo" (S1). The factory file adds
    "Factory" (F1, F2), whose F1 is the default.
*/
inline std::string const kUserFile = R"({"VN3X": {"sections": [
    {"section": "Mine", "presets": [{"name": "A1", "uuid": "a1", "note": "warm tape"},
                                    {"name": "A2", "uuid": "a2"},
                                    {"name": "A3", "uuid": "a3", "note": "bright"}]},
    {"section": "More", "presets": [{"name": "M1", "uuid": "m1"}, {"name": "M2", "uuid": "m2"},
                                    {"name": "M3", "uuid": "m3"}]},
    {"section": "Solo", "presets": [{"name": "S1", "uuid": "s1"}]}]}})";

inline std::string const kFactoryFile = R"({"VN3X": {"favorite": "f1", "sections": [
    {"section": "Factory", "presets": [{"name": "F1", "uuid": "f1"}, {"name": "F2", "uuid": "f2"}]}]}})";

/** Section indices of the fixture. */
enum Section : unsigned
{
    mine = 0,
    more = 1,
    solo = 2,
    factory = 3,
};

/** Entry indices of the fixture. */
enum Entry : unsigned
{
    a1 = 0,
    a2,
    a3,
    m1,
    m2,
    m3,
    s1,
    f1,
    f2,
};

/** The uuids of section s of the user file, in file order. */
inline std::vector<std::string> userOrder(PresetStoreFixture const& store, std::size_t s)
{
    std::vector<std::string> uuids;
    auto const document = PresetFileFormat::parse(store.userText());
    for (auto const& preset : document.at("VN3X").at("sections").at(s).at("presets"))
        uuids.push_back(preset.at("uuid").get<std::string>());
    return uuids;
}

/** The GUI side, the fonts and a preset store over the fixture files (started by build). */
class PresetListTest : public forms_test_support::FormsTest
{
protected:
    /** Starts the store over the given files (an empty text writes no file), with the sections given open. */
    WMKPresetController& startStore(std::string const& user = kUserFile, std::string const& factoryText = kFactoryFile,
                                    std::vector<unsigned> const& open = {})
    {
        if (!user.empty())
            store.writeUser(user);
        if (!factoryText.empty())
            store.writeFactory(factoryText);
        auto& controller = store.start();
        openOnly(open);
        return controller;
    }

    /** Rewrites the user file with the fixture's and reloads, with only the sections given open. */
    void resetUserFile(std::vector<unsigned> const& open)
    {
        store.writeUser(kUserFile);
        store.store->loadPresets();
        openOnly(open);
    }

    void openOnly(std::vector<unsigned> const& open)
    {
        auto& controller = *store.store;
        for (auto i = 0u; i < controller.getSections().size(); ++i)
            controller.setSectionOpened(i, false);
        for (unsigned const s : open)
            controller.setSectionOpened(s, true);
    }

    /** The list of the store, laid out at the browser's width. */
    std::unique_ptr<juce::WMKPresetComponent> buildList()
    {
        auto list = std::make_unique<juce::WMKPresetComponent>(store.store);
        list->layoutForWidth(kListWidth);
        return list;
    }

    juce::WMKPresetElement& row(juce::WMKPresetComponent& list, unsigned section, unsigned position)
    {
        return *list.mHeaders.at(section)->mRows.at(position);
    }

    /** The height of a one-line row as the list laid it out (19 with the committed text font); 0 before any. */
    static int rowHeight(juce::WMKPresetComponent const& list)
    {
        for (auto const& header : list.mHeaders)
            for (auto const& row : header->mRows)
                if (row->getHeight() > 0)
                    return row->getHeight();
        return 0;
    }

    PresetStoreFixture store;
};

/** A colour as the raster holds it: premultiplied by its alpha. */
inline canvas_test_support::Pixel premultiplied(std::uint32_t argb)
{
    int const a = static_cast<int>(argb >> 24);
    auto const channel = [a, argb](int shift) { return (static_cast<int>((argb >> shift) & 0xffu) * a + 127) / 255; };
    return { channel(0), channel(8), channel(16), a };
}

/** Whether a pixel is within tolerance of a colour in every channel. */
inline bool near(canvas_test_support::Pixel p, canvas_test_support::Pixel expected, int tolerance = 1)
{
    return std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance
           && std::abs(p.b - expected.b) <= tolerance && std::abs(p.a - expected.a) <= tolerance;
}

inline std::string describe(canvas_test_support::Pixel p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", p.a, p.r, p.g, p.b);
    return text;
}

} // namespace preset_list_test_support
