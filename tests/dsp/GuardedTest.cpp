#include "dsp/core/QVLGuarded.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace guarded_test
{

namespace
{

struct Case
{
    char const* name;
    std::function<int()> action;
    bool reportThrows;
    int expected;
    int expectedReports;
    /** What the report hears: the exception's text, or "(none)" for a non-std exception. */
    char const* expectedWhat;
};

std::vector<Case> const& cases()
{
    static std::vector<Case> const all{
        {"value passes through", [] { return 7; }, false, 7, 0, ""},
        {"std exception", []() -> int { throw std::runtime_error("table missing"); }, false, -1, 1, "table missing"},
        {"other exception", []() -> int { throw 42; }, false, -1, 1, "(none)"},
        {"report that throws", []() -> int { throw std::logic_error("bad"); }, true, -1, 1, "bad"},
    };
    return all;
}

// Each case through call() and run(): the value or the fallback comes back,
// the report runs exactly once on failure with the exception's text, and
// nothing leaves, not even what a throwing report throws.
TEST(Guarded, ReturnsTheValueOrReportsOnceAndFallsBack)
{
    for (auto const& c : cases())
    {
        for (bool const asRun : {false, true})
        {
            int reports = 0;
            std::string heard;
            auto const report = [&](char const* what) {
                ++reports;
                heard = what != nullptr ? what : "(none)";
                if (c.reportThrows)
                    throw std::runtime_error("report failed");
            };
            int result = -1;
            if (asRun)
                EXPECT_EQ(QVLGuarded::run([&] { result = c.action(); }, report), c.expectedReports == 0) << c.name;
            else
                result = QVLGuarded::call(c.action, -1, report);
            EXPECT_EQ(result, c.expected) << c.name << (asRun ? " (run)" : " (call)");
            EXPECT_EQ(reports, c.expectedReports) << c.name << (asRun ? " (run)" : " (call)");
            EXPECT_EQ(heard, c.expectedWhat) << c.name << (asRun ? " (run)" : " (call)");
        }
    }
}

// A report without an argument is called too; without a report a failure is dropped.
TEST(Guarded, TakesAReportWithoutTextOrNone)
{
    int reports = 0;
    EXPECT_EQ(QVLGuarded::call([]() -> double { throw 1; }, 0.5, [&] { ++reports; }), 0.5);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(QVLGuarded::run([] { throw std::bad_alloc(); }));
    EXPECT_TRUE(QVLGuarded::run([] {}));
}

// The guard itself allocates nothing: an audio-thread entry point may use it.
TEST(Guarded, AllocatesNothingOnTheWayThrough)
{
    int sum = 0;
    int reports = 0;
    AllocationCounter::Scope scope;
    for (int i = 0; i < 100; ++i)
    {
        QVLGuarded::run([&] { sum += i; }, [&] { ++reports; });
        sum += QVLGuarded::call([&] { return i; }, 0, [&] { ++reports; });
    }
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(sum, 2 * 4950);
    EXPECT_EQ(reports, 0);
}

} // namespace

} // namespace guarded_test
