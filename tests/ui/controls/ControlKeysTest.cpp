// Arrow stepping and typed entry of the control base: the key handler's
// events on a focused control over the real processor's parameters.

#include "tests/support/ScopedDefinitionTables.h"
#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace control_keys_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

constexpr std::uint32_t frequency = 24; // 20 Hz to 20 kHz, logarithmic, third-octave snap list
int const up = juce::KeyPress::upKey;
int const down = juce::KeyPress::downKey;

// Options not named here keep their defaults, so a test sees the effect of the entry mode and the
// wrapping alone.
juce::WMKControl::ControlOptions entry(std::int32_t mode, bool wrap = false)
{
    juce::WMKControl::ControlOptions options;
    options.entryMode = mode;
    options.wrap = wrap;
    return options;
}

// The text character is 0, so the press carries a key code and modifiers but nothing that could be
// typed into an entry.
juce::KeyPress arrow(int code, int modifiers = 0)
{
    return juce::KeyPress(code, juce::ModifierKeys(modifiers), 0);
}

/** A comma-decimal C locale, built into a temporary folder; empty when the system cannot build one. */
std::optional<std::string> commaDecimalLocale(juce::File const& folder)
{
    auto const target = folder.getChildFile("de_DE.UTF-8");
    std::string const command = "localedef -i de_DE -f UTF-8 '" + target.getFullPathName().toStdString() + "' >/dev/null 2>&1";
    // localedef also exits with a non-zero status when it only had warnings, although the locale
    // was written. The attempt therefore counts as failed only if the target is absent too.
    if (std::system(command.c_str()) != 0 && !target.exists())
        return std::nullopt;
    // glibc looks in LOCPATH for locales, so it has to be set before setlocale() is asked for the
    // new one.
    setenv("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
    // This changes the locale of the whole process, and it stays changed on return: the caller has
    // to set "C" again.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        return std::nullopt;
    // The text is copied because a later setlocale() or localeconv() call may overwrite the
    // library's own storage.
    return std::string(std::localeconv()->decimal_point);
}
} // namespace

// Each case types a text, checks that it is held, then commits it with Return. A text that gives a
// value must produce one change inside one gesture; a text that gives none must leave the value
// and the host untouched.
TEST(ControlKeys, TypedTextsCommitTheirValues)
{
    struct Case
    {
        const char* parameter;
        std::int32_t mode;
        const char* typed;
        // Differs from the committed value in each case, so a commit that never happened cannot
        // pass for a correct one.
        float start;
        std::optional<float> committed; // none: nothing committed, value unchanged
    };
    auto const number = juce::WMKControl::entryNumber;
    auto const note = juce::WMKControl::entryNumberOrNote;
    auto const fraction = juce::WMKControl::entryFraction;
    // A note without an octave is taken in octave 4, so "A" gives 440, and "C99" ends at 262, the
    // C of octave 4. Notes land on whole hertz: C#5 is 554.37 and becomes 554. Numbers outside the
    // range are clamped, as 99999999999 is to 100 for Drive, but the far longer one after them
    // commits nothing, like a division by zero.
    Case const cases[] = {
        {"", note, "1.5k", 100.0f, 1500.0f},
        {"", note, "a4", 100.0f, 440.0f},
        {"", note, "A4", 100.0f, 440.0f},
        {"", note, "A", 100.0f, 440.0f},
        {"", note, "C#5", 100.0f, 554.0f},
        {"", note, "Bb3", 100.0f, 233.0f},
        {"", note, "C99", 100.0f, 262.0f},
        {"", note, "-", 100.0f, std::nullopt},
        {"", note, ".", 100.0f, std::nullopt},
        {"", note, "k", 100.0f, std::nullopt},
        {"Drive", number, "-", 37.0f, std::nullopt},
        {"Drive", number, "-12", 37.0f, -12.0f},
        {"Drive", number, "99999999999", 37.0f, 100.0f},
        {"Drive", number, "-99999999999", 37.0f, -100.0f},
        {"Drive", number, "1000000000000000000000000000000000000000000", 37.0f, std::nullopt},
        {"Output Gain", number, "1.5", 3.0f, 1.5f},
        {"Output Gain", fraction, "3/2", 3.0f, 1.5f},
        {"Output Gain", fraction, "1/0", 3.0f, std::nullopt},
        {"Output Gain", fraction, "0/0", 3.0f, std::nullopt},
    };
    for (auto const& c : cases)
    {
        // Only the first character is tested: a case with an empty name runs on the frequency
        // parameter, any other is looked up by name.
        std::uint32_t const index = *c.parameter ? parameterNamed(c.parameter) : frequency;
        ControlRig rig(index, entry(c.mode));
        rig.show(c.start);
        rig.focus();
        rig.type(c.typed);
        EXPECT_EQ(rig.control->getEntryText(), juce::String(c.typed)) << c.typed;
        rig.type("\r");
        EXPECT_TRUE(rig.control->getEntryText().isEmpty()) << c.typed;
        // Without a committed value the parameter must still hold exactly the start value.
        EXPECT_EQ(rig.plain(), c.committed.value_or(c.start)) << c.typed;
        EXPECT_EQ(rig.listener.changes, c.committed ? 1 : 0) << c.typed;
        EXPECT_EQ(rig.listener.begins, c.committed ? 1 : 0) << c.typed;
        EXPECT_EQ(rig.listener.ends, rig.listener.begins) << c.typed;
    }
}

