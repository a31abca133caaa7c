#pragma once

#include <cstdint>

namespace juce
{

/**
    The parameter controls' look-and-feel interface, a base of the shared
    look-and-feel. The controls live a floor above the toolkit, so a control
    is seen here only through what the look-and-feel reads of it: its
    parameter index. juce::WMKControl implements Control and names this
    interface WMKControl::LookAndFeelMethods.
*/
class WMKControlLookAndFeelMethods
{
public:
    /** What the look-and-feel reads of a parameter control. */
    class Control
    {
    public:
        virtual ~Control() = default;

        /** The parameter the control stands for, 0 to 47. */
        virtual int getParameterIndex() const noexcept = 0;
    };

    virtual ~WMKControlLookAndFeelMethods() = default;

    /**
        The ARGB colour of a control's parameter in the theme applied last.
        Throws std::out_of_range("array::at") for an index outside 0 to 47.
    */
    virtual std::uint32_t getControlColour(Control const& control) const = 0;
};

} // namespace juce
