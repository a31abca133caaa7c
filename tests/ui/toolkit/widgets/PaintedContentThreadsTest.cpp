// The shared contents that widgets hand their painters: a painter thread
// paints a text button, a text block and a link, each through the painter its
// scaffold holds, while the message thread changes their contents, adds and
// changes colours of their palettes and swaps a widget's painter. Run under
// ThreadSanitizer, this checks that each content, palette and painter reaches
// the render thread only through its atomic shared pointer.

#include "platform/canvas/SkCanvas.h"
#include "tests/platform/canvas/CanvasTestSupport.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/text/WMKTextBlock.h"
#include "ui/toolkit/widgets/WMKClickableLink.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace painted_content_threads_test {

namespace
{

/** Fills its area with the scaffold's colour 0. */
class FillPainter : public juce::WMKSkiaComponent::PainterBase
{
public:
    explicit FillPainter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}
    void paint(SkCanvas* canvas) override { canvas->drawColor(scaffold->findColour(0)); }
};

} // namespace

TEST(PaintedContentThreadsTest, ContentsPalettesAndPaintersChangeWhilePaintersPaint)
{
    installed_fonts::installFonts();
    juce::ScopedJuceInitialiser_GUI gui;
    auto const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    juce::WMKTextStyle const style(0, 0xffffffff, 1, 0xff111111, 0, 12.0f);

    juce::WMKTextButton button(0, 2);
    button.setBounds(0, 0, 80, 24);
    button.setText("Go", style, false);
    auto const block = std::make_shared<juce::WMKTextBlock>();
    block->setBounds(0, 0, 80, 24);
    juce::WMKClickableLink link;
    link.setBounds(0, 0, 80, 24);
    link.setLink("Start", "https://example.com/");
    juce::WMKSkiaComponent swapped;
    swapped.setBounds(0, 0, 80, 24);
    swapped.setPainter(std::make_shared<FillPainter>(swapped.scaffold.get()));

    std::vector<juce::WMKSkiaComponent*> const widgets{ &button, block.get(), &link, &swapped };
    // What the render thread copies from the render node before it paints.
    for (auto* widget : widgets)
        widget->scaffold->bounds = widget->getLocalBounds();

    std::atomic<bool> stop{ false };
    std::atomic<int> paints{ 0 };
    std::thread painter([&] {
        canvas_test_support::Raster raster(80, 24);
        while (!stop.load(std::memory_order_acquire) || paints.load() < 10)
        {
            for (auto* widget : widgets)
                if (auto const current = widget->scaffold->painter.load())
                    current->paint(raster.canvas());
            paints.fetch_add(1);
        }
    });

    for (int step = 0; step < 300; ++step)
    {
        std::string const text = "Step " + std::to_string(step);
        button.setStateText(static_cast<unsigned>(step % 2), text, style, false);
        button.setState(static_cast<unsigned>(step % 2), false);
        block->addText(text);
        block->mParagraph->layout(80.0f);
        block->mPainter->setParagraph(std::move(block->mParagraph));
        link.setLink(text, "https://example.com/");
        // New ids publish a new palette; known ones change in place.
        auto const colour = 0xff000000u | static_cast<std::uint32_t>(step * 0x010203);
        for (auto* widget : widgets)
            widget->scaffold->setColour(step % 12, colour);
        if (step % 5 == 0)
            swapped.setPainter(std::make_shared<FillPainter>(swapped.scaffold.get()));
    }
    stop.store(true, std::memory_order_release);
    painter.join();

    EXPECT_GE(paints.load(), 10);
    EXPECT_EQ(button.mPainter->mButtonData.load(), button.stateData(1));
    EXPECT_EQ(*link.mPainter->mText.load(), "Step 299");
    EXPECT_EQ(swapped.scaffold->findColour(11), 0xff000000u | static_cast<std::uint32_t>(299 * 0x010203));
}

} // namespace painted_content_threads_test