// The text is typed first, then one more character is offered directly to typeEntryCharacter(),
// whose result tells whether it fitted. Acceptance depends on what is already there: a point is
// refused after "1.5" because it would be the second one, and '5' is accepted after "C#" as the
// octave.
TEST(ControlKeys, CharactersOutsideTheModesPatternAreRefused)
{
    struct Case
    {
        std::int32_t mode;
        const char* text;
        juce::juce_wchar next;
        bool accepted;
    };
    auto const number = juce::WMKControl::entryNumber;
    auto const note = juce::WMKControl::entryNumberOrNote;
    // The k suffix is accepted in either case after digits, and H is refused because it is no note
    // letter in this pattern.
    Case const cases[] = {
        {number, "12", 'x', false}, {number, "12", 'k', true},  {number, "12", 'K', true},
        {number, "1.5", '.', false}, {number, "", ' ', false}, {number, "-", '-', false},
        {note, "C", '#', true},      {note, "C#", '5', true},  {note, "", 'H', false},
        {juce::WMKControl::entryNone, "", '1', false},
    };
    for (auto const& c : cases)
    {
        ControlRig rig(frequency, entry(c.mode));
        rig.focus();
        rig.type(c.text);
        EXPECT_EQ(rig.control->typeEntryCharacter(c.next), c.accepted) << c.text << " + " << static_cast<char>(c.next);
    }

    // With Ctrl or Alt held a digit types nothing.
    ControlRig rig(frequency, entry(number));
    rig.focus();
    // A false result means that the key was not consumed, which leaves such shortcuts to others.
    EXPECT_FALSE(rig.press(juce::KeyPress('1', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), '1')));
    EXPECT_FALSE(rig.press(juce::KeyPress('2', juce::ModifierKeys(juce::ModifierKeys::altModifier), '2')));
    EXPECT_TRUE(rig.control->getEntryText().isEmpty());

    // Backspace drops the last character; on an empty text it is not consumed.
    rig.type("12");
    EXPECT_TRUE(rig.press(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(rig.control->getEntryText(), "1");
    rig.control->deleteLastEntryCharacter();
    EXPECT_FALSE(rig.press(juce::KeyPress(juce::KeyPress::backspaceKey)));
    // The recorded texts are those after each edit: "1" and "12" while typing, "1" after Backspace
    // and the empty text after the direct deletion. The refused Backspace adds no entry.
    EXPECT_EQ(rig.control->entryTexts, (std::vector<juce::String>{"1", "12", "1", ""}));
}

// A parser that follows the C locale would stop at the point in "1.5" and read 1; the control has
// to commit 1.5 whatever the process locale is.
TEST(ControlKeys, TypedNumbersIgnoreACommaDecimalLocale)
{
    // TemporaryFile only chooses a unique path; creating the directory there turns it into the
    // folder the locale is built in.
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    auto const point = commaDecimalLocale(folder.getFile());
    if (!point || *point != ",")
    {
        // setlocale() may have succeeded with another decimal point, so the locale is put back
        // before the test leaves.
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no comma-decimal locale could be built here";
    }
    ControlRig rig(parameterNamed("Output Gain"), entry(juce::WMKControl::entryNumber));
    rig.focus();
    rig.type("1.5\r");
    // Restored before the expectation, so neither its output nor later tests run under the comma
    // locale.
    std::setlocale(LC_ALL, "C");
    // The folder holds the built locale, and TemporaryFile's own clean-up would not remove a
    // directory with content.
    folder.getFile().deleteRecursively();
    EXPECT_EQ(rig.plain(), 1.5f);
}

// A fraction is read as a note length when the parameter is in milliseconds and a tempo is known,
// and as a plain quotient otherwise.
TEST(ControlKeys, FractionsFollowTheHostTempo)
{
    std::uint32_t const amount = parameterNamed("Tube Amount"); // 0 to 200 in whole steps
    ScopedDefinitionTables tables;
    // The record is changed before the control is built on it, and the tables object stays alive
    // for as long as the controls do.
    tables.definition(amount).valueStyle = ValueStyle::milliseconds;
    struct Case
    {
        const char* typed;
        float committed;
    };
    // At 120 beats a minute a whole note lasts 2000 ms, so 1/16 is 125 ms. The triplet takes two
    // thirds, 83.3, rounded to 83; the dotted note takes one and a half, 187.5, rounded to 188.
    // 1/2 would be 1000 ms and is clamped to the maximum of 200.
    Case const cases[] = {{"1/16", 125.0f}, {"1/16T", 83.0f}, {"1/16D", 188.0f}, {"1/2", 200.0f}};
    for (auto const& c : cases)
    {
        ControlRig rig(amount, entry(juce::WMKControl::entryNumber));
        rig.control->mHostTempo = 120.0;
        rig.focus();
        rig.type(c.typed);
        // Tab commits the text just as Return does.
        rig.type("\t");
        EXPECT_EQ(rig.plain(), c.committed) << c.typed;
    }
    // Without a tempo a fraction is its quotient.
    ControlRig rig(amount, entry(juce::WMKControl::entryNumber));
    rig.focus();
    rig.type("9/2\r");
    // 9/2 is 4.5, which the whole steps of this parameter round up to 5.
    EXPECT_EQ(rig.plain(), 5.0f);
}

// Typed choice numbers count from 1, so "2" commits choice 1 and "10" choice 9, while "0" ends at
// the first choice. Where a second digit could follow, the commit waits for a pause; elsewhere it
// happens with the key press.
TEST(ControlKeys, TypeAheadWaitsOnlyWhereChoiceNumbersNeedTwoDigits)
{
    struct Case
    {
        const char* parameter;
        const char* typed;
        bool waits;
        float committed;
    };
    Case const cases[] = {
        {"Tape Mode", "1", true, 0.0f},    {"Tape Mode", "10", true, 9.0f}, {"Tube Mode", "2", false, 1.0f},
        {"Tube Mode", "0", false, 0.0f},   {"Tube Mode", "1", false, 0.0f}, {"VU Meter Mode", "2", false, 1.0f},
        {"VU Meter Mode", "0", false, 0.0f},
    };
    for (auto const& c : cases)
    {
        ControlRig rig(parameterNamed(c.parameter), entry(juce::WMKControl::entryTypeAhead));
        // Starts away from the expected choice, at 2 when 0 is expected and at 0 otherwise, so
        // that the commit is visible.
        rig.show(c.committed == 0.0f ? 2.0f : 0.0f);
        float const before = rig.plain();
        rig.focus();
        rig.type(c.typed);
        EXPECT_EQ(rig.control->mTypeAheadPending, c.waits) << c.parameter << " " << c.typed;
        if (c.waits)
        {
            EXPECT_EQ(rig.plain(), before) << c.parameter << " " << c.typed;
            rig.clocks.advance(250);
            // The pause is only noticed in updateAnimations(), so advancing the clock alone
            // commits nothing.
            rig.control->updateAnimations(false);
            EXPECT_EQ(rig.plain(), before) << "250 ms are not yet a pause";
            // The limit is exclusive: 250 ms still wait and 251 ms commit.
            rig.clocks.advance(1);
            rig.control->updateAnimations(false);
        }
        EXPECT_EQ(rig.plain(), c.committed) << c.parameter << " " << c.typed;
        // Two digits still make a single gesture, because "10" is committed once, after the pause.
        EXPECT_EQ(rig.listener.begins, 1) << c.parameter << " " << c.typed;
        EXPECT_EQ(rig.listener.ends, 1) << c.parameter << " " << c.typed;
        // The animation must be running after either kind of commit, the immediate and the delayed
        // one.
        EXPECT_TRUE(rig.control->animation(juce::WMKControl::typeAheadAnimation).running.load());
    }
}

// The typed number is turned into a choice first, so "5" means choice 4. If that one is hidden,
// the search looks to both sides for the nearest visible choice.
TEST(ControlKeys, ATypedHiddenChoiceMovesToTheNearestVisibleOne)
{
    std::uint32_t const tube = parameterNamed("Tube Mode");
    struct Case
    {
        std::vector<int> hidden;
        const char* typed;
        float committed;
    };
    Case const cases[] = {
        {{4}, "5", 5.0f},    // 3 and 5 are as near: the upper one
        {{4, 5}, "5", 3.0f}, // 3 is nearer than 6
        {{0}, "1", 1.0f},    // only an upper neighbour
        {{8}, "9", 7.0f},    // only a lower one
    };
    for (auto const& c : cases)
    {
        ScopedDefinitionTables tables;
        auto& record = tables.definition(tube);
        // All 32 entries start hidden and the first nine are shown again, so nothing above choice
        // 8 can be picked as a neighbour.
        record.hiddenChoices.assign(32, true);
        for (int i = 0; i < 9; ++i)
            record.hiddenChoices[static_cast<std::size_t>(i)] = false;
        for (int i : c.hidden)
            record.hiddenChoices[static_cast<std::size_t>(i)] = true;
        ControlRig rig(tube, entry(juce::WMKControl::entryTypeAhead));
        // Choice 2 is none of the expected results, so each case has to move the value.
        rig.show(2.0f);
        rig.focus();
        rig.type(c.typed);
        EXPECT_EQ(rig.plain(), c.committed) << c.typed;
    }
}

// Presses without a release between them are what key repeat delivers. The first opens the
// gesture, every one steps, and only the release closes it.
TEST(ControlKeys, AHeldArrowIsOneGestureOfManySteps)
{
    ControlRig rig(frequency);
    rig.show(1000.0f);
    rig.focus();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rig.press(arrow(up)));
    EXPECT_EQ(rig.listener.changes, 5);
    EXPECT_EQ(rig.listener.begins, 1);
    EXPECT_EQ(rig.listener.ends, 0);
    // The arrow's gesture is counted in slot 1, apart from the mouse's in slot 0.
    EXPECT_EQ(rig.parameter->gestureCounts[1], 1);
    EXPECT_TRUE(rig.release(up));
    EXPECT_EQ(rig.listener.ends, 1);
    EXPECT_EQ(rig.openGestures(), 0);

    // Losing the focus ends a held arrow's gesture too.
    rig.press(arrow(down));
    // Moving the focus to the editor takes it from the control while the key is still down.
    rig.editor.grabKeyboardFocus();
    EXPECT_EQ(rig.openGestures(), 0);
    EXPECT_EQ(rig.listener.ends, 2);
}

