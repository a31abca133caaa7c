#pragma once

#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKUndoableAction.h"
#include "dsp/core/WMKWallClock.h"

#include <cstdint>
#include <memory>
#include <vector>

/** One undo step: its actions in the order added and the wall-clock milliseconds of its creation. */
struct WMKActionSet
{
    std::vector<std::shared_ptr<WMKUndoableAction>> actions;
    int64_t creationTime = 0;
};

/**
    The undo history (message thread only, not re-entrant): actions grouped
    into steps, whole steps undone and redone, and after every change an
    announcement of whether undo and redo are possible.

    An added action joins the newest step while mStartNewSet is clear and
    opens a new step when it is set; undo and redo set it, and the parameter
    manager sets it under its own rules. Adding discards the redo tail.
    Nothing else drops steps.
*/
class WMKUndoManager
{
public:
    /** An empty history; the clock stamps new steps (the system's wall clock unless a test gives another). */
    explicit WMKUndoManager(WMKWallClock clock = systemWallClockMilliseconds);
    /** Drops the history and announces (false, false) to the slots still connected. */
    virtual ~WMKUndoManager();

    WMKUndoManager(WMKUndoManager const&) = delete;
    WMKUndoManager& operator=(WMKUndoManager const&) = delete;

    /**
        Takes ownership of a non-null action made with new and records it;
        performNow runs it first. Always true. Failures (std::bad_alloc, an
        exception from perform) propagate with the history unchanged.
    */
    bool addAction(WMKUndoableAction* action, bool performNow);
    /** Undoes the newest applied step, newest action first; false when there is nothing to undo. */
    bool undo();
    /** Redoes the oldest undone step, oldest action first; false when there is nothing to redo. */
    bool redo();
    /** Emits mUndoRedoStateChanged with the current (canUndo, canRedo). */
    void emitUndoRedoState();

    /** The time on the manager's clock, in milliseconds. */
    int64_t now() const { return mClock(); }

    WMKSignals::Signal<void(bool, bool)> mUndoRedoStateChanged;
    /** Oldest step first; room for 1000 reserved (not a limit). */
    std::vector<std::shared_ptr<WMKActionSet>> mActionSets;
    /** Number of applied steps; the sets from here on form the redo tail. */
    uint32_t mCurrentIndex = 0;
    bool mStartNewSet = true;

private:
    WMKWallClock mClock;
};
