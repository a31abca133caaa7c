/*
 * Covers the XML element that carries the plug-in's own state next to its parameter values. A new
 * state already holds its three attributes in a fixed order, and later writes replace them in
 * place. The lock flags are stored as JSON text inside one attribute, so they are tested in both
 * directions: flags written and read back, and hand-made text read with tolerance for damage.
 */
#include "plugin/WMKPluginState.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace plugin_state_test {

namespace
{

TEST(PluginState, NewStateHoldsTheThreePropertiesInOrder)
{
    juce::WMKPluginState state;
    auto const& element = state.getStateElement();
    EXPECT_EQ(element.getTagName(), "PluginState");
    ASSERT_EQ(element.getNumAttributes(), 3);
    EXPECT_EQ(element.getAttributeName(0), "LastPresetRecorded");
    EXPECT_EQ(element.getAttributeValue(0), "");
    EXPECT_EQ(element.getAttributeName(1), "InstantiationVersion");
    // Compared literally, so a change of the version in the state needs the same change here.
    EXPECT_EQ(element.getAttributeValue(1), "3.15.0");
    EXPECT_EQ(element.getAttributeName(2), "ParameterLockStates");
    // The keys are in text order, not numeric order: "10" to "19" come between "1" and "2". The
    // whole string is compared, so another order or added spaces would fail.
    EXPECT_EQ(element.getAttributeValue(2),
              R"({"0":false,"1":false,"10":false,"11":false,"12":false,"13":false,"14":false,"15":false,)"
              R"("16":false,"17":false,"18":false,"19":false,"2":false,"20":false,"21":false,"22":false,)"
              R"("23":false,"24":false,"25":false,"26":false,"27":false,"28":false,"29":false,"3":false,)"
              R"("30":false,"31":false,"32":false,"33":false,"34":false,"35":false,"36":false,"37":false,)"
              R"("38":false,"39":false,"4":false,"40":false,"41":false,"42":false,"43":false,"44":false,)"
              R"("45":false,"46":false,"47":false,"5":false,"6":false,"7":false,"8":false,"9":false})");
}

TEST(PluginState, LastPresetIsReplacedInPlace)
{
    juce::WMKPluginState state;
    state.setLastPresetRecorded("96c79f01-3e46-4cae-b5b6-cebc571b86d1");
    // The second write must overwrite the attribute rather than remove and append it, which would
    // move it behind the others.
    state.setLastPresetRecorded("0b6c3f9e-1111-2222-3333-444455556666");
    EXPECT_EQ(state.getLastPresetRecorded(), "0b6c3f9e-1111-2222-3333-444455556666");
    EXPECT_EQ(state.getStateElement().getAttributeName(0), "LastPresetRecorded");
    EXPECT_EQ(state.getStateElement().getNumAttributes(), 3);
}

TEST(PluginState, LockStatesSurviveTheirText)
{
    juce::WMKPluginState state;
    juce::WMKPluginState::LockStates locks{};
    // Picks both ends and the step from one digit to two, where text order and index order part:
    // "9" is written last and "10" third.
    locks[0] = locks[9] = locks[10] = locks[47] = true;
    state.setParameterLockStates(locks);
    EXPECT_EQ(readParameterLockStates(state), locks);
}

// Keys are looked up by index in ascending order, and reading stops at the first value that is not
// a boolean while keeping the flags read so far. A number at key 1 thus leaves 0 locked and 2
// unlocked, and a string at key 0 leaves everything unlocked. Text that is not a JSON object gives
// no locks and no exception.
TEST(PluginState, LockTextIsReadTolerantly)
{
    struct Case
    {
        const char* what;
        std::optional<const char*> text; // nullopt: attribute absent
        std::vector<int> locked;
    };
    std::vector<Case> const cases = {
        {"absent", std::nullopt, {}},
        {"empty", "", {}},
        {"not JSON", "{\"0\":true", {}},
        {"not an object", "[true,true]", {}},
        {"a bare boolean", "true", {}},
        {"only keys 0 and 1", R"({"0":true,"1":true})", {0, 1}},
        {"a number at key 1", R"({"0":true,"1":1,"2":true})", {0}},
        {"a string at key 0", R"({"0":"true","1":true})", {}},
        {"all locked but the last", R"({"0":true,"1":true,"2":true,"3":true,"4":true,"5":true,"6":true,)"
                                    R"("7":true,"8":true,"9":true,"10":true,"11":true,"12":true,"13":true,)"
                                    R"("14":true,"15":true,"16":true,"17":true,"18":true,"19":true,"20":true,)"
                                    R"("21":true,"22":true,"23":true,"24":true,"25":true,"26":true,"27":true,)"
                                    R"("28":true,"29":true,"30":true,"31":true,"32":true,"33":true,"34":true,)"
                                    R"("35":true,"36":true,"37":true,"38":true,"39":true,"40":true,"41":true,)"
                                    R"("42":true,"43":true,"44":true,"45":true,"46":true,"47":false})",
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
          24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::WMKPluginState state;
        // A new state already has the attribute, so the absent case has to remove it; setting an
        // empty string is a case of its own.
        if (c.text)
            state.getStateElement().setAttribute("ParameterLockStates", juce::String::fromUTF8(*c.text));
        else
            state.getStateElement().removeAttribute("ParameterLockStates");
        juce::WMKPluginState::LockStates expected{};
        for (int i : c.locked)
            expected[static_cast<std::size_t>(i)] = true;
        EXPECT_EQ(readParameterLockStates(state), expected);
    }
}

} // namespace

} // namespace plugin_state_test
