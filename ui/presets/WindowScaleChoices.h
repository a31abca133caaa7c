#pragma once

/**
    The neighbours of the current window size among the offered sizes
    (80, 100, 120, 140 and 200 %), for the window-size buttons and commands.
*/
struct WindowSizeChoice
{
    /** The largest permitted size is above the current one. */
    bool canGrow = false;
    /** The smallest permitted size is below the current one. */
    bool canShrink = false;
    /** The percentage one step below the closest permitted size. */
    float smaller = 100.0f;
    /** The percentage one step above the closest permitted size. */
    float larger = 100.0f;
};

/**
    A size k is permitted when minimumWidth <= (k / 100) x baseWidth <=
    maximumWidth, compared in float. No permitted size gives {false, false,
    100, 100}. Otherwise canGrow and canShrink compare the last and first
    permitted size with currentPercent; the closest size is the first with the
    least distance from currentPercent (ties go to the smaller), and smaller
    and larger are its permitted neighbours, or itself at either end.
    Any thread; pure.
*/
WindowSizeChoice windowScaleChoices(int currentPercent, unsigned minimumWidth, unsigned maximumWidth,
                                    unsigned baseWidth) noexcept;
