#pragma once

#include "plugin/state/StateSnapshot.h"
#include "plugin/state/WMKUndoableAction.h"

/** An undoable change of parameter values: perform applies the after-state, undo the before-state (message thread). */
class ChangeAction : public WMKUndoableAction
{
public:
    ChangeAction(WMKStateOwner* owner, std::weak_ptr<WMKPresetSelection> const& controller)
        : before(owner, controller), after(owner, controller), processor(owner)
    {
    }

    bool perform() override
    {
        after.apply();
        return true;
    }

    bool undo() override
    {
        before.apply();
        return true;
    }

    StateSnapshot before;
    StateSnapshot after;
    WMKStateOwner* processor;
};
