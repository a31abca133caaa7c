#pragma once

/**
    Root of the switchers that change a discrete state without a click (audio
    thread of its owner): the state in effect, the latest request and the flags
    of a change. Not a resettable module: owners reset it explicitly.

    Owners and the product's switch logic read and write the fields directly.
*/
template <typename T, typename State>
class QVLSwitcheroo
{
public:
    virtual ~QVLSwitcheroo() = default;

    /** Puts `state` into effect at once with no change running. */
    virtual void reset(State state) noexcept = 0;
    /** Speed of the next change: a full fade lasts `milliseconds`; 0 makes changes instant. */
    virtual void setFadeTime(T milliseconds) noexcept = 0;

    /**
        Requests `state`. While a change runs the request is compared with the
        state being changed to, otherwise with the state in effect; a request
        once pending keeps following the latest call.
    */
    void setState(State state) noexcept
    {
        State const& compared = fading ? requested : current;
        if (!(state == compared))
            pending = true;
        if (pending)
            requested = state;
    }

    /** In effect; while a change runs, the state being left. */
    State current{};
    State requested{};
    /** A change is running. */
    bool fading = false;
    /** A request has not been started yet. */
    bool pending = false;
    /** Milliseconds. */
    T fadeTime = 0;
};
