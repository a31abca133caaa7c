#include "tests/support/RealTimeGuard.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace guard_reports_test {

namespace
{
using RealTimeGuard::Kind;

/** The planted faults' shared object, opened as a host opens a plug-in. */
class PlantedFaults
{
public:
    PlantedFaults() : mHandle(dlopen(VARN_TEST_PLANTED_FAULTS, RTLD_LOCAL | RTLD_NOW)) {}
    ~PlantedFaults()
    {
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    PlantedFaults(PlantedFaults const&) = delete;
    PlantedFaults& operator=(PlantedFaults const&) = delete;

    using Function = void (*)();
    Function get(char const* name) const
    {
        return mHandle != nullptr ? reinterpret_cast<Function>(dlsym(mHandle, name)) : nullptr;
    }

private:
    void* mHandle;
};

/** Runs f on a thread of its own, marked as an audio thread when marked. */
void runOnAThread(PlantedFaults::Function f, bool marked)
{
    std::thread t([f, marked] {
        if (marked)
        {
            RealTimeGuard::AudioThread audio;
            f();
        }
        else
            f();
    });
    t.join();
}

struct Plant
{
    char const* function;
    Kind kind;
    /** What the report must name: the call the guard caught. */
    char const* call;
};

// Each fault, planted in code opened with dlopen and called on a marked
// thread, is counted under its kind and reported with the function that made
// it; the same calls on an unmarked thread, and a function that does nothing,
// leave no trace.
TEST(RealTimeGuard, ReportsEachPlantedFaultWithItsPlace)
{
    if (!RealTimeGuard::isActive())
        GTEST_SKIP() << "the sanitizers replace the functions the guard watches";
    PlantedFaults plants;
    Plant const cases[] = {
        {"plantedLock", Kind::lock, "pthread_mutex_lock"},
        {"plantedAllocation", Kind::allocation, "malloc"},
        {"plantedSleep", Kind::blockingCall, "usleep"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.function);
        auto const f = plants.get(c.function);
        ASSERT_NE(f, nullptr) << dlerror();

        RealTimeGuard::clear();
        runOnAThread(f, false);
        EXPECT_EQ(RealTimeGuard::events(), 0) << RealTimeGuard::report();

        RealTimeGuard::clear();
        runOnAThread(f, true);
        EXPECT_GE(RealTimeGuard::events(c.kind), 1);
        std::string const report = RealTimeGuard::report();
        EXPECT_NE(report.find(c.call), std::string::npos) << report;
        EXPECT_NE(report.find(c.function), std::string::npos) << report;
        EXPECT_NE(report.find("PlantedFaults.cpp"), std::string::npos) << report;
    }

    auto const nothing = plants.get("plantedNothing");
    ASSERT_NE(nothing, nullptr);
    RealTimeGuard::clear();
    runOnAThread(nothing, true);
    EXPECT_EQ(RealTimeGuard::events(), 0) << RealTimeGuard::report();
}
} // namespace

} // namespace guard_reports_test
