#include "ui/toolkit/widgets/WMKPopupMenu.h"

#include "ui/toolkit/core/WMKLookAndFeel.h"
#include "ui/toolkit/render/WMKSkiaIntoGraphics.h"

#include <algorithm>

namespace juce
{

namespace WMKPopupMenu
{

Header::Header()
    : juce::PopupMenu::CustomComponent(false)
{
}

Header::~Header() = default;

void Header::getIdealSize(int& width, int& height)
{
    auto* const lookAndFeel = dynamic_cast<WMKLookAndFeel*>(&getLookAndFeel());
    if (lookAndFeel == nullptr)
        return;
    // Called from JUCE's menu layout: a failure leaves the sizes as passed.
    try
    {
        lookAndFeel->measureMenuRow(getName(), false, -1, width, height, juce::PopupMenu::Options(), true);
    }
    catch (...)
    {
    }
}

void Header::paint(juce::Graphics& g)
{
    auto* const lookAndFeel = dynamic_cast<WMKLookAndFeel*>(&getLookAndFeel());
    if (lookAndFeel == nullptr)
        return;
    // Outside a shown menu the row holds no item: its name is its text.
    juce::PopupMenu::Item unheld(getName());
    juce::PopupMenu::Item const* const item = getItem() != nullptr ? getItem() : &unheld;
    auto const bounds = getLocalBounds();
    // Called from JUCE's painting: a header that fails to draw stays blank.
    try
    {
        drawSkiaIntoGraphics(
            g,
            [&](SkCanvas* canvas) {
                lookAndFeel->drawMenuRow(canvas, bounds, false, *item, juce::PopupMenu::Options(), true);
            },
            bounds.toFloat());
    }
    catch (...)
    {
    }
}

void addHeader(juce::PopupMenu& menu, juce::String const& text)
{
    auto header = std::make_unique<Header>();
    header->setName(text);
    menu.addCustomItem(-1, std::move(header), nullptr, text);
}

CustomComponent::CustomComponent(std::unique_ptr<juce::Component> content, std::int32_t dismissDelayMs)
    : juce::PopupMenu::CustomComponent(false)
    , mContent(std::move(content))
    , mDismissDelayMs(dismissDelayMs)
{
    if (mContent != nullptr)
    {
        mIdealSize = { mContent->getWidth(), mContent->getHeight() };
        addAndMakeVisible(*mContent);
    }
    startTimer(1000);
}

CustomComponent::~CustomComponent()
{
    stopTimer();
}

void CustomComponent::getIdealSize(int& width, int& height)
{
    width = mIdealSize.width;
    height = mIdealSize.height;
}

void CustomComponent::refresh()
{
    repaint();
}

void CustomComponent::mouseDown(juce::MouseEvent const&)
{
    // The row may be gone by then: the delayed call holds nothing of it.
    if (mDismissDelayMs != 0)
        juce::Timer::callAfterDelay(mDismissDelayMs, [] { juce::PopupMenu::dismissAllActiveMenus(); });
}

void CustomComponent::paint(juce::Graphics& g)
{
    if (!isItemHighlighted())
        return;
    auto const clip = g.getClipBounds();
    g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
    g.fillRect(1, 1, std::max(clip.getWidth() - 2, 0), std::max(clip.getHeight() - 2, 0));
}

void CustomComponent::timerCallback()
{
    refresh();
}

} // namespace WMKPopupMenu

} // namespace juce
