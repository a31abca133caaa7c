#pragma once

#include "definitions/DefinitionTables.h"
#include "definitions/QVLCheckedIndexLookup.h"

#include <cstddef>

/**
    Synthetic parameter records and descriptors for the life of a test: a
    copy of the tables read at construction (the product's, or an outer
    scope's) is installed at once, so parameterDefinitions and the value
    mapping read it; edit entries through definition() and descriptor()
    before building what reads them. The previous tables come back at
    destruction. Message thread; never edits the product's tables.
*/
class ScopedDefinitionTables
{
public:
    ScopedDefinitionTables()
        : mPreviousDefinitions(DefinitionTableOverride::installedDefinitions()),
          mPreviousDescriptors(DefinitionTableOverride::installedDescriptors())
    {
        for (std::size_t i = 0; i < mDefinitions.size(); ++i)
        {
            mDefinitions[i] = parameterDefinitions[i];
            mDescriptors[i] = parameterDescriptor(static_cast<uint32_t>(i));
        }
        DefinitionTableOverride::installDefinitions(&mDefinitions);
        DefinitionTableOverride::installDescriptors(&mDescriptors);
    }

    ~ScopedDefinitionTables()
    {
        DefinitionTableOverride::installDefinitions(mPreviousDefinitions);
        DefinitionTableOverride::installDescriptors(mPreviousDescriptors);
    }

    ScopedDefinitionTables(ScopedDefinitionTables const&) = delete;
    ScopedDefinitionTables& operator=(ScopedDefinitionTables const&) = delete;

    /** The record of parameter `index`; std::out_of_range("array::at") above 47. */
    WMKParameterDefinition& definition(std::size_t index) { return checkedAt(mDefinitions, index); }
    /** The descriptor of parameter `index`; std::out_of_range("array::at") above 47. */
    QVLDspParameterDescriptor& descriptor(std::size_t index) { return checkedAt(mDescriptors, index); }

private:
    DefinitionTableOverride::Definitions mDefinitions;
    DefinitionTableOverride::Descriptors mDescriptors;
    DefinitionTableOverride::Definitions const* mPreviousDefinitions;
    DefinitionTableOverride::Descriptors const* mPreviousDescriptors;
};
