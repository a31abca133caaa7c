#pragma once

#include <cstdint>
#include <cstring>

/**
    The last result of a function of one double, kept, and the function not
    run again, while the argument keeps its bit pattern (one thread). Filters
    redesigned at every sample while one control moves redo only what that
    control reaches; the comparison is by bits, so 0 and −0 count apart, as
    do NaNs of different patterns.
*/
template <typename Result>
class QVLKeptResult
{
public:
    /** compute(argument), or the kept result when the argument is bit for bit the last one. */
    template <typename Compute>
    Result const& of(double argument, Compute&& compute) noexcept
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &argument, sizeof bits);
        if (!known || bits != lastArgument)
        {
            result = compute(argument);
            lastArgument = bits;
            known = true;
        }
        return result;
    }

private:
    uint64_t lastArgument = 0;
    Result result{};
    bool known = false;
};
