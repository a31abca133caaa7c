/*
 * Keeps the history as one list cut in two by mCurrentIndex, with applied steps below it and
 * undone ones from it on. Adding cuts off the undone part, then joins or opens a step as
 * mStartNewSet decides. Undo and redo run the actions of one step and move the index by one if all
 * succeed.
 */
#include "plugin/state/WMKUndoManager.h"

#include <utility>

WMKUndoManager::WMKUndoManager(WMKWallClock clock) : mClock(std::move(clock))
{
    mActionSets.reserve(1000);
}

WMKUndoManager::~WMKUndoManager()
{
    while (!mActionSets.empty())
        mActionSets.pop_back();
    mCurrentIndex = 0;
    mStartNewSet = true;
    emitUndoRedoState();
}

bool WMKUndoManager::addAction(WMKUndoableAction* action, bool performNow)
{
    std::shared_ptr<WMKUndoableAction> owned(action);
    if (performNow)
        owned->perform();

    // Everything that can fail happens before the history changes.
    bool const opensSet = mStartNewSet || mCurrentIndex == 0;
    std::shared_ptr<WMKActionSet> newSet;
    // With nothing applied there is no step to join, so index 0 opens one even while the flag is
    // clear.
    if (opensSet)
    {
        newSet = std::make_shared<WMKActionSet>();
        newSet->creationTime = now();
        newSet->actions.push_back(owned);
    }
    else
    {
        auto& actions = mActionSets[mCurrentIndex - 1]->actions;
        // Room made here keeps the later push_back from throwing once the redo tail is gone.
        actions.reserve(actions.size() + 1);
    }

    // With 5 steps and index 3, steps 3 and 4 go; a new step then makes the index 4, a joined one
    // leaves it 3.
    mActionSets.erase(mActionSets.begin() + mCurrentIndex, mActionSets.end());
    if (opensSet)
        mActionSets.push_back(std::move(newSet));
    else
        mActionSets.back()->actions.push_back(std::move(owned));
    mStartNewSet = false;
    mCurrentIndex = static_cast<uint32_t>(mActionSets.size());
    emitUndoRedoState();
    return true;
}

bool WMKUndoManager::undo()
{
    if (mActionSets.empty() || mCurrentIndex == 0)
        return false;
    std::shared_ptr<WMKActionSet> const step = mActionSets[mCurrentIndex - 1];
    bool allUndone = true;
    for (auto action = step->actions.rbegin(); action != step->actions.rend(); ++action)
    {
        if (!(*action)->undo())
        {
            allUndone = false;
            break;
        }
    }
    // A failed action leaves the index alone, so this step stays the next to undo.
    if (allUndone)
        --mCurrentIndex;
    mStartNewSet = true;
    emitUndoRedoState();
    return true;
}

bool WMKUndoManager::redo()
{
    if (mActionSets.empty() || mCurrentIndex >= mActionSets.size())
        return false;
    std::shared_ptr<WMKActionSet> const step = mActionSets[mCurrentIndex];
    bool allPerformed = true;
    for (auto const& action : step->actions)
    {
        if (!action->perform())
        {
            allPerformed = false;
            break;
        }
    }
    if (allPerformed)
        ++mCurrentIndex;
    mStartNewSet = true;
    emitUndoRedoState();
    // True means that a step was tried, even if one of its actions failed.
    return true;
}

void WMKUndoManager::emitUndoRedoState()
{
    bool const canUndo = !mActionSets.empty() && mCurrentIndex > 0;
    bool const canRedo = !mActionSets.empty() && mCurrentIndex < mActionSets.size();
    mUndoRedoStateChanged.emit(canUndo, canRedo);
}
