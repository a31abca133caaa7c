/*
 * Two independent atomic pointers, null at start, choose the tables; installing swaps a pointer
 * and copies no entries.
 */
#include "definitions/DefinitionTables.h"

#include <atomic>

namespace
{

std::atomic<DefinitionTableOverride::Definitions const*> gDefinitions{nullptr};
std::atomic<DefinitionTableOverride::Descriptors const*> gDescriptors{nullptr};

} // namespace

QVLDspParameterDescriptor const& parameterDescriptor(uint32_t index) noexcept
{
    // Loaded once, so the null test and the indexing use the same pointer even if an install lands
    // between them.
    auto const* replacement = gDescriptors.load(std::memory_order_acquire);
    // A reference kept across an install still refers to the earlier table.
    return replacement != nullptr ? (*replacement)[index] : dspParameterDescriptors[index];
}

namespace DefinitionTableOverride
{

void installDefinitions(Definitions const* definitions) noexcept
{
    gDefinitions.store(definitions, std::memory_order_release);
}

void installDescriptors(Descriptors const* descriptors) noexcept
{
    gDescriptors.store(descriptors, std::memory_order_release);
}

Definitions const* installedDefinitions() noexcept
{
    // Hands out null as it is, leaving the fallback to the caller.
    return gDefinitions.load(std::memory_order_acquire);
}

Descriptors const* installedDescriptors() noexcept
{
    return gDescriptors.load(std::memory_order_acquire);
}

} // namespace DefinitionTableOverride
