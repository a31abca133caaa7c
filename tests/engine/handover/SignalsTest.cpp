/*
 * Exercises signal emission, connection lifetime, argument passing and storage by letting slots
 * append to a log and comparing the whole log with the expected one, so a missing, extra or
 * misordered call shows up. The emission table builds a fresh scenario per case and runs a script
 * that emits, connects, disconnects or destroys, sometimes from inside a running slot. Weak
 * handles taken from a receiver show whether the signal still holds a connection after one side
 * has gone. Receivers keep a reference to their log, so the log has to be declared before them and
 * outlive them.
 */
#include "tests/support/AllocationCounter.h"
#include "engine/handover/WMKSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace signals_test {

namespace
{

using Log = std::vector<std::string>;

class Receiver : public WMKSignals::Trackable
{
public:
    Receiver(Log& log, std::string name) : log(log), name(std::move(name)) {}

    // Logs before running the action, so whatever the action changes can affect only entries that
    // come after this name.
    void onEvent()
    {
        log.push_back(name);
        // Emptying the member before the call makes the action run once: a second emission finds
        // it null. The callable lives on in the local while it runs.
        if (auto once = std::exchange(action, nullptr))
            once();
    }

    void onFlag(bool flag) { log.push_back(name + (flag ? ":on" : ":off")); }

    void onValues(int i, float f, bool fixed)
    {
        // std::to_string prints a float with six decimals, so 0.5f is logged as 0.500000.
        log.push_back(name + ":" + std::to_string(i) + "," + std::to_string(f) + (fixed ? ",on" : ",off"));
    }

    void onText(std::string text)
    {
        // Changes the parameter on purpose: if two slots shared one string, the second would log
        // "hi!!" instead of "hi!".
        text += "!";
        log.push_back(name + ":" + text);
    }

    // Returns a copy of the weak handles, so a test can keep one after the receiver is destroyed
    // without keeping the connection alive.
    std::vector<std::weak_ptr<WMKSignals::Lib::ConnectionBase>> tracked() const { return trackedConnections; }

    /** Runs once, inside the next onEvent. */
    std::function<void()> action;

private:
    Log& log;
    std::string name;
};

/** A void() signal with receivers a, b and c connected in that order. */
struct Scenario
{
    Scenario()
    {
        for (char const* name : {"a", "b", "c"})
            add(name);
    }

    Receiver& add(std::string const& name)
    {
        // Adding a name that is already present destroys the earlier receiver. The map may grow
        // while a slot runs, since the receivers are held by pointer and stay where they are.
        auto& r = receivers[name] = std::make_unique<Receiver>(log, name);
        signal->connect(r.get(), &Receiver::onEvent);
        return *r;
    }

    // Leaves a null entry under the name, so a script must not dereference that receiver
    // afterwards; destroying it again is harmless.
    void destroy(std::string const& name) { receivers[name].reset(); }

