/*
 * Swaps dialogs in and out of a single overlay and keeps a removed dialog alive past the call that
 * removed it. show() starts with clear(), which moves the old dialog into retiredContents and
 * schedules handleAsyncUpdate to release it. The close button and Escape meet in requestClose(),
 * which only emits closeRequested; the dialog goes through clear() or another show(). The painter
 * shares just the backdrop alpha with the message thread.
 */
#include "ui/toolkit/widgets/WMKModalViewer.h"

#include "platform/canvas/SkBlendMode.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkColor.h"
#include "ui/toolkit/text/WMKTextStyle.h"

#include <cmath>
#include <utility>

namespace juce
{

// ---- ModalSettings -----------------------------------------------------------------

WMKModalViewer::ModalSettings::ModalSettings(int kind) : dismissible(1), values{{0, juce::var(kind)}} {}

void WMKModalViewer::ModalSettings::setString(int key, std::string const& text)
{
    values[key] = juce::var(juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size())));
}

QVLChecked<std::string> WMKModalViewer::ModalSettings::getString(int key) const
{
    auto const found = values.find(key);
    if (found == values.end())
        return {};
    return found->second.toString().toStdString();
}

// ---- Painter -----------------------------------------------------------------------

WMKModalViewer::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

WMKModalViewer::Painter::~Painter() = default;

void WMKModalViewer::Painter::paint(SkCanvas* canvas)
{
    float const alpha = backdropAlpha.load(std::memory_order_relaxed);
    // Clamped before the conversion, as a negative value has no unsigned counterpart; 0.925 gives
    // 235.875, rounded to 236.
    U8CPU const alphaByte = alpha <= 0.0f ? 0u : alpha >= 1.0f ? 255u : static_cast<U8CPU>(std::lround(alpha * 255.0f));
    SkColor const colour = scaffold->findColour(0x3000002);
    // kSrc overwrites instead of blending, so repeated paints do not build up a darker backdrop.
    canvas->drawColor(SkColorSetA(colour, alphaByte), SkBlendMode::kSrc);
}

// ---- WMKModalViewer ----------------------------------------------------------------

WMKModalViewer::WMKModalViewer()
    : closeButton(std::make_shared<juce::WMKTextButton>(0u, 1u)),
      painterOwner(std::make_shared<Painter>(scaffold.get()))
{
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);

    // U+E906, the close glyph of the symbols font.
    juce::WMKTextStyle const style(3, scaffold->findColour(0x3000003), 1, 0xff111111u, 0, 21.0f);
    closeButton->setText("\xEE\xA4\x86", style, false);
    closeButton->setTooltipText("Dismiss");
    // The click's state and id are dropped: requestClose takes no arguments.
    closeButton->mClicked.connect(this, &WMKModalViewer::requestClose);

    painter = painterOwner.get();
    setPainter(painterOwner);
}

WMKModalViewer::~WMKModalViewer()
{
    // A release may still be pending and must not reach a destroyed viewer; dialogs still retired
    // go with the vector.
    cancelPendingUpdate();
}

void WMKModalViewer::requestClose()
{
    closeRequested.emit();
}

bool WMKModalViewer::keyPressed(juce::KeyPress const& key)
{
    // Tested before the dialog sees the key; when not dismissible, Escape reaches the dialog like
    // any other key.
    if (settings.dismissible != 0 && key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        requestClose();
        return true;
    }
    return content != nullptr && content->keyPressed(key);
}

void WMKModalViewer::resized()
{
    if (getNumChildComponents() > 0)
        getChildComponent(0)->setBounds(0, 0, getWidth(), getHeight());
}

void WMKModalViewer::handleAsyncUpdate()
{
    // Drains the whole list, because several triggers before delivery are merged into one
    // callback.
    while (!retiredContents.empty())
        retiredContents.pop_back();
}

void WMKModalViewer::setSettings(ModalSettings const& newSettings)
{
    settings = newSettings;
    closeButton->setVisible(settings.dismissible != 0);
    repaint();
    scaffold->dirty.store(true);
}

void WMKModalViewer::clear()
{
    // Backwards, so that a removal does not shift the indexes still to visit.
    for (int i = getNumChildComponents() - 1; i >= 0; --i)
        removeChildComponent(i);
    children.clear();
    settings = ModalSettings();
    // The dialog may be the caller, so its reference is handed on rather than dropped here.
    if (content != nullptr)
        retiredContents.push_back(std::move(content));
    triggerAsyncUpdate();
    content.reset();
}

void WMKModalViewer::show(std::shared_ptr<juce::Component> dialog, ModalSettings const& newSettings,
                          juce::Rectangle<int> bounds)
{
    clear();
    painter->backdropAlpha.store(0.925f, std::memory_order_relaxed);
    scaffold->dirty.store(true);
    setSettings(newSettings);
    content = std::move(dialog);
    if (content != nullptr)
    {
        if (auto widget = std::dynamic_pointer_cast<juce::WMKComponent>(content))
            children.push_back(std::move(widget));
        // Added before the close button: resized() stretches child 0, and the button then lies
        // above the dialog.
        addAndMakeVisible(*content);
    }
    if (settings.dismissible != 0)
    {
        children.push_back(closeButton);
        addAndMakeVisible(*closeButton);
    }
    // setBounds with unchanged bounds would not call resized(), and the new dialog would keep its
    // old size.
    if (getBounds() == bounds)
        resized();
    else
        setBounds(bounds);
    // Must follow the layout above: without a dialog the button is child 0 and has just been
    // stretched. A width of 400 puts it at x = 368.
    closeButton->setBounds(bounds.getWidth() - closeButtonMargin - closeButtonSize, closeButtonMargin, closeButtonSize,
                           closeButtonSize);
    setVisible(true);
    // JUCE can give the focus only to a component that is showing, hence after setVisible.
    if (isShowing())
    {
        if (content != nullptr)
            content->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
}

} // namespace juce
