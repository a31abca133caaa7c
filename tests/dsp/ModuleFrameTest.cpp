/*
 * Builds small trees of logging modules and checks that a reset registry reaches them in
 * construction order, that a module leaves its registry when destroyed, and that either may die
 * first. A module registers in its base constructor with the registry in its config and can own a
 * second registry for its sub-modules, so a reset walks down the tree. The last tests cover the
 * settings of the multichannel base and a value that throws when read while empty.
 */
#include "dsp/core/QVLAudioBase.h"
#include "dsp/core/QVLAudioBaseM.h"
#include "dsp/core/QVLChecked.h"
#include "dsp/core/QVLResettable.h"
#include "dsp/core/QVLResetter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace module_frame_test {

namespace
{

using Log = std::vector<std::string>;

/** A module that logs its own clearing, then resets its sub-modules. */
class Probe : public QVLAudioBase
{
public:
    // The base is constructed first, so the module is already registered before name and log are
    // set.
    Probe(QVLAudioConfig const& config, std::string name, Log& log) : QVLAudioBase(config), name(std::move(name)), log(log) {}

    // Logging before the base call puts an owner ahead of its sub-modules in the log, because the
    // base then resets the children.
    void reset() noexcept override
    {
        log.push_back(name);
        QVLAudioBase::reset();
    }

    /** Builds sub-modules named name.1, name.2, ... in the module's own registry. */
    Probe& addChild()
    {
        // makeChildren() supplies this module's own registry, so the child registers here and not
        // with the engine.
        QVLAudioConfig childConfig{blockSize, sampleRate, makeChildren()};
        subModules.push_back(std::make_unique<Probe>(childConfig, name + "." + std::to_string(subModules.size() + 1), log));
        // The reference stays valid when the vector grows, since the probe itself lives on the
        // heap. Returning the child lets calls be chained to go one level deeper.
        return *subModules.back();
    }

    std::string name;
    Log& log;
    // Members of the derived class are destroyed before the base, so sub-modules leave the
    // children registry while it still exists.
    std::vector<std::unique_ptr<Probe>> subModules;
};

/** Registers through its base, then fails while building its members. */
class FailingProbe : public QVLAudioBase
{
public:
    // The base is complete when the body throws, so its destructor runs and removes the entry,
    // although FailingProbe's own destructor does not.
    explicit FailingProbe(QVLAudioConfig const& config) : QVLAudioBase(config) { throw std::runtime_error("member failed"); }
};

// Walks raw pointers in a live list, so no module may join or leave this registry during the
// resets.
void resetAll(QVLResetter const& registry)
{
    for (auto* module : registry.modules)
        module->reset();
}

class ResetRegistry : public ::testing::Test
{
protected:
    std::unique_ptr<Probe> make(std::string name) { return std::make_unique<Probe>(config, std::move(name), log); }

