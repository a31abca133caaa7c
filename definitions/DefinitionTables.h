#pragma once

#include "definitions/QVLDspParameterDescriptor.h"
#include "definitions/WMKParameterDefinition.h"

#include <array>
#include <cstdint>

/**
    The descriptor of parameter `index` (0 to 47, not checked) as the value
    mapping, the value text and the controls read it: the product's
    dspParameterDescriptors entry, or the installed replacement's. Any thread.
*/
QVLDspParameterDescriptor const& parameterDescriptor(uint32_t index) noexcept;

/**
    Replacement tables for tests of paths that no product record takes: once
    installed, parameterDefinitions and parameterDescriptor read them instead
    of the product's tables (the DSP's own descriptor pointer is not
    affected). A null pointer goes back to the product's table. Install and
    remove before and after anything reads them; the tables must outlive
    their installation. The pointers are published with release and read
    with acquire, so readers on other threads see complete tables.
*/
namespace DefinitionTableOverride
{

using Definitions = std::array<WMKParameterDefinition, 48>;
using Descriptors = std::array<QVLDspParameterDescriptor, 48>;

void installDefinitions(Definitions const* definitions) noexcept;
void installDescriptors(Descriptors const* descriptors) noexcept;

/** The installed replacements, null when the product's tables are read. */
Definitions const* installedDefinitions() noexcept;
Descriptors const* installedDescriptors() noexcept;

} // namespace DefinitionTableOverride
