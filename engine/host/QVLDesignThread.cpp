#include "engine/host/QVLDesignThread.h"

#include "dsp/fir/QVLFIRDesignQueue.h"
#include "engine/host/QVLBackgroundPriority.h"

#include <mutex>

std::shared_ptr<QVLDesignThread> QVLDesignThread::acquire()
{
    static std::mutex lock;
    static std::weak_ptr<QVLDesignThread> current;
    std::lock_guard<std::mutex> guard(lock);
    if (auto running = current.lock())
        return running;
    std::shared_ptr<QVLDesignThread> started(new QVLDesignThread());
    current = started;
    return started;
}

// Equalisers see a runner from here on; requests they post before the loop
// starts are served when it does. The loop runs below every audio thread, so
// that a design never delays a block, even on a core the two share.
QVLDesignThread::QVLDesignThread() : mThread(std::make_unique<QVLSingleFunctionWorkThread>())
{
    QVLFIRDesignQueue& queue = QVLFIRDesignQueue::process();
    queue.attachRunner();
    try
    {
        mThread->post([&queue] {
            QVLBackgroundPriority::lowerCallingThread();
            queue.run();
        });
    }
    catch (...)
    {
        mThread.reset();
        queue.detachRunner();
        throw;
    }
}

QVLDesignThread::~QVLDesignThread()
{
    QVLFIRDesignQueue& queue = QVLFIRDesignQueue::process();
    queue.stop();
    mThread.reset();
    queue.detachRunner();
}
