#pragma once

#include "ui/toolkit/core/WMKComponent.h"

#include <memory>
#include <vector>

namespace juce
{

/**
    The container widget: owns its widgets in `children` (derived containers
    append to it and add each as a JUCE child). Message thread only.
*/
class WMKMetaComponent : public juce::WMKComponent
{
public:
    WMKMetaComponent();
    ~WMKMetaComponent() override;

    /** Lets every JUCE child recompute what depends on its size: calls its resized, bounds unchanged. */
    void resized() override;

    /**
        While showing, or when force is set: every entry of `children` steps
        with force false, and the result is true when any of them returned
        true. Otherwise false, the children untouched.
    */
    bool updateAnimations(bool force) override;

    /**
        Raises the scaffold dirty flag of every widget in `children`, going
        down into child containers, and then this container's own.
    */
    void markTreeDirty();

    std::vector<std::shared_ptr<juce::WMKComponent>> children;
};

/**
    A container whose own painter (installed by the derived class) draws a
    background. It takes no clicks itself; its children do.
*/
class WMKMetaComponentWithBackground : public juce::WMKMetaComponent
{
public:
    WMKMetaComponentWithBackground();
    ~WMKMetaComponentWithBackground() override;
};

} // namespace juce
