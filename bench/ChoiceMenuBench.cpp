// Building and showing "Tube Mode"'s choice menu with its drawn labels: the
// control builds the menu, JUCE opens its window, and the window with every
// row is painted once (a snapshot of the menu window through the shared
// look-and-feel). Reference in the same run: the same nine choices as a
// menu of plain text rows, shown and painted the same way. Needs a display
// (DISPLAY set, e.g. Xvfb); without one the benchmark reports an error.
// Figures: milliseconds per menu, the ratio to the text menu and the share
// of the 16.7 ms frame budget.

#include "bench/BenchSupport.h"
#include "plugin/processor/WMKAudioProcessor.h"
#include "definitions/WMKParameterDefinition.h"
#include "tests/support/RunMessageLoop.h"
#include "tests/support/XvfbAtoms.h"
#include "ui/controls/WMKIndexedControl.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

namespace choice_menu_bench {

namespace
{

constexpr double kMenuFrameBudgetMs = 1000.0 / 60.0;
constexpr std::uint32_t kTubeMode = 3;

/** The open menu's window painted once; false when no menu window showed. */
bool paintOpenMenu()
{
    if (!runMessageLoopUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000))
        return false;
    auto* const window = juce::Component::getCurrentlyModalComponent();
    auto const snapshot = window->createComponentSnapshot(window->getLocalBounds());
    benchsupport::keep(snapshot.getWidth());
    return true;
}

void closeMenus(std::function<bool()> const& closed)
{
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopUntil(closed, 2000);
}

/** Mean milliseconds of show over rounds, each followed (untimed) by closing the menu. */
double millisecondsPerMenu(std::function<bool()> const& show, std::function<bool()> const& closed, int rounds)
{
    double total = 0.0;
    for (int i = 0; i < rounds; ++i)
    {
        auto const start = std::chrono::steady_clock::now();
        bool const shown = show();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        closeMenus(closed);
        if (!shown)
            return -1.0;
    }
    return total / rounds;
}

void BM_tubeModeChoiceMenu(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr || !keepWindowManagerAtoms())
    {
        state.SkipWithError("no display: run under Xvfb");
        return;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    auto const shared = juce::WMKLookAndFeelWrapper::getShared();
    juce::LookAndFeel::setDefaultLookAndFeel(&shared->lookAndFeel);
    {
        juce::WMKAudioProcessor processor(QVLPublicDSP::EngineFactory{}, "");
        juce::Component window;
        window.setSize(300, 100);
        window.addToDesktop(0);
        window.setVisible(true);
        auto control = std::make_unique<juce::WMKIndexedControl>(processor.getHostParameters()[kTubeMode], kTubeMode);
        auto const& bounds = parameterDefinitions[kTubeMode].bounds;
        control->setBounds(10, 10, static_cast<int>(bounds.width), static_cast<int>(bounds.height));
        window.addAndMakeVisible(*control);

        auto const showDrawn = [&] {
            control->showChoiceMenu();
            return paintOpenMenu();
        };
        auto const drawnClosed = [&] { return control->openMenus() == 0; };

        // The reference: the same choices as text rows, with the same options.
        juce::PopupMenu textMenu;
        auto const drawnMenu = control->buildChoiceMenu();
        for (juce::PopupMenu::MenuItemIterator it(drawnMenu); it.next();)
        {
            auto const id = it.getItem().itemID;
            textMenu.addItem(id, juce::String::fromUTF8(parameterDefinitions[kTubeMode].shortLabels[id - 1]));
        }
        bool textOpen = false;
        auto const showText = [&] {
            textOpen = true;
            textMenu.showMenuAsync(control->choiceMenuOptions(), [&](int) { textOpen = false; });
            return paintOpenMenu();
        };
        auto const textClosed = [&] { return !textOpen; };

        for (auto _ : state)
        {
            bool const shown = showDrawn();
            closeMenus(drawnClosed);
            if (!shown)
                break;
        }
        double const drawnMs = millisecondsPerMenu(showDrawn, drawnClosed, 20);
        double const textMs = millisecondsPerMenu(showText, textClosed, 20);
        control.reset();
        window.removeFromDesktop();
        if (drawnMs < 0.0 || textMs < 0.0)
        {
            state.SkipWithError("no menu window appeared");
        }
        else
        {
            state.counters["ms_per_menu"] = drawnMs;
            state.counters["of_text_menu"] = drawnMs / textMs;
            state.counters["of_frame_budget"] = drawnMs / kMenuFrameBudgetMs;
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

} // namespace

BENCHMARK(BM_tubeModeChoiceMenu)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace choice_menu_bench
