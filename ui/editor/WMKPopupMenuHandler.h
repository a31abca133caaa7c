#pragma once

namespace juce
{
/**
    The editor's popup-menu-open flag: set while one of the editor's menus or
    a control's own menu is shown, so the editor refuses clicks until it
    closes. Message thread only.
*/
class WMKPopupMenuHandler
{
public:
    /** Slot of the controls' and the preset view's menu signals. */
    void setMenuOpen(bool open) noexcept { mMenuOpen = open; }
    bool isMenuOpen() const noexcept { return mMenuOpen; }

private:
    bool mMenuOpen = false;
};
} // namespace juce
