/*
 * Turns nm output into text symbol names and finds the names that objects of different kernel rows
 * define. textSymbols filters one object's listing, add files the names under the object's row,
 * and clashes, called once the objects are in, reports names held by two or more rows, demangled
 * for reading.
 */
#include "tests/vector/objects/SymbolClashes.h"

#include <cstdlib>
#include <cxxabi.h>
#include <sstream>

namespace kernel_objects
{

namespace symbol_clashes_detail
{

std::string demangled(std::string const& symbol)
{
    // __cxa_demangle allocates the name with malloc, hence the free, which also accepts null. A C
    // name such as memcpy gives a non-zero status and comes back unchanged.
    int status = 0;
    char* name = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && name != nullptr ? std::string(name) : symbol;
    std::free(name);
    return result;
}

} // namespace symbol_clashes_detail

std::vector<std::string> textSymbols(std::vector<std::string> const& nmLines)
{
    std::vector<std::string> symbols;
    for (auto const& line : nmLines)
    {
        // POSIX format: name, type letter, value, size.
        std::istringstream words(line);
        std::string name, type;
        if (! (words >> name >> type) || type.size() != 1)
            continue;
        char const t = type[0];
        // T: global text; W: weak (functions, inline and template instances);
        // i: indirect function. Lower-case letters are local to their object.
        if (t == 'T' || t == 'W' || t == 'i')
            symbols.push_back(name);
    }
    return symbols;
}

void SymbolClashes::add(KernelRow row, std::string const& object, std::vector<std::string> const& symbols)
{
    // emplace keeps the row's first object: after generic.o, a second reference object with the
    // same symbol changes nothing.
    for (auto const& symbol : symbols)
        definitions_[symbol].emplace(row, object);
}

std::vector<std::string> SymbolClashes::clashes() const
{
    std::vector<std::string> found;
    for (auto const& [symbol, rows] : definitions_)
    {
        if (rows.size() < 2)
            continue;
        std::string line = symbol_clashes_detail::demangled(symbol) + " (" + symbol + ") defined by";
        for (auto const& [row, object] : rows)
            line += std::string(" ") + rowName(row) + " in " + object + ";";
        found.push_back(line);
    }
    return found;
}

} // namespace kernel_objects