// Calling focusGained() directly makes the control forget the held arrow without a focus loss
// before it, which would have closed the gesture.
TEST(ControlKeys, GainingTheFocusForgetsHeldKeysWithoutKeyUps)
{
    ControlRig rig(frequency);
    rig.show(1000.0f);
    rig.focus();
    rig.press(arrow(up));
    ASSERT_EQ(rig.listener.begins, 1);
    // Moves the clock on, so that the focus time checked below cannot be the one from the first
    // focus.
    rig.clocks.advance(40);
    rig.control->focusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_EQ(rig.control->mFocusTime, rig.clocks.wallMs);
    // The release reaches no keyUp, so the gesture the press opened is not ended by it.
    EXPECT_FALSE(rig.release(up));
    EXPECT_EQ(rig.listener.ends, 0);
    // The next press is a fresh one: it steps again.
    int const changes = rig.listener.changes;
    EXPECT_TRUE(rig.press(arrow(up)));
    EXPECT_EQ(rig.listener.changes, changes + 1);
}

// Each press goes to the next point of a grid chosen by the modifiers: Shift takes the coarse one
// and Ctrl the fine one. For Output Gain from 0 that means steps of 0.5 normally, 0.1 with Ctrl
// and 3 with Shift.
TEST(ControlKeys, StepsFollowTheGranularityGrids)
{
    struct Case
    {
        const char* what;
        float start;
        int key;
        int modifiers;
        // One expected plain value per press, in order; the length also sets how many presses are
        // made.
        std::vector<float> values;
    };
    int const shift = juce::ModifierKeys::shiftModifier;
    int const ctrl = juce::ModifierKeys::ctrlModifier;
    // The standard frequency step depends on the side of 1000 Hz: 999 goes up by 1 and 1000 by 10,
    // and on the way down 1010 gives 1000, then 999. The coarse steps follow the third-octave
    // list, 630, 800, 1000, 1250, 1600.
    Case const cases[] = {
        {"standard up from 999 Hz", 999.0f, up, 0, {1000.0f, 1010.0f}},
        {"standard down from 1010 Hz", 1010.0f, down, 0, {1000.0f, 999.0f}},
        {"coarse up from 1000 Hz", 1000.0f, up, shift, {1250.0f, 1600.0f}},
        {"coarse down from 1000 Hz", 1000.0f, down, shift, {800.0f, 630.0f}},
        {"up at the maximum", 20000.0f, up, 0, {20000.0f}},
        {"Output Gain standard", 0.0f, up, 0, {0.5f, 1.0f}},
        {"Output Gain fine with Ctrl", 0.0f, up, ctrl, {0.1f, 0.2f}},
        {"Output Gain coarse with shift", 0.0f, down, shift, {-3.0f, -6.0f}},
    };
    for (auto const& c : cases)
    {
        ControlRig rig(std::string(c.what).starts_with("Output Gain") ? parameterNamed("Output Gain") : frequency);
        rig.show(c.start);
        rig.focus();
        std::vector<float> values;
        for (std::size_t i = 0; i < c.values.size(); ++i)
        {
            rig.press(arrow(c.key, c.modifiers));
            // Releasing after each press makes every step a first press with a gesture of its own.
            rig.release(c.key);
            rig.refresh();
            values.push_back(rig.plain());
        }
        // The floats are compared exactly, so steps must land on the grid value itself and may not
        // pile up rounding errors.
        EXPECT_EQ(values, c.values) << c.what;
    }
}

