/*
 * Checks a worker thread that takes one job at a time: jobs run in posting order, a job that
 * throws leaves its text in lastJobError and the thread carries on, post blocks while the previous
 * job is running, and destruction waits for that job. Tests that must catch a job half way use two
 * Gates, one the job opens once it has begun and one that holds it back. Plain variables written
 * by jobs are read only after waitUntilIdle.
 */
#include "engine/handover/QVLSingleFunctionWorkThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace work_thread_test {

namespace
{

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

/** A one-shot signal between threads. */
struct Gate
{
    void open() { promise.set_value(); }
    void wait() const { future.wait(); }
    bool isOpen() const { return future.wait_for(0s) == std::future_status::ready; }

    std::promise<void> promise;
    // Members are initialised in declaration order, so promise must stay above future, which is
    // made from it.
    std::shared_future<void> future = promise.get_future().share();
};

struct JobCase
{
    char const* name;
    std::vector<std::function<void(Log&)>> jobs;
    Log expectedRuns;
    std::string expectedError;
};

std::function<void(Log&)> logs(std::string name)
{
    return [name](Log& log) { log.push_back(name); };
}

TEST(WorkThread, PostedJobsRunInOrderAndThrowingJobsDoNotStopTheThread)
{
    JobCase const cases[] = {
        {"no job: waitUntilIdle returns at once", {}, {}, ""},
        {"jobs posted back to back run in order", {logs("a"), logs("b"), logs("c")}, {"a", "b", "c"}, ""},
        {"a job that throws is followed by a normal one",
         {[](Log&) { throw std::runtime_error("engine failed"); }, logs("b")},
         {"b"},
         "engine failed"},
        {"a job that throws something other than an exception",
         {logs("a"), [](Log&) { throw 7; }, logs("c")},
         {"a", "c"},
         "unknown exception"},
        {"the latest failure is the one kept",
         {[](Log&) { throw std::runtime_error("first"); }, [](Log&) { throw std::logic_error("second"); }, logs("c")},
         {"c"},
         "second"},
    };

    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the thread and so destroyed after it, since the jobs write to it by
        // reference.
        Log log;
        QVLSingleFunctionWorkThread thread;
        for (auto const& job : c.jobs)
            thread.post([&log, job] { job(log); });
        thread.waitUntilIdle();
        EXPECT_EQ(log, c.expectedRuns);
        // A later job that succeeds does not clear the error: in the last case c runs after both
        // throws and the text is still "second".
        EXPECT_EQ(thread.lastJobError(), c.expectedError);
    }
}

TEST(WorkThread, EmptyJobIsReportedAndTheThreadGoesOn)
{
    QVLSingleFunctionWorkThread thread;
    // Calling an empty std::function throws std::bad_function_call; the text expected below is the
    // standard library's own what().
    thread.post(std::function<void()>{});
    std::atomic<bool> ran{false};
    thread.post([&ran] { ran = true; });
    thread.waitUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(thread.lastJobError(), "bad_function_call");
}

TEST(WorkThread, PostWaitsUntilTheRunningJobHasReturned)
{
    Log log;
    Gate started, release;
    std::atomic<bool> posted{false};
    QVLSingleFunctionWorkThread thread;

    thread.post([&] {
        log.push_back("first begins");
        started.open();
        release.wait();
        log.push_back("first ends");
    });
    started.wait();

    std::thread poster([&] {
        thread.post([&] { log.push_back("second"); });
        posted = true;
    });
    // Leaves post time to return if it does not block. A poster that starts late also leaves
    // posted false, so a busy machine does not fail the check.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(posted) << "post returned while the previous job was still running";

    release.open();
    poster.join();
    EXPECT_TRUE(posted);
    thread.waitUntilIdle();
    EXPECT_EQ(log, (Log{"first begins", "first ends", "second"}));
}

TEST(WorkThread, DestructionWaitsForTheRunningJob)
{
    Gate started, release;
    std::atomic<bool> finished{false};
    auto thread = std::make_unique<QVLSingleFunctionWorkThread>();
    thread->post([&] {
        started.open();
        release.wait();
        // Keeps the job busy after the gate opens, so a destructor that did not wait would find
        // finished still false.
        std::this_thread::sleep_for(10ms);
        finished = true;
    });
    started.wait();

    // The reset below blocks this thread until the job returns, so another thread has to open the
    // gate; the 20 ms let the reset begin first.
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        release.open();
    });
    thread.reset();
    EXPECT_TRUE(finished);
    opener.join();
}

/** Records on which thread the captured object was released. */
struct Capture
{
    static std::shared_ptr<int> make(std::thread::id& releasedOn)
    {
        // The deleter runs on whichever thread drops the last reference, so releasedOn must
        // outlive the pointer.
        return std::shared_ptr<int>(new int(0), [&releasedOn](int* p) {
            releasedOn = std::this_thread::get_id();
            delete p;
        });
    }
};

TEST(WorkThread, LastJobKeepsItsCapturesUntilReplacedOrDestroyed)
{
    std::thread::id releasedOn;
    std::thread::id const self = std::this_thread::get_id();
    {
        QVLSingleFunctionWorkThread thread;
        auto captured = Capture::make(releasedOn);
        std::weak_ptr<int> const watch = captured;
        thread.post([captured] {});
        captured.reset();
        thread.waitUntilIdle();
        EXPECT_FALSE(watch.expired()) << "the job that ran still holds its captures";

        thread.post([] {});
        // There is no wait before this check: the old job must be gone by the time post returns.
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(releasedOn, self) << "the replaced job goes on the posting thread";
    }

    releasedOn = {};
    {
        // Released with the thread, whether or not the job has run by then.
        std::thread destroyer([&] {
            QVLSingleFunctionWorkThread thread;
            thread.post([captured = Capture::make(releasedOn)] {});
        });
        // Read before join, after which get_id gives the id of no thread.
        std::thread::id const destroyerId = destroyer.get_id();
        destroyer.join();
        EXPECT_EQ(releasedOn, destroyerId);
    }
}

// Under ThreadSanitizer: several posters, waiters and failing jobs at once.
TEST(WorkThread, ConcurrentPostersStress)
{
    constexpr int kPosters = 2;
    constexpr int kJobsPerPoster = 500;
    QVLSingleFunctionWorkThread thread;
    long jobsRun = 0; // only jobs touch it; they never overlap
    std::vector<int> lastSeen(kPosters, -1);
    bool inOrder = true;

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
    {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kJobsPerPoster; ++i)
            {
                thread.post([&, p, i] {
                    // Order is checked per poster, as the two interleave freely; the start value
                    // of -1 lets job 0 pass.
                    inOrder = inOrder && lastSeen[p] == i - 1;
                    lastSeen[p] = i;
                    ++jobsRun;
                    // Jobs 99, 199, 299, 399 and 499 of each poster fail, after they have been
                    // counted. As 499 is a poster's last job, the last job of the whole run is a
                    // 499 whichever poster ends later, which fixes the final error text.
                    if (i % 100 == 99)
                        throw std::runtime_error("job " + std::to_string(i));
                });
                if (i % 50 == 0)
                {
                    thread.waitUntilIdle();
                    (void)thread.lastJobError();
                }
            }
        });
    }
    for (auto& t : posters)
        t.join();
    thread.waitUntilIdle();
    EXPECT_EQ(jobsRun, kPosters * kJobsPerPoster);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(thread.lastJobError(), "job 499");
}

} // namespace

} // namespace work_thread_test