    std::shared_ptr<QVLResetter> engine = std::make_shared<QVLResetter>();
    // Copies the shared pointer, so engine must be declared first, and the registry has two
    // holders in the fixture.
    QVLAudioConfig config{64, 48000.0, engine};
    Log log;
};

TEST_F(ResetRegistry, ResetsTheTreeDepthFirstInConstructionOrder)
{
    auto a = make("a");
    // The chained call makes a.1 and then a.1.1 below it; the next line adds a.2 to a itself.
    a->addChild().addChild();
    a->addChild();
    auto b = make("b");
    b->addChild();

    resetAll(*engine);

    EXPECT_EQ(log, (Log{"a", "a.1", "a.1.1", "a.2", "b", "b.1"}));
    // Sub-modules register with their owner, not with the engine.
    EXPECT_EQ(engine->modules, (std::vector<QVLResettable*>{a.get(), b.get()}));
}

TEST_F(ResetRegistry, ModuleWithoutChildrenRunsOnlyItsOwnClearing)
{
    auto a = make("a");
    a->reset();
    EXPECT_EQ(log, (Log{"a"}));
    // The children registry isn't created until a sub-module is built.
    EXPECT_EQ(a->children, nullptr);
}

TEST_F(ResetRegistry, ModuleWithoutRegistryIsReachedOnlyByAnExplicitReset)
{
    Probe loose(QVLAudioConfig{64, 48000.0, nullptr}, "loose", log);
    // Having no parent registry doesn't stop a module from keeping one for its own sub-modules.
    loose.addChild();
    auto a = make("a");

    resetAll(*engine);
    EXPECT_EQ(log, (Log{"a"}));

    log.clear();
    loose.reset();
    EXPECT_EQ(log, (Log{"loose", "loose.1"}));
}

TEST_F(ResetRegistry, DestroyingAModuleRemovesOnlyItsEntryAndKeepsTheOrder)
{
    auto a = make("a");
    auto b = make("b");
    auto c = make("c");

    // This is the unique_ptr's reset(), which destroys the module, unlike a->reset(), which clears
    // it. The list goes from a, b, c to b, c, then d is appended, and removing c leaves b, d.
    a.reset();
    EXPECT_EQ(engine->modules, (std::vector<QVLResettable*>{b.get(), c.get()}));

    auto d = make("d");
    c.reset();
    EXPECT_EQ(engine->modules, (std::vector<QVLResettable*>{b.get(), d.get()}));
    resetAll(*engine);
    EXPECT_EQ(log, (Log{"b", "d"}));
}

TEST_F(ResetRegistry, ModulesOutliveTheirRegistryHarmlessly)
{
    auto a = make("a");
    a->addChild();
    auto b = make("b");

    // The config holds the registry too, so both holders must let go; modules keep just a weak
    // reference to their parent.
    config.resetter.reset();
    engine.reset(); // the last holder: the registry is gone
    EXPECT_TRUE(a->parent.expired());

    // Destruction must skip the dead registry (ASan reports any access to it).
    a.reset();
    b.reset();
    SUCCEED();
}

TEST_F(ResetRegistry, ChildRegistryDiesWithItsModule)
{
    auto a = make("a");
    a->addChild();
    // A weak pointer watches the registry without keeping it alive, which a shared copy would do.
    std::weak_ptr<QVLResetter> children = a->children;

    a.reset();
    EXPECT_TRUE(children.expired());
    EXPECT_TRUE(engine->modules.empty());
}

TEST_F(ResetRegistry, AModuleThatFailsDuringConstructionLeavesNoEntry)
{
    auto a = make("a");
    EXPECT_THROW(FailingProbe{config}, std::runtime_error);
    EXPECT_EQ(engine->modules, (std::vector<QVLResettable*>{a.get()}));
    resetAll(*engine);
    EXPECT_EQ(log, (Log{"a"}));
}

TEST(AudioBase, MultichannelBaseKeepsEverySettingAndRegisters)
{
    auto engine = std::make_shared<QVLResetter>();
    // The config is a temporary, so the checks below read what the module stored for itself.
    QVLAudioBaseM module(QVLAudioConfigM{256, 96000.0, engine, 2});
    EXPECT_EQ(module.blockSize, 256u);
    EXPECT_EQ(module.sampleRate, 96000.0);
    EXPECT_EQ(module.numChannels, 2u);
    EXPECT_EQ(engine->modules, (std::vector<QVLResettable*>{&module}));
}

TEST(Checked, ReadingAnEmptyValueThrowsAndChangesNothing)
{
    QVLChecked<int> index;
    EXPECT_FALSE(index.isValid());
    try
    {
        (void) index.get();
        FAIL() << "no exception";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "QVLChecked: value not valid");
    }
    EXPECT_FALSE(index.isValid());
    // A second read must throw as well, so the failed first one left no value behind.
    EXPECT_THROW((void) index.get(), std::runtime_error);
}

TEST(Checked, StoredValueIsReturned)
{
    QVLChecked<int> index;
    index = 3;
    EXPECT_TRUE(index.isValid());
    EXPECT_EQ(index.get(), 3);
    // Zero is an ordinary stored value and must not be mistaken for empty.
    index = 0;
    EXPECT_EQ(index.get(), 0);

    QVLChecked<std::string> name{std::string("tape")};
    EXPECT_TRUE(name.isValid());
    EXPECT_EQ(name.get(), "tape");
}

} // namespace

} // namespace module_frame_test