    // Members are destroyed in reverse order: receivers first, then the signal, then the log they
    // refer to. A script that needs the signal to go first resets it itself.
    Log log;
    std::unique_ptr<WMKSignals::Signal<void()>> signal = std::make_unique<WMKSignals::Signal<void()>>();
    std::map<std::string, std::unique_ptr<Receiver>> receivers;
};

struct SignalCase
{
    char const* name;
    std::function<void(Scenario&)> script;
    Log expected;
};

TEST(Signals, EmissionSequences)
{
    SignalCase const cases[] = {
        {"slots run in connection order on every emission",
         [](Scenario& s) {
             s.signal->emit();
             s.signal->emit();
         },
         {"a", "b", "c", "a", "b", "c"}},
        {"a slot connected during an emission runs later in the same emission",
         [](Scenario& s) {
             // The action is spent in the first emission, so the second calls d without adding it
             // again.
             s.receivers["a"]->action = [&s] { s.add("d"); };
             s.signal->emit();
             s.signal->emit();
         },
         {"a", "b", "c", "d", "a", "b", "c", "d"}},
        {"destroying a later receiver during an emission prevents its call",
         [](Scenario& s) {
             s.receivers["a"]->action = [&s] { s.destroy("c"); };
             s.signal->emit();
             s.signal->emit();
         },
         {"a", "b", "a", "b"}},
        {"disconnecting a later slot during an emission prevents its call",
         [](Scenario& s) {
             // Unlike the case above, c stays alive here; just its connection ends, while a's slot
             // is still running.
             s.receivers["a"]->action = [&s] { s.receivers["c"]->tracked()[0].lock()->disconnect(); };
             s.signal->emit();
             s.signal->emit();
         },
         {"a", "b", "a", "b"}},
        {"disconnecting an earlier slot leaves the running emission alone",
         [](Scenario& s) {
             // By the time b runs, a has already been called, so the first emission logs a, b, c
             // and the second b, c.
             s.receivers["b"]->action = [&s] { s.destroy("a"); };
             s.signal->emit();
             s.signal->emit();
         },
         {"a", "b", "c", "b", "c"}},
        {"a destroyed receiver is not called",
         [](Scenario& s) {
             s.destroy("b");
             s.signal->emit();
         },
         {"a", "c"}},
        {"a second disconnect does nothing",
         [](Scenario& s) {
             // The locked pointer keeps the connection alive through both disconnects and the
             // destruction of b, which then meets a connection that has already ended.
             auto const connection = s.receivers["b"]->tracked()[0].lock();
             connection->disconnect();
             connection->disconnect();
             s.signal->emit();
             s.destroy("b");
             s.signal->emit();
         },
         {"a", "c", "a", "c"}},
        {"receivers destroyed after their signal touch nothing",
         [](Scenario& s) {
             s.signal.reset();
             s.destroy("a");
             s.destroy("c");
             s.destroy("b");
         },
         {}},
        {"a signal whose receivers are all gone emits to nothing",
         [](Scenario& s) {
             s.destroy("a");
             s.destroy("b");
             s.destroy("c");
             s.signal->emit();
             s.add("d");
             s.signal->emit();
         },
         {"d"}},
        {"a receiver connected twice is called twice",
         [](Scenario& s) {
             // The second connection goes to the end of the order: the first emission logs a, b,
             // c, a. Destroying a ends both of its connections, so the second logs b, c.
             s.signal->connect(s.receivers["a"].get(), &Receiver::onEvent);
             s.signal->emit();
             s.destroy("a");
             s.signal->emit();
         },
         {"a", "b", "c", "a", "b", "c"}},
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scenario s;
        c.script(s);
        EXPECT_EQ(s.log, c.expected);
    }
}

TEST(Signals, EmittedAndFixedArgumentsReachTheMember)
{
    Log log;
    Receiver a(log, "a");
    Receiver b(log, "b");

    WMKSignals::Signal<void()> plain;
    // The signal itself carries nothing; the flag given to connect is stored with the connection
    // and passed on every emission.
    plain.connect(&a, &Receiver::onFlag, true);
    plain.connect(&b, &Receiver::onFlag, false);
    plain.emit();
    plain.emit();
    EXPECT_EQ(log, (Log{"a:on", "b:off", "a:on", "b:off"}));

    log.clear();
    WMKSignals::Signal<void(int, float)> values;
    // Emitted arguments come first and the fixed one follows, giving onValues(7, 0.5f, true).
    values.connect(&a, &Receiver::onValues, true);
    values.emit(7, 0.5f);
    EXPECT_EQ(log, (Log{"a:7,0.500000,on"}));

    // Every slot gets its own copy of an argument passed by value.
    log.clear();
    WMKSignals::Signal<void(std::string)> text;
    text.connect(&a, &Receiver::onText);
    text.connect(&b, &Receiver::onText);
    text.emit("hi");
    EXPECT_EQ(log, (Log{"a:hi!", "b:hi!"}));
}

// A click signal carries (state, id); its listeners take what they need from the front.
TEST(Signals, MembersTakeTheLeadingArguments)
{
    struct Listener : WMKSignals::Trackable
    {
        void requestClose() { log.push_back("close"); }
        void onState(unsigned state) { log.push_back("state " + std::to_string(state)); }
        void onStateTagged(unsigned state, char const* tag) const noexcept
        {
            log.push_back(std::string(tag) + " " + std::to_string(state));
        }
        void onBoth(unsigned state, unsigned id) { log.push_back(std::to_string(state) + "/" + std::to_string(id)); }

        // Mutable because onStateTagged is const, which lets the test cover connecting a const
        // noexcept member.
        mutable Log log;
    };

    Listener listener;
    WMKSignals::Signal<void(unsigned, unsigned)> clicked;
    clicked.connect(&listener, &Listener::requestClose);
    clicked.connect(&listener, &Listener::onState);
    // The id is dropped and the fixed tag takes the place after the state: emit(2, 9) calls
    // onStateTagged(2, "tag").
    clicked.connect(&listener, &Listener::onStateTagged, "tag");
    clicked.connect(&listener, &Listener::onBoth);
    clicked.emit(2, 9);
    clicked.emit(1, 4);
    EXPECT_EQ(listener.log, (Log{"close", "state 2", "tag 2", "2/9", "close", "state 1", "tag 1", "1/4"}));
}

// A callable connected on behalf of an owner ends with whichever of signal and
// owner goes first; either order leaves nothing behind (checked under ASan).
TEST(Signals, CallableEndsWithItsOwnerOrItsSignal)
{
    for (bool const ownerFirst : {true, false})
    {
        SCOPED_TRACE(ownerFirst ? "owner destroyed first" : "signal destroyed first");
        Log log;
        auto signal = std::make_unique<WMKSignals::Signal<void(unsigned, unsigned)>>();
        auto owner = std::make_unique<Receiver>(log, "owner");
        auto other = std::make_unique<Receiver>(log, "other");
        // The callable never uses the owner; passing it just ties the connection to the owner's
        // lifetime.
        signal->connect([&log](unsigned state, unsigned id) { log.push_back(std::to_string(state + id)); },
                        owner.get());
        signal->connect([&log](unsigned, unsigned id) { log.push_back("other " + std::to_string(id)); },
                        other.get());
        std::weak_ptr<WMKSignals::Lib::ConnectionBase> const handle = owner->tracked().at(0);

        signal->emit(2, 3);
        if (ownerFirst)
        {
            owner.reset();
            // With the owner gone its sum, 9, must not appear, while the other callable still logs
            // "other 5".
            signal->emit(4, 5);
            signal.reset();
        }
        else
        {
            signal.reset();
            // The owner is still alive here, so this shows that it holds no strong reference to
            // the connection.
            EXPECT_TRUE(handle.expired());
            owner.reset();
        }
        other.reset();
        EXPECT_EQ(log, ownerFirst ? (Log{"5", "other 3", "other 5"}) : (Log{"5", "other 3"}));
    }
}

TEST(Signals, SignalHoldsDeadConnectionsUntilItGoes)
{
    Log log;
    auto signal = std::make_unique<WMKSignals::Signal<void()>>();
    auto receiver = std::make_unique<Receiver>(log, "a");
    signal->connect(receiver.get(), &Receiver::onEvent);
    std::weak_ptr<WMKSignals::Lib::ConnectionBase> const handle = receiver->tracked()[0];

    receiver.reset();
    signal->emit();
    // Neither the receiver's destruction nor an emission releases the record; the signal keeps it,
    // merely no longer calling it.
    EXPECT_FALSE(handle.expired());
    handle.lock()->disconnect(); // already disconnected: nothing happens

    signal.reset();
    EXPECT_TRUE(handle.expired());
    EXPECT_TRUE(log.empty());
}

// A signal that outlives its receivers (the preset store's, over many rebuilds
// of the browser) drops the records of ended connections instead of piling
// them up; the live slots keep their order.
TEST(Signals, EndedConnectionsDoNotPileUp)
{
    Log log;
    WMKSignals::Signal<void()> signal;
    Receiver first(log, "first");
    Receiver last(log, "last");
    signal.connect(&first, &Receiver::onEvent);
    std::vector<std::weak_ptr<WMKSignals::Lib::ConnectionBase>> ended;
    // Two connections in each of 10000 rounds.
    ended.reserve(20000);
    for (int i = 0; i < 10000; ++i)
    {
        // Connecting the second lasting receiver halfway puts it among ended records, so dropping
        // those must not disturb the order of the live slots.
        if (i == 5000)
            signal.connect(&last, &Receiver::onEvent);
        auto owner = std::make_unique<Receiver>(log, "owner");
        signal.connect([&log] { log.push_back("transient"); }, owner.get());
        signal.connect(owner.get(), &Receiver::onEvent);
        // The handles have to be copied before the owner goes, as they are reached through it.
        for (auto const& handle : owner->tracked())
            ended.push_back(handle);
        owner.reset();
    }

    // Counted before the emission, so the records must have been dropped during the connecting and
    // destroying above. The bound leaves room for a few ended records still waiting to be dropped.
    auto const held = std::count_if(ended.begin(), ended.end(), [](auto const& h) { return !h.expired(); });
    EXPECT_LE(held, 8);
    signal.emit();
    EXPECT_EQ(log, (Log{ "first", "last" }));
}

TEST(Signals, EmissionAllocatesNothing)
{
    Log log;
    log.reserve(16);
    Receiver a(log, "a");
    Receiver b(log, "b");
    WMKSignals::Signal<void(bool)> signal;
    // Covers the emission that finds no slot at all.
    WMKSignals::Signal<void(bool)> unconnected;
    signal.connect(&a, &Receiver::onFlag);
    signal.connect(&b, &Receiver::onFlag);

    // The slots' own logging fits the reserved log and short strings.
    AllocationCounter::Scope scope;
    signal.emit(true);
    unconnected.emit(true);
    // Read before the log comparison, which builds a vector of its own and would allocate within
    // the scope.
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(log, (Log{"a:on", "b:on"}));
}

} // namespace

} // namespace signals_test
