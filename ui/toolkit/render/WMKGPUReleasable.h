#pragma once

#include <atomic>
#include <cstdint>

/**
    Base of every GPU resource the painted components use (textures and render
    targets). The resource belongs to a render context's resource list; its
    owner gives it up by raising `orphaned`, from any thread, and the render
    context deletes the GL objects on the render thread at its next sweep.

    Destructors make no GL call: a resource destroyed without a sweep simply
    forgets its GL names (they go with the GL context).
*/
class WMKGPUReleasable
{
public:
    WMKGPUReleasable() = default;
    WMKGPUReleasable(WMKGPUReleasable const&) = delete;
    WMKGPUReleasable& operator=(WMKGPUReleasable const&) = delete;
    virtual ~WMKGPUReleasable() = default;

    /** Deletes the GL objects (render thread, context current) and leaves the
        object harmless to destroy. Calling it again does nothing. */
    virtual void releaseGPUResources() = 0;

    /** Raised by the owner that no longer needs the resource (any thread);
        read by the sweep. Release on the raise, acquire in the sweep. */
    std::atomic<bool> orphaned { false };

    /** Raises `orphaned`; true when it was already raised. */
    bool orphan() noexcept { return orphaned.exchange(true, std::memory_order_acq_rel); }
};
