#pragma once

// Text symbols that objects of two kernel rows both define (test support for
// the symbol test). The linker keeps one copy of a weak symbol defined in two
// objects, maybe the one compiled for a wider set, so no symbol may be defined
// by two rows; within a row, repeated weak definitions are alike.

#include "tests/vector/objects/KernelObjects.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kernel_objects
{

/** The defined text symbols, strong and weak, in `nm --defined-only -P` output. */
std::vector<std::string> textSymbols(std::vector<std::string> const& nmLines);

class SymbolClashes
{
public:
    void add(KernelRow row, std::string const& object, std::vector<std::string> const& symbols);

    /** One line per symbol that two rows define: its name and where each row defines it. */
    std::vector<std::string> clashes() const;

private:
    // symbol -> row -> the first object of the row that defines it
    std::map<std::string, std::map<KernelRow, std::string>> definitions_;
};

} // namespace kernel_objects
