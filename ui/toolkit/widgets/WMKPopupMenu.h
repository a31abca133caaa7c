#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace juce
{

/**
    Rows of our own that the editor's popup menus hold besides JUCE's plain
    items: section headers and rows hosting another component. Both draw and
    measure through WMKLookAndFeel's menu rows.

    Message thread only, inside JUCE's menu handling.
*/
namespace WMKPopupMenu
{

/**
    A section header row: its text (the component's name) in the heavier
    header font, no icon, never highlighted. Clicking it neither chooses an
    item nor closes the menu.
*/
class Header : public juce::PopupMenu::CustomComponent
{
public:
    Header();
    ~Header() override;

    /** The header's size as WMKLookAndFeel measures a header row; under another look-and-feel both stay as passed. */
    void getIdealSize(int& width, int& height) override;

    /** Draws the row's item as a header over the local bounds; under another look-and-feel nothing. */
    void paint(juce::Graphics& g) override;
};

/**
    Adds a header row of `text` to `menu` under item id −1, without a
    submenu, with the text as the item's title.
*/
void addHeader(juce::PopupMenu& menu, juce::String const& text);

/**
    A row that hosts another component (e.g. a report), sized to that
    component as it was when the row was made. A press on the row can close
    every open menu a little later. The row repaints itself every second.
*/
class CustomComponent : public juce::PopupMenu::CustomComponent, public juce::Timer
{
public:
    /**
        Takes the content, records its current size as the row's ideal size,
        shows it as a child and starts the once-a-second repaint.
        `dismissDelayMs` 0 means a press never closes the menus.
    */
    CustomComponent(std::unique_ptr<juce::Component> content, std::int32_t dismissDelayMs);
    ~CustomComponent() override;

    /** The content's size when the row was made. */
    void getIdealSize(int& width, int& height) override;

    /** Repaints the row. */
    virtual void refresh();

    /** With a delay set: every open menu is dismissed that many milliseconds after the press. */
    void mouseDown(juce::MouseEvent const& event) override;

    /** While highlighted, fills the row inside a 1-pixel margin with the menu's highlight colour. */
    void paint(juce::Graphics& g) override;

    void timerCallback() override;

    struct Size
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    /** The hosted component, destroyed with the row. */
    std::unique_ptr<juce::Component> mContent;
    Size mIdealSize;
    /** Milliseconds from a press on the row to the menus' dismissal; 0: never. */
    std::int32_t mDismissDelayMs = 0;
};

} // namespace WMKPopupMenu

} // namespace juce
