#pragma once

#include "plugin/state/WMKPresetSelection.h"

#include <string>
#include <vector>

/** A preset selection that only remembers what it was asked, for tests of what undo and A/B ask of the store. */
class RecordingPresetSelection : public WMKPresetSelection
{
public:
    bool isPresetModified() const override { return modified; }

    void restoreModifiedFlag(bool flag) override
    {
        if (flag != modified)
            calls.push_back(flag ? "modified" : "unmodified");
        modified = flag;
    }

    void restorePresetSelection(juce::String uuid, bool flag) override
    {
        calls.push_back("select " + uuid.toStdString() + (flag ? " modified" : ""));
        selected = uuid;
        modified = flag;
    }

    bool modified = false;
    juce::String selected;
    std::vector<std::string> calls;
};
