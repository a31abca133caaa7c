#pragma once

#include <stdexcept>
#include <utility>

/** Optional value whose read throws when nothing was stored (any thread, one at a time). */
template <typename T>
class QVLChecked
{
public:
    QVLChecked() = default;
    QVLChecked(T v) : value(std::move(v)), valid(true) {}

    /** Copy-assigns into the stored value, so a value that owns storage can reuse what it has. */
    QVLChecked& operator=(T const& v)
    {
        value = v;
        valid = true;
        return *this;
    }

    QVLChecked& operator=(T&& v)
    {
        value = std::move(v);
        valid = true;
        return *this;
    }

    bool isValid() const noexcept { return valid; }

    /** A copy of the stored value; throws std::runtime_error when none was stored. */
    T get() const { return ref(); }

    /** The stored value itself, without a copy; throws like get(). */
    T const& ref() const
    {
        if (!valid)
            throw std::runtime_error("QVLChecked: value not valid");
        return value;
    }

private:
    T value{};
    bool valid = false;
};
