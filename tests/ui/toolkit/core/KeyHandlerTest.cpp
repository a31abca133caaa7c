#include "ui/toolkit/core/WMKKeyHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace key_handler_test {

namespace
{
/** How the owner's hooks answer in one case. */
struct Owner
{
    bool swallowRepeats = false;
    /** Key codes whose presses keyDown consumes. */
    std::set<int> consumedDowns{65, 66, 67};
    /** Key codes whose releases keyUp consumes. */
    std::set<int> consumedUps;
    /** A key whose keyDown moves the focus away, so that the owner releases all keys. */
    int releasesAll = -1;
    /** A key whose keyDown forgets all keys without keyUp. */
    int forgetsAll = -1;
    /** A key whose keyDown throws. */
    int throws = -1;
};

Owner swallowingRepeats()
{
    Owner owner;
    owner.swallowRepeats = true;
    return owner;
}

Owner consumingDownsOf(std::set<int> keyCodes)
{
    Owner owner;
    owner.consumedDowns = std::move(keyCodes);
    return owner;
}

Owner consumingUpsOf(std::set<int> keyCodes)
{
    Owner owner;
    owner.consumedUps = std::move(keyCodes);
    return owner;
}

Owner releasingAllOn(int keyCode)
{
    Owner owner;
    owner.releasesAll = keyCode;
    return owner;
}

Owner forgettingAllOn(int keyCode)
{
    Owner owner;
    owner.forgetsAll = keyCode;
    return owner;
}

Owner throwingOn(int keyCode)
{
    Owner owner;
    owner.throws = keyCode;
    return owner;
}

/**
    A key-driven widget built without a window, with its own clock and its own
    idea of which keys are down. Its hooks write to a log:
    "down65@100/100" (key, time, press time; "r" for a repeat), "up65@200/100".
*/
class KeyedComponent : public juce::Component, public juce::WMKKeyHandler
{
public:
    explicit KeyedComponent(Owner const& ownerToBe)
        : WMKKeyHandler([this] { return clock; }, [this](int keyCode) { return down.count(keyCode) != 0; }),
          owner(ownerToBe)
    {
        swallowRepeats = owner.swallowRepeats;
    }

    bool keyDown(HeldKey& event) override
    {
        EXPECT_EQ(event.time, event.pressTime);
        EXPECT_EQ(event.originatingComponent, static_cast<juce::Component*>(this));
        int const keyCode = event.key.getKeyCode();
        log << " down" << keyCode << '@' << event.time << '/' << event.pressTime << (event.isRepeat ? "r" : "");
        if (keyCode == owner.throws)
            throw std::runtime_error("keyDown");
        if (keyCode == owner.releasesAll)
            releaseAllKeys();
        if (keyCode == owner.forgetsAll)
            forgetAllKeys();
        return owner.consumedDowns.count(keyCode) != 0;
    }

    bool keyUp(HeldKey& event) override
    {
        int const keyCode = event.key.getKeyCode();
        log << " up" << keyCode << '@' << event.time << '/' << event.pressTime << (event.isRepeat ? "r" : "");
        return owner.consumedUps.count(keyCode) != 0;
    }

    /** The held keys as "65@100 66@110" (key code, press time). */
    std::string held() const
    {
        std::ostringstream text;
        for (auto const& [keyCode, record] : getHeldKeys())
        {
            EXPECT_EQ(keyCode, record.key.getKeyCode());
            text << (text.tellp() > 0 ? " " : "") << keyCode << '@' << record.pressTime;
        }
        return text.str();
    }

    std::int64_t clock = 0;
    std::set<int> down;
    std::ostringstream log;

private:
    Owner owner;
};

/**
    Steps: "t100" sets the clock; "p65" JUCE reports key 65 pressed on the
    owner (and down from then on); "x65" the same on another component; "u65"
    key 65 is up from now on (nothing reported yet); "s" JUCE reports a key
    going up on the owner, "o" on another component, "S" a key going down on
    the owner; "f" the owner loses the focus; "g" the owner forgets all keys. Each reported event adds its
    result to the log: " p65=1", " s=0".
*/
struct SequenceCase
{
    char const* name;
    Owner owner;
    char const* steps;
    char const* log;
    char const* held;
};

void PrintTo(SequenceCase const& sequence, std::ostream* os)
{
    *os << sequence.steps;
}

class KeyHandlerSequence : public testing::TestWithParam<SequenceCase>
{
};
} // namespace

