#pragma once

#include <exception>
#include <type_traits>
#include <utility>

/**
    The guard of every entry point from the host (process, prepare, state,
    editor and timer callbacks, work-thread jobs): runs an action, lets no
    exception out, and on failure reports once and degrades.

    report is called at most once per call, and only when the action threw,
    with the exception's what() text, or with nullptr for an exception that
    is not a std::exception; a report that takes no argument is called
    without it. Whatever the report itself throws is dropped.

    Neither function allocates or locks: the action and the report are
    called in place, so on the audio thread only a failing action's report
    runs code the guard did not see.
*/
namespace QVLGuarded
{

/** The report of a failure that is simply dropped. */
struct Quiet
{
    void operator()(char const*) const noexcept {}
};

namespace detail
{
template <typename Report>
void report(Report& onFailure, char const* what) noexcept
{
    try
    {
        if constexpr (std::is_invocable_v<Report&, char const*>)
            onFailure(what);
        else
            onFailure();
    }
    catch (...)
    {
        // A report that fails has nothing left to tell.
    }
}
} // namespace detail

/** Runs action; true when it returned, false when it threw (after the report). */
template <typename Action, typename Report = Quiet>
bool run(Action&& action, Report&& onFailure = {}) noexcept
{
    try
    {
        std::forward<Action>(action)();
        return true;
    }
    catch (std::exception const& e)
    {
        detail::report(onFailure, e.what());
    }
    catch (...)
    {
        detail::report(onFailure, nullptr);
    }
    return false;
}

/** What action returns, or fallback when it threw (after the report). */
template <typename Action, typename Result, typename Report = Quiet>
Result call(Action&& action, Result fallback, Report&& onFailure = {}) noexcept
{
    static_assert(std::is_nothrow_move_constructible_v<Result>, "the fallback leaves without a throw");
    try
    {
        return std::forward<Action>(action)();
    }
    catch (std::exception const& e)
    {
        detail::report(onFailure, e.what());
    }
    catch (...)
    {
        detail::report(onFailure, nullptr);
    }
    return fallback;
}

} // namespace QVLGuarded
