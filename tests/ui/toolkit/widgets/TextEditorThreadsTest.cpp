// The text field's hand-over to the render thread: a painter thread paints
// the field without pause while the message thread types, deletes, moves the
// caret, selects and underlines. Run under ThreadSanitizer, this checks that
// the field reaches the painter only through the data mover, the atomic
// paragraph reference and the blink flag.

#include "tests/platform/canvas/CanvasTestSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/widgets/WMKTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace text_editor_threads_test {

TEST(TextEditorThreadsTest, TheFieldChangesWhileItsPainterPaintsOnAnotherThread)
{
    installed_fonts::installFonts();
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    auto const field = std::make_shared<juce::WMKTextEditor>();
    field->setBounds(0, 0, 120, 26);
    field->setPlaceholder("Name", 0xbfffffff);
    // What the render thread copies from the render node before it paints.
    field->scaffold->bounds = field->getLocalBounds();
    field->scaffold->focusState = 1;

    std::atomic<bool> stop{ false };
    std::atomic<int> paints{ 0 };
    std::thread painter([&] {
        canvas_test_support::Raster raster(120, 26);
        while (!stop.load(std::memory_order_acquire) || paints.load() < 10)
        {
            field->mPainter->paint(raster.canvas());
            paints.fetch_add(1);
        }
    });

    juce::String expected;
    for (int step = 0; step < 400; ++step)
    {
        juce::juce_wchar const character = static_cast<juce::juce_wchar>('a' + step % 26);
        ASSERT_TRUE(field->keyPressed(juce::KeyPress(character, juce::ModifierKeys(), character)));
        expected += juce::String::charToString(character);
        if (step % 7 == 0)
        {
            field->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
            expected = expected.dropLastCharacters(1);
        }
        if (step % 11 == 0)
            field->setHighlightedRegion({ step % 5, step % 5 + 3 });
        if (step % 13 == 0)
            field->setTemporaryUnderlining({ juce::Range<int>(0, 2) });
        if (step % 17 == 0)
            field->moveCaretTo(step % 9, false);
        field->updateAnimations(true);
        // The next key types at the end again, with nothing selected.
        field->setCaretPosition(field->getTotalNumChars());
    }
    stop.store(true, std::memory_order_release);
    painter.join();

    EXPECT_GE(paints.load(), 10);
    EXPECT_EQ(field->mText, expected);
    // The newest publication is the one the painter reads next.
    EXPECT_EQ(field->mPainter->mData.read()->textPosition, field->textPosition());
}

} // namespace text_editor_threads_test
