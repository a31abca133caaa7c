#pragma once

// What the benchmarks of the editor's OpenGL frame share: the display and
// JUCE's message manager, the message loop, the render thread's timing and
// the editor's window.

#include "tests/support/RunMessageLoop.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/XvfbAtoms.h"

#include <juce_opengl/juce_opengl.h>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>

namespace editor_frame_support
{

inline constexpr double kFrameBudgetMs = 1000.0 / 60.0;

/** The user files go to a temporary folder, and JUCE's message manager exists. */
inline bool setUpDisplay()
{
    static bool const ready = [] {
        static TemporaryHome home;
        if (std::getenv("DISPLAY") == nullptr || !keepWindowManagerAtoms())
            return false;
        // JUCE stays up until the process ends: its shutdown at exit, after the
        // product panel has run, fails in DeletedAtShutdown::deleteAll (cause
        // not yet found), and a benchmark run has nothing to gain from it.
        [[maybe_unused]] static auto* juce = new juce::ScopedJuceInitialiser_GUI;
        return true;
    }();
    return ready;
}

/** Runs the message loop (the editor's ticks and frames) until `done` or ten seconds passed. */
template <typename Done>
inline bool pumpUntil(Done done)
{
    return runMessageLoopUntil(done, 10000.0);
}

/** Milliseconds of `work` on the context's render thread, finished with glFinish. */
template <typename Work>
inline double millisecondsOnGlThread(juce::OpenGLContext& context, Work&& work)
{
    double ms = 0.0;
    context.executeOnGLThread(
        [&](juce::OpenGLContext&) {
            auto const start = std::chrono::steady_clock::now();
            work();
            juce::gl::glFinish();
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        },
        true);
    return ms;
}

/** The editor as a window of its own on the display. */
inline void showOnDesktop(juce::Component& editor)
{
    editor.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor.setVisible(true);
}

/**
    The figures of a frame benchmark: milliseconds per frame, the share of
    the frame budget and the frame against the best of twenty bare frames
    that only clear the window (measured now, on the same context).
*/
inline void reportFrame(benchmark::State& state, juce::OpenGLContext& context, double frameMs)
{
    double bareMs = 1e300;
    for (int i = 0; i < 20; ++i)
        bareMs = std::min(bareMs, millisecondsOnGlThread(context, [] {
                              juce::gl::glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
                              juce::gl::glClear(juce::gl::GL_COLOR_BUFFER_BIT);
                          }));
    state.counters["ms_per_frame"] = frameMs;
    state.counters["of_frame_budget"] = frameMs / kFrameBudgetMs;
    state.counters["over_bare_frame"] = frameMs / bareMs;
}

} // namespace editor_frame_support
