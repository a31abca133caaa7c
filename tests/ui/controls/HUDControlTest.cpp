// The heads-up strip from descriptions of the tests' own (the product's is
// empty): an empty strip, a custom entry that remembers the user's value,
// tooltips with and without a state label, and state labels drawn from a
// test document in the drawing-description holder, with no English fallback.

#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/controls/WMKHUDControl.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace hud_control_test {

namespace
{

// Registering through a global's initialiser puts the environment in place before main runs the
// tests. GoogleTest owns the object from then on, so nothing here deletes it.
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

using Json = nlohmann::json;
using HUD = juce::WMKHUDControl;

constexpr std::int32_t drive = 1;
constexpr std::int32_t tubeMode = 3;

/** One button's cycle: a Return press, as a click does it. */
void clickButton(HUD& strip, std::size_t button)
{
    // The key press is handed straight to the button, so no window or keyboard focus is needed. A
    // button number past the end makes at() throw and fails the test.
    strip.getButtons().at(button)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
}

/** Records what the strip reports. */
struct Reports : WMKSignals::Trackable
{
    explicit Reports(HUD& strip)
    {
        // The lambda holds this, so a Reports must stay at one address while the strip can still
        // report.
        strip.parameterChosen.connect([this](unsigned index, float value) { chosen.emplace_back(index, value); }, this);
    }
    std::vector<std::pair<unsigned, float>> chosen;
};

/** The drawing-description holder's document replaced for the test's life. */
struct ScopedDocument
{
    explicit ScopedDocument(Json document) : holder(juce::WMDrawingJSON::getShared()), previous(holder->snapshot())
    {
        holder->json.store(std::make_shared<Json const>(std::move(document)));
    }
    ~ScopedDocument() { holder->json.store(previous); }

    // Members are initialised in the order they are declared: holder has to stay above previous,
    // whose snapshot is read through it.
    std::shared_ptr<juce::WMDrawingJSON> holder;
    std::shared_ptr<Json const> previous;
};

// One drawing item in the holder's JSON form. The tests here only count items, so the square's
// size and colour carry no meaning.
Json square()
{
    return {{"default", {{"fill", {"f", 0xff00ff00u}}}},
            {"sk_pts", {{0, 0}, {8, 0}, {8, 8}, {0, 8}}},
            {"sk_verbs", {0, 1, 1, 1, 5}},
            {"bounds", {0, 0, 8, 8}}};
}

} // namespace

TEST(HUDControlTest, AnEmptyDescriptionMakesNoButtonsAndIgnoresValuesAndLabels)
{
    HUD strip(HUD::Description{});
    Reports reports(strip);
    EXPECT_TRUE(strip.getButtons().empty());
    EXPECT_EQ(strip.getNumChildComponents(), 0);
    // No entry belongs to this parameter, so the value must pass without a report or a crash.
    strip.setParameterValue(drive, 0.75f);
    strip.loadButtonLabels(0);
    strip.loadButtonLabels(3);
    EXPECT_FALSE(strip.updateAnimations(true));
    EXPECT_TRUE(reports.chosen.empty());
}

