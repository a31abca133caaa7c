#pragma once

#include "dsp/fir/QVLFIRDesignQueue.h"

#include <thread>

/** Runs the process's design queue on a thread of its own for its lifetime, as a DSP host's design thread does. */
class DesignRunner
{
public:
    DesignRunner()
    {
        QVLFIRDesignQueue::process().attachRunner();
        thread = std::thread([] { QVLFIRDesignQueue::process().run(); });
    }
    ~DesignRunner()
    {
        QVLFIRDesignQueue::process().stop();
        thread.join();
        QVLFIRDesignQueue::process().detachRunner();
    }
    DesignRunner(DesignRunner const&) = delete;
    DesignRunner& operator=(DesignRunner const&) = delete;

private:
    std::thread thread;
};
