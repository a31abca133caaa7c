#pragma once

#include "dsp/core/QVLResetter.h"

#include <algorithm>
#include <memory>

/**
    Base of every module that resets with its tree (the thread that owns the
    tree: built and destroyed there, reset on the audio thread).

    A module registers in the registry it is given while its base is built and
    leaves it when its base is destroyed; a registry that has already died is
    left alone. reset() of the base resets the module's own sub-modules in
    `children`, front to back; modules that override it clear their own state
    first and then call the base.
*/
class QVLResettable
{
public:
    explicit QVLResettable(std::shared_ptr<QVLResetter> resetter) : parent(resetter)
    {
        if (resetter)
            resetter->modules.push_back(this);
    }

    virtual ~QVLResettable()
    {
        if (auto registry = parent.lock())
        {
            auto& list = registry->modules;
            if (auto it = std::find(list.begin(), list.end(), this); it != list.end())
                list.erase(it);
        }
    }

    virtual void reset() noexcept
    {
        if (children)
            for (auto* module : children->modules)
                module->reset();
    }

    // Registered by address: copying or moving would leave a stale entry.
    QVLResettable(QVLResettable const&) = delete;
    QVLResettable& operator=(QVLResettable const&) = delete;

    /** Creates the registry for this module's sub-modules unless it exists; call before building the first of them. */
    std::shared_ptr<QVLResetter> const& makeChildren()
    {
        if (!children)
            children = std::make_shared<QVLResetter>();
        return children;
    }

    std::weak_ptr<QVLResetter> parent;
    std::shared_ptr<QVLResetter> children;
};