TEST(HUDControlTest, ACustomEntryRemembersTheUsersValueAcrossItsFixedOne)
{
    HUD::Description description;
    description.bounds = {100.0f, 50.0f, 200.0f, 30.0f};
    description.entries.push_back({true, drive, {110.7f, 55.2f, 40.9f, 20.0f}, {{6.0f, "own"}, {12.0f, "fixed"}}});
    HUD strip(description);
    Reports reports(strip);
    auto& button = *strip.getButtons().at(0);
    // The entry's place is relative to the strip's and loses its fractions: 110.7 - 100 gives 10,
    // 55.2 - 50 gives 5, and the width 40.9 gives 40.
    EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(10, 5, 40, 20));
    EXPECT_EQ(button.numStates(), 2u);
    EXPECT_EQ(strip.getCustomValues().at(0), 6.0f) << "choice 0's value at start";

    // 9 is not the fixed 12, so it selects state 0 and replaces the 6 remembered from the
    // description.
    strip.setParameterValue(drive, parameterToNormalised(drive, 9.0f));
    EXPECT_EQ(button.currentState(), 0u);
    EXPECT_EQ(strip.getCustomValues()[0], 9.0f);

    clickButton(strip, 0);
    ASSERT_EQ(reports.chosen.size(), 1u);
    EXPECT_EQ(button.currentState(), 1u);
    EXPECT_EQ(reports.chosen[0].first, static_cast<unsigned>(drive));
    EXPECT_FLOAT_EQ(reports.chosen[0].second, parameterToNormalised(drive, 12.0f));

    // The second click wraps from state 1 back to state 0, which now stands for 9.
    clickButton(strip, 0);
    ASSERT_EQ(reports.chosen.size(), 2u);
    EXPECT_EQ(button.currentState(), 0u);
    EXPECT_FLOAT_EQ(reports.chosen[1].second, parameterToNormalised(drive, 9.0f)) << "the remembered value, not 6";

    strip.setParameterValue(drive, parameterToNormalised(drive, 12.0f));
    EXPECT_EQ(button.currentState(), 1u);
    EXPECT_EQ(strip.getCustomValues()[0], 9.0f) << "the fixed value is never remembered";

    strip.setParameterValue(tubeMode, 0.5f);
    EXPECT_EQ(button.currentState(), 1u) << "a parameter without an entry is ignored";
}

TEST(HUDControlTest, TheTooltipNamesTheParameterAndAStateLabelWhenThereIsOne)
{
    HUD::Description description;
    // The label holds the single byte e9 for its accented letter, while the tooltip below expects
    // the two UTF-8 bytes c3 a9, so labels are read one byte per character.
    description.entries.push_back({false, tubeMode, {0.0f, 0.0f, 30.0f, 20.0f}, {{0.0f, ""}, {1.0f, "Caf\xe9"}, {2.0f, nullptr}}});
    HUD strip(description);
    auto& button = *strip.getButtons().at(0);

    strip.setParameterValue(tubeMode, parameterToNormalised(tubeMode, 1.0f));
    EXPECT_EQ(button.currentState(), 1u);
    EXPECT_EQ(button.mTooltipText, juce::String::fromUTF8("Tube Mode \xe2\x80\x94 Caf\xc3\xa9"));

    strip.setParameterValue(tubeMode, parameterToNormalised(tubeMode, 0.0f));
    EXPECT_EQ(button.mTooltipText, juce::String("Tube Mode"));

    // Two clicks lead from state 0 over state 1 to state 2, the one with the null label.
    clickButton(strip, 0);
    clickButton(strip, 0);
    EXPECT_EQ(button.currentState(), 2u);
    EXPECT_EQ(button.mTooltipText, juce::String("Tube Mode")) << "a null label is an empty one";
}

TEST(HUDControlTest, StateLabelsComeFromTheLanguagesOwnListWithoutAnEnglishFallback)
{
    Json labels = Json::object();
    // The keys are the entry's number, the state and the language. English gets one item and
    // French two, so the item count alone tells which list was loaded.
    labels["hud-controls"]["0"]["1"]["en"] = Json::array({square()});
    labels["hud-controls"]["0"]["1"]["fr"] = Json::array({square(), square()});
    ScopedDocument document(labels);
    HUD::Description description;
    description.entries.push_back({false, tubeMode, {0.0f, 0.0f, 30.0f, 20.0f}, {{0.0f, "a"}, {1.0f, "b"}}});
    HUD strip(description);
    auto& button = *strip.getButtons().at(0);
    // Gives -1 when a state has no drawing at all, which keeps that apart from 0, a drawing
    // without items.
    auto const items = [&](unsigned state) {
        auto const& data = button.stateData(state);
        return data != nullptr && data->drawing != nullptr ? static_cast<int>(data->drawing->items.size()) : -1;
    };

    strip.loadButtonLabels(0);
    EXPECT_EQ(items(0), 0) << "no list for choice 0";
    EXPECT_EQ(items(1), 1);
    strip.loadButtonLabels(4);
    EXPECT_EQ(items(1), 2) << "French";
    strip.loadButtonLabels(2);
    EXPECT_EQ(items(1), 0) << "Japanese is missing: an empty drawing, not the English one";
    // A language number outside the known ones ends like a missing list, with an empty drawing.
    strip.loadButtonLabels(99);
    EXPECT_EQ(items(1), 0);
}

} // namespace hud_control_test
