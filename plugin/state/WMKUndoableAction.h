#pragma once

/** An undoable change (message thread). A false result stops the undo or redo step it occurs in. */
class WMKUndoableAction
{
public:
    virtual ~WMKUndoableAction() = default;

    /** Applies the change (again); true on success. */
    virtual bool perform() = 0;
    /** Reverts the change; true on success. */
    virtual bool undo() = 0;
};