TEST_P(KeyHandlerSequence, SendsThesePairedEvents)
{
    KeyedComponent owner(GetParam().owner);
    // JUCE calls the handler as the component's key listener.
    juce::KeyListener& listener = owner;
    juce::Component other;
    std::istringstream steps(GetParam().steps);
    std::string step;
    // Each result is taken before it is logged, since the hooks log during the call.
    auto report = [&](std::string const& what, bool result) { owner.log << ' ' << what << '=' << result; };
    while (steps >> step)
    {
        int const number = step.size() > 1 ? std::stoi(step.substr(1)) : 0;
        switch (step[0])
        {
        case 't':
            owner.clock = number;
            break;
        case 'p':
            owner.down.insert(number);
            report(step, listener.keyPressed(juce::KeyPress(number), &owner));
            break;
        case 'x':
            report(step, listener.keyPressed(juce::KeyPress(number), &other));
            break;
        case 'u':
            owner.down.erase(number);
            break;
        case 's':
            report(step, listener.keyStateChanged(false, &owner));
            break;
        case 'o':
            report(step, listener.keyStateChanged(false, &other));
            break;
        case 'S':
            report(step, listener.keyStateChanged(true, &owner));
            break;
        case 'f':
            owner.releaseAllKeys();
            owner.log << " f";
            break;
        case 'g':
            owner.forgetAllKeys();
            owner.log << " g";
            break;
        default:
            FAIL() << "unknown step " << step;
        }
    }
    EXPECT_EQ(owner.log.str(), GetParam().log);
    EXPECT_EQ(owner.held(), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyHandlerSequence,
    testing::Values(
        // A repeat reaches keyDown as a repeat and moves the press time.
        SequenceCase{"Repeat", {}, "t100 p65 t150 p65 t200 u65 s",
                     " down65@100/100 p65=1 down65@150/150r p65=1 up65@200/150r s=0", ""},
        SequenceCase{"RepeatSwallowed", swallowingRepeats(), "t100 p65 t150 p65", " down65@100/100 p65=1 p65=1",
                     "65@100"},
        // A press keyDown does not consume is not kept, so its release sends nothing.
        SequenceCase{"Unconsumed", consumingDownsOf({66}), "t100 p65 u65 s", " down65@100/100 p65=0 s=0", ""},
        SequenceCase{"ReleaseOneOfTwo", {}, "t100 p65 t110 p66 t200 u65 s",
                     " down65@100/100 p65=1 down66@110/110 p66=1 up65@200/100 s=0", "66@110"},
        // Once a keyUp consumes, later released keys of the same walk go without keyUp.
        SequenceCase{"ConsumedUpEndsTheWalk", consumingUpsOf({65}), "t100 p65 p66 p67 t200 u65 u66 s",
                     " down65@100/100 p65=1 down66@100/100 p66=1 down67@100/100 p67=1 up65@200/100 s=1", "67@100"},
        SequenceCase{"UnconsumedUpWalksOn", consumingUpsOf({66}), "t100 p65 p66 p67 t200 u65 u66 s",
                     " down65@100/100 p65=1 down66@100/100 p66=1 down67@100/100 p67=1 up65@200/100 up66@200/100 s=1",
                     "67@100"},
        // Focus loss: keyUp for each held key in key-code order, at the time of release, with its last press time.
        SequenceCase{"FocusLoss", {}, "t100 p66 t110 p65 t120 p66 t200 f",
                     " down66@100/100 p66=1 down65@110/110 p65=1 down66@120/120r p66=1 up65@200/110 up66@200/120r f", ""},
        // Forgotten keys get no keyUp, now or when JUCE reports them up; later presses are fresh.
        SequenceCase{"ForgetKeys", {}, "t100 p65 p66 t200 g u65 s p66",
                     " down65@100/100 p65=1 down66@100/100 p66=1 g s=0 down66@200/200 p66=1", "66@200"},
        SequenceCase{"KeyDownForgetsAll", forgettingAllOn(66), "t100 p65 t110 p66",
                     " down65@100/100 p65=1 down66@110/110 p66=1", ""},
        // A keyDown that moves the focus away leaves nothing held and still consumes the press.
        SequenceCase{"KeyDownReleasesAll", releasingAllOn(66), "t100 p65 t110 p66",
                     " down65@100/100 p65=1 down66@110/110 up65@110/100 p66=1", ""},
        // Events from another component are not for this handler.
        SequenceCase{"OtherComponent", {}, "t100 x65 p66 u66 o", " x65=0 down66@100/100 p66=1 o=0", "66@100"},
        // A key going down never releases anything.
        SequenceCase{"KeyGoingDown", {}, "t100 p65 u65 S", " down65@100/100 p65=1 S=0", "65@100"},
        // An exception in a hook stays out of JUCE: the press counts as not consumed.
        SequenceCase{"ThrowingKeyDown", throwingOn(65), "t100 p65 p66", " down65@100/100 p65=0 down66@100/100 p66=1",
                     "66@100"}),
    [](testing::TestParamInfo<SequenceCase> const& info) { return std::string(info.param.name); });

TEST(KeyHandler, APressForwardedFromAnotherWidgetIsHeldLikeItsOwn)
{
    Owner arrows;
    arrows.consumedDowns = {juce::KeyPress::leftKey};
    KeyedComponent owner(arrows);
    juce::WMKKeyHandler::HeldKey forwarded;
    forwarded.key = juce::KeyPress(juce::KeyPress::leftKey);
    forwarded.time = 300;
    forwarded.pressTime = 300;
    forwarded.originatingComponent = &owner;
    EXPECT_TRUE(owner.pressKey(forwarded));
    EXPECT_EQ(owner.held(), std::to_string(juce::KeyPress::leftKey) + "@300");
    owner.clock = 350;
    owner.releaseAllKeys();
    EXPECT_EQ(owner.log.str(), " down" + std::to_string(juce::KeyPress::leftKey) + "@300/300 up" +
                                   std::to_string(juce::KeyPress::leftKey) + "@350/300");
}

TEST(KeyHandler, TheBaseConsumesNothingAndTargetsOnlyItsOwner)
{
    struct Plain : juce::Component, juce::WMKKeyHandler
    {
        Plain() : WMKKeyHandler([] { return std::int64_t{0}; }, [](int) { return false; }) {}
    } plain;
    juce::Component other;
    EXPECT_TRUE(plain.isEventTarget(&plain));
    EXPECT_FALSE(plain.isEventTarget(&other));
    EXPECT_FALSE(plain.isEventTarget(nullptr));
    EXPECT_FALSE(static_cast<juce::KeyListener&>(plain).keyPressed(juce::KeyPress(65), &plain));
    EXPECT_FALSE(static_cast<juce::KeyListener&>(plain).keyStateChanged(false, &plain));
}

} // namespace key_handler_test
