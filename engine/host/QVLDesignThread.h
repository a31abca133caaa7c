#pragma once

#include "engine/handover/QVLSingleFunctionWorkThread.h"

#include <memory>

/**
    The process's FIR design thread (acquired and released on the thread that
    builds and destroys DSP hosts; its job runs on its own work thread).

    One QVLSingleFunctionWorkThread runs the design queue's loop
    (QVLFIRDesignQueue::run) for every DSP host of the process, so that the
    equalisers' designers exist once per kernel length in the process, not
    once per equaliser. The thread is started by the first host and stopped
    and joined with the last one. It runs at background priority
    (QVLBackgroundPriority): the kernel gives the core to any audio thread
    that wakes while it designs.
*/
class QVLDesignThread
{
public:
    /** The running thread, started now when no host holds one. Throws std::system_error, std::bad_alloc. */
    static std::shared_ptr<QVLDesignThread> acquire();

    ~QVLDesignThread();
    QVLDesignThread(QVLDesignThread const&) = delete;
    QVLDesignThread& operator=(QVLDesignThread const&) = delete;

private:
    QVLDesignThread();

    std::unique_ptr<QVLSingleFunctionWorkThread> mThread;
};
