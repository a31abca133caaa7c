#pragma once

#include <vector>

class QVLResettable;

/**
    Reset registry: the modules registered in it, in registration order (the
    thread that owns the module tree). Created with std::make_shared and held
    through shared_ptr by its owners and configurations, weak_ptr by the
    modules registered in it. The pointers are not owning.
*/
struct QVLResetter
{
    std::vector<QVLResettable*> modules;
};
