/*
 * Turns keyboard input on a focused control into parameter changes, either steps from the arrow
 * keys or values typed as text. keyDown passes a key to dispatchKeyDown, which sends arrows
 * through beginKeyStep to stepBy and nextValue, and characters to typeEntryCharacter. The text
 * gathers in mEntryText until commitEntry parses it with typedValue or commitTypeAhead and hands a
 * plain value to commitTypedValue. An arrow's gesture, opened on press, is closed on release, on
 * focus loss or after an exception. Losing focus discards unfinished text, so a commit has to come
 * before the focus moves.
 */
#include "ui/controls/WMKControl.h"

#include "definitions/DefinitionTables.h"
#include "ui/controls/WMKControlPainter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <string>

namespace juce
{

namespace control_keys_detail
{
bool isArrow(int keyCode) noexcept
{
    return keyCode == juce::KeyPress::upKey || keyCode == juce::KeyPress::downKey
           || keyCode == juce::KeyPress::leftKey || keyCode == juce::KeyPress::rightKey;
}

/** Note numbers of the letters in octave 4; -1 for other characters. */
int noteNumber(juce::juce_wchar letter) noexcept
{
    switch (juce::CharacterFunctions::toUpperCase(letter))
    {
    case 'C': return 60;
    case 'D': return 62;
    case 'E': return 64;
    case 'F': return 65;
    case 'G': return 67;
    case 'A': return 69;
    case 'B': return 71;
    default: return -1;
    }
}

bool isNoteLetter(juce::juce_wchar c) noexcept
{
    return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
}

/**
    The decimal number at the start of text (sign, digits, point), read
    without the locale. Unset when there is none or it is not finite as a float.
*/
QVLChecked<float> leadingNumber(std::string const& text)
{
    double value = 0.0;
    auto const* first = text.data();
    auto const* last = text.data() + text.size();
    // from_chars stops at the first character it cannot use, so "2.5k" gives 2.5 and the caller
    // deals with the suffix. A leading plus sign is not accepted.
    auto const [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc{} || end == first)
        return {};
    // A double too large for a float becomes infinite here, which the next test turns into an
    // unset result.
    auto const narrowed = static_cast<float>(value);
    if (!std::isfinite(narrowed))
        return {};
    return narrowed;
}

/** The entry patterns (ECMAScript); a candidate must match as a whole. */
enum class EntryPattern
{
    number,
    numberWithFraction,
    numberOrNote,
    fraction,
};

// The expressions are compiled once, on the first call. The array is indexed by the enum value, so
// both lists must stay in the same order. Each pattern also accepts unfinished text such as "1/"
// or "1.", because it is tested after every typed character.
std::regex const& entryPattern(EntryPattern which)
{
    static std::regex const patterns[] = {
        std::regex(R"(^\-?\d*\.?\d*[Kk]?$)"),
        std::regex(R"(^\-?\d*[\.\/]?\d*[KkTtDd]?$)"),
        std::regex(R"(^\-?\d*\.?\d*[Kk]?$|^[A-Ga-g][#b]?\-?\d*$)"),
        std::regex(R"(^\d*\/?\d*$)"),
    };
    return patterns[static_cast<int>(which)];
}

/** Moves v onto the grid of step (halves away from zero), without clamping. */
float onGrid(float v, StepFraction step) noexcept
{
    float const n = static_cast<float>(step.numerator);
    float const d = static_cast<float>(step.denominator);
    float q = v * d / n;
    // The constant is the largest float below 0.5; adding a full 0.5 to 0.49999997 would round up
    // to 1. With a step of 1/10, 0.37 gives q = 3.7, which truncates to 4 after the addition and
    // returns 0.4.
    q = std::trunc(q + std::copysign(0.49999997f, q));
    return q * n / d;
}
} // namespace control_keys_detail

// ---- Focus

bool WMKControl::isEventTarget(juce::Component* component)
{
    if (mKeysSuspended)
        return false;
    return juce::WMKKeyHandler::isEventTarget(component);
}

void WMKControl::focusGained(juce::Component::FocusChangeType cause)
{
    runGuarded([&] {
        if (cause == juce::Component::focusChangedByMouseClick)
            mFocusTime = mEnvironment.wallClock();
        forgetAllKeys();
        mNeedsRepaint = true;
    });
}

void WMKControl::focusLost(juce::Component::FocusChangeType)
{
    // Text that was not committed is dropped here, and a later tap starts a new series.
    runGuarded([this] {
        if (mTapState)
            mTapState->hasTap = false;
        clearEntry();
    });
    runGuarded([this] { releaseAllKeys(); });
    runGuarded([this] { endKeyboardGestureIfOpen(); });
    mNeedsRepaint = true;
}

void WMKControl::endKeyboardGestureIfOpen()
{
    // The count check makes this harmless when no keyboard gesture is open, so key release, focus
    // loss and the failure path can all call it.
    if (mParameter->gestureCounts[1] > 0)
        mParameter->endGestureForSource(1);
}

// ---- Keys

bool WMKControl::keyDown(juce::WMKKeyHandler::HeldKey& key)
{
    // Passing true also accepts focus held by a child component.
    if (!hasKeyboardFocus(true))
        return false;
    try
    {
        return dispatchKeyDown(key);
    }
    catch (...)
    {
        // The change is dropped; a keyboard gesture it opened ends here rather than at the key's release.
        runGuarded([this] { endKeyboardGestureIfOpen(); });
        return true;
    }
}

bool WMKControl::dispatchKeyDown(juce::WMKKeyHandler::HeldKey& key)
{
    int const code = key.key.getKeyCode();
    auto const modifiers = key.key.getModifiers();
    if (code == juce::KeyPress::tabKey)
    {
        // The commit must come first, because moving the focus runs focusLost, which clears the
        // entry.
        commitEntry();
        // Only Shift on its own goes backwards; Ctrl+Shift+Tab moves forwards. Mouse buttons are
        // masked out so that a held button does not spoil the comparison.
        bool const shiftOnly = modifiers.withoutMouseButtons() == juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
        moveKeyboardFocusToSibling(!shiftOnly);
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        commitEntry();
        if (mKeyFocusMode == 1)
            returnFocusToEditor();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        // Unlike Return, Escape throws the typed text away and gives up the focus in every key
        // focus mode.
        clearEntry();
        returnFocusToEditor();
        return true;
    }
    if (code == juce::KeyPress::backspaceKey)
        return deleteLastEntryCharacter();
    if (control_keys_detail::isArrow(code))
    {
        // Stepping starts from the parameter's value, so half-typed text is abandoned rather than
        // committed.
        clearEntry();
        beginKeyStep(key);
        return true;
    }
    // A character typed with Ctrl or Alt held is a shortcut, never text.
    if (modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;
    return typeEntryCharacter(key.key.getTextCharacter());
}

bool WMKControl::keyUp(juce::WMKKeyHandler::HeldKey& key)
{
    if (!control_keys_detail::isArrow(key.key.getKeyCode()))
        return false;
    runGuarded([this] { endKeyboardGestureIfOpen(); });
    return true;
}

void WMKControl::beginKeyStep(juce::WMKKeyHandler::HeldKey const& key)
{
    // Auto-repeat presses step again inside the gesture that the first press opened, since a
    // single release ends it.
    if (!key.isRepeat)
        mParameter->beginGestureForSource(1);
    int const code = key.key.getKeyCode();
    int const modifiers = key.key.getModifiers().getRawFlags();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        stepUp(modifiers);
    else
        stepDown(modifiers);
}

// ---- Stepping

void WMKControl::stepUp(int modifiers)
{
    stepBy(modifiers, true);
}

void WMKControl::stepDown(int modifiers)
{
    stepBy(modifiers, false);
}

void WMKControl::stepBy(int modifiers, bool up)
{
    clearEntry();
    StepGranularity const mode = granularityFor(modifiers);
    // The stored value is normalised, so it is converted to a plain value and put on the fine
    // grid. nextValue compares it exactly with the range ends and snap entries, which a small
    // conversion error would defeat.
    float const x = quantiseParameterValue(mIndex, StepGranularity::fine, parameterFromNormalised(mIndex, mValue.load()));
    auto const next = [&](float v) { return up ? nextValueUp(mode, v) : nextValueDown(mode, v); };
    float n = next(x);
    if (mDefinition.automationKind == AutomationKind::discrete)
    {
        // Each pass moves by at least one value, so a list is walked in at most twice its length
        // (with wrap); the bound only keeps a list without any acceptable value from looping.
        int passes = 2 * std::max(1, mParameter->getNumSteps()) + 2;
        // Rejected values are skipped in the direction of travel: if 4 is not allowed, stepping up
        // from 3 in ones lands on 5.
        while (!(mParameter->isValueAllowed(n) && acceptsStepValue(mode, x, n)))
        {
            // Without wrap, reaching the end on a rejected value leaves the parameter as it was.
            bool const atEnd = up ? n >= mDefinition.maxValue : n <= mDefinition.minValue;
            if ((!mOptions.wrap && atEnd) || --passes <= 0)
                return;
            n = next(n);
        }
    }
    setPlainValueAndNotify(n);
}

float WMKControl::nextValueUp(StepGranularity mode, float x)
{
    return nextValue(mode, x, true);
}

float WMKControl::nextValueDown(StepGranularity mode, float x)
{
    return nextValue(mode, x, false);
}

// Finds the neighbour of x in one direction, from the snap list in coarse mode if there is one,
// otherwise from the step grid. The grid can differ from place to place, so the step is looked up
// again for each position.
float WMKControl::nextValue(StepGranularity mode, float x, bool up)
{
    using control_keys_detail::onGrid;
    // "from" is the end that the movement heads towards, and "to" is the opposite end. With wrap
    // on and a range of 0 to 10, stepping up from exactly 10 gives 0; any other value takes the
    // normal path first.
    float const from = up ? mDefinition.maxValue : mDefinition.minValue;
    float const to = up ? mDefinition.minValue : mDefinition.maxValue;
    if (mOptions.wrap && x == from)
        return to;
    auto const& snaps = mDefinition.snapValues;
    if (mode == StepGranularity::coarse && !snaps.empty())
    {
        // p: the first entry not below x.
        auto const p = std::lower_bound(snaps.begin(), snaps.end(), x);
        if (!up)
            return p == snaps.begin() ? snaps.front() : *std::prev(p);
        if (p == snaps.end())
            return snaps.back();
        if (*p > x)
            return *p;
        return std::next(p) != snaps.end() ? *std::next(p) : *p;
    }
    auto const beyond = [up](float a, float b) { return up ? a > b : a < b; };
    // Rounding x to the grid may already be the whole step: with a step of 1, going up from 3.7
    // returns 4. From 3.2 it rounds back to 3, so the loop below has to look for the next grid
    // point.
    float const f = onGrid(x, parameterStepFraction(mIndex, mode, x));
    if (beyond(f, x))
        return f;
    // The end of the range on its own grid.
    float const end = onGrid(from, parameterStepFraction(mIndex, mode, from));
    // NaN would fail both exit tests of the loop, and a value already at the end has nowhere
    // further to go.
    if (std::isnan(f) || f == end)
        return f;
    float r = f;
    float g = f;
    // Moves r by small nudges until its rounded position g differs from f in the right direction
    // or reaches the end. From f = 3 with a step of 1 and nudges of 0.1, r climbs to about 3.5,
    // where g becomes 4.
    do
    {
        auto const nudge = parameterNudge(mIndex, up, r);
        float const size = static_cast<float>(nudge.numerator) / static_cast<float>(nudge.denominator);
        r = quantiseParameterValue(mIndex, StepGranularity::fine, up ? r + size : r - size);
        g = onGrid(r, parameterStepFraction(mIndex, mode, r));
    } while (!(beyond(g, f) || g == end));
    return g;
}

// ---- Typed entry

void WMKControl::clearEntry()
{
    if (mOptions.entryMode == entryNone)
        return;
    mEntryText.set({});
    // Type-ahead digits are cleared without asking for a repaint.
    if (mOptions.entryMode != entryTypeAhead)
    {
        markPainterDirty();
        mPainterDataDirty = true;
        mNeedsRepaint = true;
    }
}

bool WMKControl::deleteLastEntryCharacter()
{
    auto const mode = mOptions.entryMode;
    // False leaves the key unhandled when there is nothing to delete. Type-ahead digits cannot be
    // edited this way.
    if ((mode != entryNumber && mode != entryNumberOrNote && mode != entryFraction) || mEntryText.text.isEmpty())
        return false;
    mEntryText.set(mEntryText.text.dropLastCharacters(1));
    mCaretPhase = 0.0f;
    markPainterDirty();
    mPainterDataDirty = true;
    mNeedsRepaint = true;
    return true;
}

bool WMKControl::typeAheadNeedsTwoDigits() const
{
    auto const& hidden = mDefinition.hiddenChoices;
    if (hidden.empty())
        return mDefinition.maxValue >= 10.0f;
    // Looks for the last choice that is not hidden. Choices are typed counting from 1, so index 9
    // is entered as 10 and is the first to need two digits. If all are hidden, one digit is
    // enough.
    for (std::size_t i = hidden.size(); i-- > 0;)
        if (!hidden[i])
            return i >= 9;
    return false;
}

bool WMKControl::matchesEntryPattern(juce::String const& candidate) const
{
    using namespace control_keys_detail;
    std::string const text = candidate.toStdString();
    switch (mOptions.entryMode)
    {
    case entryNumber:
        // The fraction variant adds the slash and the T and D suffixes that typedValue reads as
        // note lengths.
        return std::regex_match(text, entryPattern(mFractionEntry ? EntryPattern::numberWithFraction : EntryPattern::number));
    case entryNumberOrNote: return std::regex_match(text, entryPattern(EntryPattern::numberOrNote));
    case entryFraction: return std::regex_match(text, entryPattern(EntryPattern::fraction));
    default: return false;
    }
}

bool WMKControl::typeEntryCharacter(juce::juce_wchar c)
{
    bool const empty = mEntryText.text.isEmpty();
    // 0x60 is the backtick. On an empty entry it moves the focus to the previous control, like
    // Shift+Tab.
    if (empty && c == 0x60)
    {
        commitEntry();
        moveKeyboardFocusToSibling(false);
        return true;
    }
    // Tapping needs an empty entry, since later in the text a T can be the suffix of a fraction
    // such as "1/4T".
    if (empty && (c == 't' || c == 'T') && mOptions.tapTempo)
    {
        tapTempo(1, mEnvironment.wallClock());
        return true;
    }
    if (mOptions.entryMode == entryTypeAhead && c >= '0' && c <= '9')
    {
        if (typeAheadNeedsTwoDigits())
        {
            // A second digit may follow, so the text is kept with its time and a pending flag
            // instead of being committed at once.
            mTypeAheadTime = mEnvironment.steadyClock();
            mTypeAheadPending = true;
            mEntryText.set(mEntryText.text + juce::String::charToString(c));
        }
        else
        {
            mEntryText.set(mEntryText.text + juce::String::charToString(c));
            commitEntry();
        }
        return true;
    }
    if (c == 0 || (empty && juce::CharacterFunctions::isWhitespace(c)))
        return false;
    // The character is tried on a copy. If the result does not fit the pattern, the entry stays
    // unchanged and the key is reported as unhandled.
    juce::String const candidate = mEntryText.text + juce::String::charToString(c);
    if (!matchesEntryPattern(candidate))
        return false;
    mEntryText.set(candidate);
    mCaretPhase = 0.0f;
    markPainterDirty();
    mPainterDataDirty = true;
    return true;
}

bool WMKControl::commitEntry()
{
    juce::String const text = mEntryText.text;
    if (text.isEmpty())
        return true;
    if (mOptions.entryMode == entryTypeAhead)
    {
        commitTypeAhead();
        return true;
    }
    // The text is parsed before it is cleared. When it yields no value, the entry still empties
    // and the parameter keeps its value.
    auto const value = typedValue(text);
    mEntryText.set({});
    if (value.isValid())
        commitTypedValue(value.get());
    return true;
}

void WMKControl::commitTypeAhead()
{
    mTypeAheadPending = false;
    auto const number = control_keys_detail::leadingNumber(mEntryText.text.toStdString());
    // Typed numbers count from 1 and values from 0, so "3" selects 2. "0" and unreadable text both
    // end up as 0.
    float k = number.isValid() ? number.get() - 1.0f : 0.0f;
    if (!(k > 0.0f))
        k = 0.0f;
    float v = quantiseParameterValue(mIndex, StepGranularity::fine, k);
    if (!mParameter->isValueAllowed(v))
    {
        // Searches outwards in whole steps for the nearest allowed value on each side. From 4 with
        // 2 and 5 allowed, the distances are 2 and 1, so 5 wins; on a tie the higher value is
        // taken. If neither side has one, the entry is dropped without a change.
        QVLChecked<float> below;
        QVLChecked<float> above;
        for (float d = v; d > mDefinition.minValue && !below.isValid();)
            if (mParameter->isValueAllowed(d -= 1.0f))
                below = d;
        for (float u = v; u < mDefinition.maxValue && !above.isValid();)
            if (mParameter->isValueAllowed(u += 1.0f))
                above = u;
        if (below.isValid() && above.isValid())
            v = (v - below.get() < above.get() - v) ? below.get() : above.get();
        else if (below.isValid())
            v = below.get();
        else if (above.isValid())
            v = above.get();
        else
        {
            mEntryText.set({});
            return;
        }
    }
    mEntryText.set({});
    commitTypedValue(v);
    mPainter->animations[typeAheadAnimation].start();
}

void WMKControl::commitTypedValue(float plain)
{
    auto const apply = [&] {
        setPlainValueAndNotify(plain);
        markPainterDirty();
        mPainterDataDirty = true;
        mNeedsRepaint = true;
    };
    if (mDefinition.valueMode == 1)
    {
        // A momentary parameter's gesture ends with the key's release.
        mParameter->beginGestureForSource(1);
        apply();
    }
    else
    {
        changeInGesture(1, apply);
    }
}

// Converts typed text to a plain value: a note name to a frequency, a fraction to a quotient or a
// tempo-based time, a number with K to thousands, or a plain number. The text must not be empty.
// The order of the tests matters, because a fraction also contains digits and would otherwise be
// read as its first number.
QVLChecked<float> WMKControl::typedValue(juce::String const& text) const
{
    using namespace control_keys_detail;
    std::string const t = text.toStdString();
    bool const hasDigit = text.containsAnyOf("0123456789");

    if (isNoteLetter(text[0]))
    {
        int n = noteNumber(text[0]);
        if (text.length() > 1 && text[1] == '#')
            ++n;
        else if (text.length() > 1 && text[1] == 'b')
            --n;
        // Without digits the note stays in octave 4. "Bb3" starts at 71, drops to 70 for the flat,
        // and loses 12 for the octave, giving 58. The limit of 143 is B in octave 10, so "B#10" is
        // unset, as is "Cb-1".
        if (hasDigit)
        {
            auto const digits = t.find_first_of("0123456789");
            auto const octaveText = t.substr(digits > 0 && t[digits - 1] == '-' ? digits - 1 : digits);
            int octave = 0;
            auto const [end, error] = std::from_chars(octaveText.data(), octaveText.data() + octaveText.size(), octave);
            if (error == std::errc{} && octave >= -1 && octave <= 10)
            {
                n += 12 * (octave - 4);
                if (n < 0 || n > 143)
                    return {};
            }
        }
        // The base is the twelfth root of two, and note 69 is A at 440 Hz. "A5" is note 81, one
        // octave higher, and gives about 880.
        return static_cast<float>(440.0 * std::pow(1.05946309436, n - 69));
    }

    auto const slash = t.find('/');
    if (hasDigit && slash != std::string::npos)
    {
        auto const a = leadingNumber(t.substr(0, slash));
        std::string const second = t.substr(slash + 1);
        auto const b = leadingNumber(second);
        // An unfinished fraction falls back to the number before the slash: "3/" gives 3, while
        // "/4" has none and is unset.
        if (!a.isValid() || !b.isValid())
            return leadingNumber(t);
        float const quotient = a.get() / b.get();
        double const tempo = mHostTempo.isValid() ? mHostTempo.get() : 0.0;
        // Without fraction entry or a usable host tempo the plain quotient is the value, so "3/8"
        // gives 0.375. Division by zero is not finite and gives no value.
        if (!(mFractionEntry && tempo != 0.0 && std::isfinite(tempo)))
            return std::isfinite(quotient) ? QVLChecked<float>(quotient) : QVLChecked<float>();
        double q = quotient;
        if (!second.empty() && second.back() == 'T')
            q *= 2.0 / 3.0;
        else if (!second.empty() && second.back() == 'D')
            q *= 1.5;
        // 240 / tempo is the length of four beats in seconds. At 120, "1/4" gives 0.25 * 2 = 0.5
        // s, "1/4T" a third of a second and "1/4D" 0.75 s. Style 8 turns 0.5 s into 500 ms, and
        // style 5 into its reciprocal, 2 per second.
        double const seconds = q * 240.0 / tempo;
        double value = seconds;
        auto const style = static_cast<std::int32_t>(mDefinition.valueStyle);
        if (style == 8)
            value = seconds * 1000.0;
        else if (style == 5)
        {
            if (!(seconds > 0.0))
                return {};
            value = 1.0 / seconds;
        }
        auto const narrowed = static_cast<float>(value);
        return std::isfinite(narrowed) ? QVLChecked<float>(narrowed) : QVLChecked<float>();
    }

    if (hasDigit && text.containsAnyOf("kK"))
    {
        auto const number = leadingNumber(t);
        // The product is tested too, since a finite number can overflow a float when multiplied by
        // 1000. "2.5k" gives 2500.
        if (!number.isValid() || !std::isfinite(number.get() * 1000.0f))
            return {};
        return number.get() * 1000.0f;
    }
    if (hasDigit)
        return leadingNumber(t);
    // Text such as "-" or "." passes the entry patterns but holds no number.
    return {};
}

} // namespace juce
