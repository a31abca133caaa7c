#pragma once

/**
    A value that remembers how it changed: its previous value, and whether it
    changed, rose or fell since the flags were last cleared (owner's thread).

    A value set while takeNextAsInitial is raised becomes both the value and
    the previous value, without rising or falling. Otherwise a value that
    differs (a NaN always differs) moves the old one into previous and raises
    changed, and rose or fell with the direction.
*/
template <typename T>
struct QVLChangeTracked
{
    T value{};
    T previous{};
    bool changed = false;
    bool takeNextAsInitial = false;
    bool rose = false;
    bool fell = false;

    void update(T v) noexcept
    {
        if (takeNextAsInitial)
        {
            value = previous = v;
            changed = true;
            takeNextAsInitial = false;
            return;
        }
        if (v == value)
            return;
        T const old = value;
        previous = old;
        value = v;
        rose = rose || v > old;
        fell = fell || v < old;
        changed = true;
    }

    /** Clears the flags at the end of a block; the value becomes its own previous one. */
    void endBlock() noexcept
    {
        changed = rose = fell = false;
        previous = value;
    }
};
