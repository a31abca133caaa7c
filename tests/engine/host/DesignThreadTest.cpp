// The process's FIR design thread: started by the first DSP host that needs
// it, shared by the others, stopped and joined with the last one.

#include "engine/host/QVLDesignThread.h"

#include "dsp/fir/QVLFIRDesignQueue.h"

#include <gtest/gtest.h>

namespace design_thread_test {

TEST(DesignThread, RunsWhileAnyHolderLivesAndStopsWithTheLast)
{
    QVLFIRDesignQueue const& queue = QVLFIRDesignQueue::process();
    ASSERT_FALSE(queue.hasRunner());
    auto first = QVLDesignThread::acquire();
    auto second = QVLDesignThread::acquire();
    EXPECT_EQ(first.get(), second.get()) << "one design thread for the process";
    EXPECT_TRUE(queue.hasRunner());
    first.reset();
    EXPECT_TRUE(queue.hasRunner()) << "the second holder keeps it";
    second.reset();
    EXPECT_FALSE(queue.hasRunner()) << "equalisers design in place again";

    auto again = QVLDesignThread::acquire();
    EXPECT_TRUE(queue.hasRunner()) << "a later host starts a new one";
}

} // namespace design_thread_test
