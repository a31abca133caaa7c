/*
 * Moves ownership of the two machines between the audio thread and the design thread through
 * atomic slots, one Exchange per machine. bring() sets wanted and wakes the queue; runJob() then
 * builds the machine and publishes it in built, where a later bring() collects it. release() goes
 * the other way, placing a machine in leaving for runJob() to delete. Without a runner on the
 * queue, bring() builds on the calling thread and release() keeps the machine.
 */
#include "product/tape/TapeMachines.h"

#include "dsp/core/QVLAwaitOffline.h"

namespace QVL0047AnalogTape
{

namespace
{
constexpr int kMachineKeys[] = {0, 1, 2, 3, 4, 5};

QVLFIRDesignQueue& queue() noexcept
{
    return QVLFIRDesignQueue::process();
}
} // namespace

template <typename Machine>
bool TapeMachines::takeBuilt(std::unique_ptr<Machine>& here, Exchange& exchange) noexcept
{
    // Swapping in null takes the machine out exactly once, and the acquire side makes everything
    // the design thread wrote into it visible here. The cast below holds because each Exchange
    // carries a single machine type.
    AnalogTapeBase* built = exchange.built.exchange(nullptr, std::memory_order_acq_rel);
    if (built == nullptr)
        return false;
    here.reset(static_cast<Machine*>(built));
    return true;
}

// The machines register nowhere: the configuration they get has no registry.
TapeMachines::TapeMachines(QVLAudioConfigM const& config, bool oversample)
    : QVLResettable(config.resetter),
      mConfig{config.blockSize, config.sampleRate, nullptr, config.numChannels},
      mOversample(oversample)
{
    tapeI = build<AnalogTapeI>();
    // Registered last, once the first machine and both exchanges exist, since the queue may run
    // the job from here on.
    queue().addJob(*this);
}

TapeMachines::~TapeMachines()
{
    // Leaves the queue before the slots are emptied; a machine published after the deletes would
    // have no owner.
    queue().removeJob(*this);
    for (Exchange* exchange : {&mFirst, &mSecond})
    {
        delete exchange->built.exchange(nullptr);
        delete exchange->leaving.exchange(nullptr);
    }
}

void TapeMachines::awaitWhile(bool const* flag) noexcept
{
    // Remembered as well as passed on, so that machines built later get the same flag in build().
    mAwaited = flag;
    if (tapeI)
        tapeI->mMachineEq.awaitDesignsWhile(flag);
    if (tapeII)
        tapeII->mMachineEq.awaitDesignsWhile(flag);
}

template <typename Machine>
std::unique_ptr<Machine> TapeMachines::build() const
{
    auto machine = std::make_unique<Machine>(mConfig, mOversample);
    // Enters every key now, so that later parameter writes find their records.
    for (int key : kMachineKeys)
        machine->setParameter(key, 0.0f);
    machine->mMachineEq.awaitDesignsWhile(mAwaited);
    return machine;
}

bool TapeMachines::bring(Kind kind) noexcept
{
    return kind == Kind::first ? bring(tapeI, mFirst) : bring(tapeII, mSecond);
}

bool TapeMachines::prepare(Kind kind) noexcept
{
    return kind == Kind::first ? prepare(tapeI, mFirst) : prepare(tapeII, mSecond);
}

// Built here, the machine equals one built with the tape: its equaliser
// keeps the in-place designer that designs the first kernel in the first
// block, where one built on the design thread waits for that thread.
template <typename Machine>
bool TapeMachines::prepare(std::unique_ptr<Machine>& here, Exchange& exchange) noexcept
{
    // A machine already finished by the design thread is used before another is built.
    if (here || takeBuilt(here, exchange))
        return true;
    try
    {
        here = build<Machine>();
    }
    catch (...)
    {
        return false;
    }
    return true;
}

template <typename Machine>
bool TapeMachines::bring(std::unique_ptr<Machine>& here, Exchange& exchange) noexcept
{
    if (here)
        return true;
    // Taken before asking again, so that a machine is never built twice.
    if (takeBuilt(here, exchange))
        return true;
    // Nobody would serve a request without a runner, so the machine is built on the calling
    // thread.
    if (!queue().hasRunner())
    {
        try
        {
            here = build<Machine>();
        }
        catch (...)
        {
            return false;
        }
        return true;
    }
    // Only the call that turns wanted from false to true clears the old failure and wakes the
    // queue; calls repeated while the build is pending do neither.
    if (!exchange.wanted.exchange(true, std::memory_order_acq_rel))
    {
        exchange.failed.store(false, std::memory_order_relaxed);
        queue().wake();
    }
    if (mAwaited != nullptr && *mAwaited)
        awaitBuild(exchange);
    // False here usually means the build is still under way; the caller asks again later.
    return takeBuilt(here, exchange);
}

void TapeMachines::awaitBuild(Exchange const& exchange) const noexcept
{
    // A failed build also ends the wait, as built would then stay null.
    awaitOffline([&exchange] {
        return exchange.built.load(std::memory_order_acquire) != nullptr
               || exchange.failed.load(std::memory_order_acquire);
    });
}

void TapeMachines::release(Kind kind) noexcept
{
    if (kind == Kind::first)
        release(tapeI, mFirst);
    else
        release(tapeII, mSecond);
}

template <typename Machine>
void TapeMachines::release(std::unique_ptr<Machine>& here, Exchange& exchange) noexcept
{
    if (!queue().hasRunner())
        return;
    // A machine built but not yet collected is taken first, so that it can leave too.
    if (!here && !takeBuilt(here, exchange))
        return;
    AnalogTapeBase* empty = nullptr;
    // Succeeds only when the slot is empty. If the previous machine has not been deleted yet, this
    // one stays owned by here and a later call can try again. After success the slot owns it, so
    // here must let go without deleting.
    if (exchange.leaving.compare_exchange_strong(empty, here.get(), std::memory_order_acq_rel))
    {
        (void)here.release();
        queue().wake();
    }
}

void TapeMachines::reset() noexcept
{
    if (tapeI)
        tapeI->reset();
    if (tapeII)
        tapeII->reset();
    QVLResettable::reset();
}

void TapeMachines::runJob() noexcept
{
    serve<AnalogTapeI>(mFirst);
    serve<AnalogTapeII>(mSecond);
}

// A machine built here designs even its first equaliser kernel on this
// thread: its in-place designer goes at once.
template <typename Machine>
void TapeMachines::serve(Exchange& exchange) noexcept
{
    // Frees the departing machine before a new one is allocated, which keeps peak memory down.
    delete exchange.leaving.exchange(nullptr, std::memory_order_acq_rel);
    // An uncollected machine in built blocks a new build, as storing over it would leak it.
    if (!exchange.wanted.load(std::memory_order_acquire) || exchange.built.load(std::memory_order_acquire) != nullptr)
        return;
    try
    {
        auto machine = build<Machine>();
        machine->mMachineEq.retireDesigners();
        // Published only when fully set up: the release store pairs with the acquire in
        // takeBuilt().
        exchange.built.store(machine.release(), std::memory_order_release);
    }
    catch (...)
    {
        exchange.failed.store(true, std::memory_order_release);
    }
    // Cleared after success and failure alike, once the outcome is stored; following a failure,
    // the next bring() can therefore ask again.
    exchange.wanted.store(false, std::memory_order_release);
}

} // namespace QVL0047AnalogTape
