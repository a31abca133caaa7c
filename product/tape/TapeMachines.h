#pragma once

#include "product/tape/AnalogTapeI.h"
#include "product/tape/AnalogTapeII.h"
#include "dsp/core/QVLAudioConfig.h"
#include "dsp/core/QVLResettable.h"
#include "dsp/fir/QVLFIRDesignQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace QVL0047AnalogTape
{

/**
    The tape's two machine kernels (built with the tape on the thread that
    builds DSPs, used on the audio thread). Only the machine of the current
    mode runs. With a design thread running, the other one goes to that
    thread to be released while it is not in use, and is built there again
    when a mode asks for it, so an instance mostly holds one machine.

    The machines have no place of their own in the DSP's reset registry, as
    the design thread builds and releases them: this object takes that place
    and resets the machines that are here. A machine built again equals one
    built with the tape: its parameter records are made at once, the audio
    thread writes every value before the machine runs, and its equaliser
    designs its first kernel on the design thread.
*/
class TapeMachines : public QVLResettable, public QVLFIRDesignQueue::Job
{
public:
    enum class Kind
    {
        first,  // tapeI, modes 0 … 6
        second, // tapeII, modes 7 … 9
    };

    /**
        Builds the first machine only: the second one, about as large, is
        built when a mode asks for it (bring, or prepare before the first
        block). Throws std::bad_alloc, or the tables' errors when it cannot be
        built.
    */
    TapeMachines(QVLAudioConfigM const& config, bool oversample);
    ~TapeMachines() override;

    TapeMachines(TapeMachines const&) = delete;
    TapeMachines& operator=(TapeMachines const&) = delete;

    /**
        Preparing thread: while *flag is true (the host renders offline),
        bring() waits for a machine it asks for, and the machines' equalisers
        wait for their designs. Null (the default) never waits.
    */
    void awaitWhile(bool const* flag) noexcept;

    /**
        Audio thread: true when the machine is here, taking it over if the
        design thread has built it. Otherwise asks the design thread to build
        it and, while awaited, waits for it (a second at most); without a
        design thread it is built here. Allocates nothing while a design
        thread runs.
    */
    bool bring(Kind kind) noexcept;
    /**
        Preparing thread (a reset before playback): builds the machine here
        unless it is here, so that the first block has it even in real time.
        Allocates when it builds. False when it could not be built.
    */
    bool prepare(Kind kind) noexcept;
    /** Audio thread: with a design thread running, hands the machine (or one just built) over for release there. */
    void release(Kind kind) noexcept;

    /** Resets the machines that are here. */
    void reset() noexcept override;
    /** Design thread: releases the machines handed over and builds the ones asked for. */
    void runJob() noexcept override;

    std::unique_ptr<AnalogTapeI> tapeI;
    std::unique_ptr<AnalogTapeII> tapeII;

private:
    /** The hand-over of one machine between the audio thread and the design thread. */
    struct Exchange
    {
        std::atomic<AnalogTapeBase*> built {nullptr};
        std::atomic<AnalogTapeBase*> leaving {nullptr};
        std::atomic<bool> wanted {false};
        std::atomic<bool> failed {false};
    };

    template <typename Machine>
    std::unique_ptr<Machine> build() const;
    /** Takes a machine the design thread built; false when there is none. */
    template <typename Machine>
    static bool takeBuilt(std::unique_ptr<Machine>& here, Exchange& exchange) noexcept;
    template <typename Machine>
    bool bring(std::unique_ptr<Machine>& here, Exchange& exchange) noexcept;
    template <typename Machine>
    bool prepare(std::unique_ptr<Machine>& here, Exchange& exchange) noexcept;
    template <typename Machine>
    void release(std::unique_ptr<Machine>& here, Exchange& exchange) noexcept;
    template <typename Machine>
    void serve(Exchange& exchange) noexcept;
    void awaitBuild(Exchange const& exchange) const noexcept;

    QVLAudioConfigM mConfig;
    bool mOversample;
    bool const* mAwaited = nullptr;
    Exchange mFirst;
    Exchange mSecond;
};

} // namespace QVL0047AnalogTape