// The parameter's last choice is 2: one step up leads to 0 with wrapping and stays at 2 without
// it.
TEST(ControlKeys, ChoicesStopOrWrapAtTheirEnds)
{
    std::uint32_t const vu = parameterNamed("VU Meter Mode");
    for (bool wrap : {false, true})
    {
        ControlRig rig(vu, entry(juce::WMKControl::entryNone, wrap));
        rig.show(2.0f);
        rig.focus();
        rig.press(arrow(up));
        rig.release(up);
        EXPECT_EQ(rig.plain(), wrap ? 0.0f : 2.0f) << wrap;
        EXPECT_EQ(rig.openGestures(), 0) << wrap;
    }
}

// With all three choices hidden, a wrapping search finds nothing to stop at. It has to end by
// itself, change nothing and leave no gesture open.
TEST(ControlKeys, WrappingOverAListWithoutAnOfferedChoiceEndsWithoutAChange)
{
    std::uint32_t const vu = parameterNamed("VU Meter Mode");
    ScopedDefinitionTables tables;
    tables.definition(vu).hiddenChoices = {true, true, true};
    ControlRig rig(vu, entry(juce::WMKControl::entryNone, true));
    rig.show(1.0f);
    rig.focus();
    rig.press(arrow(up));
    rig.release(up);
    EXPECT_EQ(rig.plain(), 1.0f);
    EXPECT_EQ(rig.listener.changes, 0);
    EXPECT_EQ(rig.openGestures(), 0);
}

TEST(ControlKeys, EscapeDropsTheTextAndReturnsTheFocusToTheEditor)
{
    ControlRig rig(frequency, entry(juce::WMKControl::entryNumberOrNote));
    rig.show(100.0f);
    rig.focus();
    rig.type("440");
    EXPECT_TRUE(rig.press(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(rig.control->getEntryText().isEmpty());
    EXPECT_EQ(rig.plain(), 100.0f);
    EXPECT_EQ(rig.listener.changes, 0);
    EXPECT_TRUE(rig.editor.hasKeyboardFocus(false));

    // Return commits and, with typed entry on double click, hands the focus back as well.
    rig.control->mKeyFocusMode = 1;
    // Escape gave the focus to the editor, so the control needs it again before it can receive
    // keys.
    rig.focus();
    rig.type("440\r");
    EXPECT_EQ(rig.plain(), 440.0f);
    EXPECT_TRUE(rig.editor.hasKeyboardFocus(false));
}

TEST(ControlKeys, TabAndBacktickMoveTheFocusBetweenSiblings)
{
    ControlRig rig(frequency, entry(juce::WMKControl::entryNumber));
    // Both siblings share the rig's parameter; they only have to be able to take the focus.
    TestControl previous(rig.parameter, frequency, {});
    TestControl next(rig.parameter, frequency, {});
    previous.setBounds(200, 10, 20, 20);
    next.setBounds(240, 10, 20, 20);
    rig.editor.addAndMakeVisible(previous);
    rig.editor.addAndMakeVisible(next);
    // JUCE looks for the next and previous component within the nearest focus container, so the
    // editor is made one, and the explicit orders 1, 2 and 3 fix the sequence.
    rig.editor.setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    previous.setExplicitFocusOrder(1);
    rig.control->setExplicitFocusOrder(2);
    next.setExplicitFocusOrder(3);

    rig.focus();
    rig.type("50\t");
    EXPECT_EQ(rig.plain(), 50.0f) << "Tab commits";
    EXPECT_TRUE(next.hasKeyboardFocus(false));

    // Tab moved the focus on to the next sibling, so it is brought back to the middle control
    // first.
    rig.focus();
    rig.type("`");
    EXPECT_TRUE(previous.hasKeyboardFocus(false));
    rig.editor.removeChildComponent(&previous);
    rig.editor.removeChildComponent(&next);
}

// With tap tempo on, "t" counts as a tap and is not part of the text. Losing the focus drops the
// tap and the pending "12" together, without committing either.
TEST(ControlKeys, LosingTheFocusClearsTheTextAndForgetsTheTaps)
{
    juce::WMKControl::ControlOptions options = entry(juce::WMKControl::entryNumber);
    options.tapTempo = true;
    ControlRig rig(frequency, options);
    rig.focus();
    rig.type("t");
    EXPECT_TRUE(rig.control->getTapState()->hasTap);
    rig.type("12");
    rig.editor.grabKeyboardFocus();
    EXPECT_TRUE(rig.control->getEntryText().isEmpty());
    EXPECT_FALSE(rig.control->getTapState()->hasTap);
    EXPECT_EQ(rig.listener.changes, 0);
}

} // namespace control_keys_test
