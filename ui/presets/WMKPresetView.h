#pragma once

#include "dsp/core/QVLChecked.h"
#include "engine/handover/WMKSignals.h"
#include "plugin/state/WMKPresetController.h"
#include "ui/presets/WMKPresetComponent.h"
#include "ui/presets/WMKPresetToolbar.h"
#include "ui/toolkit/core/WMKMetaComponent.h"
#include "ui/toolkit/widgets/WMKModalViewer.h"
#include "ui/toolkit/widgets/WMKTextButton.h"
#include "ui/toolkit/widgets/WMKViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>

class SkCanvas;

namespace juce
{

/**
    The preset browser, laid over the editor's control area while the editor
    is in its preset-browser state: a title bar with three icon buttons (new
    preset, the current preset's menu, close) over a viewport that scrolls the
    preset list.

    Showing the view reloads the preset files; every reload of the controller
    queues one rebuild of the list (several reloads before it runs give one).
    The view keeps the current preset scrolled into view with the least
    scrolling, offers a preset's context menu and the browser's keys. It
    changes nothing itself except the default preset: new, edit, update and
    delete are asked of the editor through mOpenModalSignal (settings key 0
    the dialog kind, key 3 the preset's uuid), closing through mCloseSignal.

    Handlers that JUCE calls (keys, the menu's result, the asynchronous
    rebuild) let no exception out: a preset that cannot be found, or a user
    file that cannot be written, leaves everything as it was.

    Palette: 0x3000008 the view's fill (at alpha 0xf2), 0x3000005 the glyphs
    of the title buttons.

    Message thread; the painters run on the render thread and read only their
    scaffolds.
*/
class WMKPresetView : public juce::WMKMetaComponentWithBackground,
                      public WMKSignals::Trackable,
                      public juce::AsyncUpdater
{
public:
    /** One title-bar button: its place (from the left or right edge), the button and its icon. */
    struct TitleButton
    {
        /** 0 placed from the left edge, 1 from the right edge. */
        int alignRight = 0;
        std::shared_ptr<juce::WMKTextButton> button;
        /** UTF-8 of one code point of the symbols font. */
        std::string glyph;
        float glyphSize = 15.0f;
    };

    /** Fills the view with 0x3000008 at alpha 0xf2. */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        void paint(SkCanvas* canvas) override;
    };

    /** Menu item ids of the preset menu. */
    enum MenuItem : int
    {
        makeDefaultItem = 1,
        editItem = 2,
        updateItem = 3,
        deleteItem = 4,
    };

    /** Builds the title bar, the buttons and a first list; invisible, no size yet. */
    explicit WMKPresetView(std::shared_ptr<WMKPresetController> controller);
    ~WMKPresetView() override;

    /** Takes the click so that it does not reach the editor below. */
    void mouseDown(juce::MouseEvent const& e) override;
    /** Showing resets the title buttons and reloads the preset files (also when already shown). */
    void setVisible(bool shouldBeVisible) override;
    /** The theme changed: repaint everything, restyle the buttons and rebuild the list now. */
    void lookAndFeelChanged() override;
    /** Escape, 'n', 'f', and for a user preset 'e', 'u', Delete and Backspace. */
    bool keyPressed(juce::KeyPress const& key) override;
    /** Title bar, buttons, viewport and the list at the view's width; then the current preset into view. */
    void resized() override;
    /** The title bar and buttons while showing (or forced); the list always. */
    bool updateAnimations(bool force) override;

    /** Rebuilds the list now. */
    virtual void refreshList();
    /** The queued rebuild. */
    void handleAsyncUpdate() override;

    /** async: queue a rebuild (merged with one already queued); otherwise rebuild now. */
    void rebuild(bool async);

    /**
        Scrolls as little as needed to show the entry's row whole: a row below
        the visible area ends at its bottom, a row above starts at its top. An
        entry without a row counts as a row of height 0 at the list's top.
        Virtual so that tests can count the calls.
    */
    virtual void scrollToPreset(unsigned int entryIndex);

    /**
        The preset menu for the entry: a header with the entry's name in
        quotes, "Make Default", and for a user preset (or an index past the
        entries) "Edit", "Update" and "Delete".
    */
    juce::PopupMenu buildPresetMenu(unsigned int entryIndex) const;

    /**
        Shows the menu of the preset with the uuid (at the mouse), or without
        one of the current preset (under title button 1). A uuid that names no
        loaded preset, or no current preset, shows nothing.
    */
    void showPresetMenu(QVLChecked<std::string> uuid);

    /** The menu's result for the preset uuid; nothing when the view has gone. Throws nothing. */
    static void onMenuResult(int result, juce::WMKPresetView* view, std::string uuid);

    /**
        Makes the preset with the uuid the default. False (nothing written)
        when no loaded preset has it; a write that fails changes nothing and
        still counts as found.
    */
    bool makeDefault(std::string const& uuid);

    /** Makes the title buttons that are missing and gives them their glyphs in the palette's current colour. */
    void styleButtons();
    /** Ends the buttons' press animations and clears their hover. */
    void resetButtons();
    /** Asks for the Save dialog. */
    void requestSaveDialog();
    /** The current preset's menu. */
    void showMenuForCurrent();
    /** Asks the editor to close the browser. */
    void requestClose();

    /** Asks for a preset dialog (the settings' key 0 is its kind). */
    WMKSignals::Signal<void(juce::WMKModalViewer::ModalSettings)> mOpenModalSignal;
    /** Asks the editor to close the browser. */
    WMKSignals::Signal<void()> mCloseSignal;
    /** The preset menu opened (true) or its result arrived (false). */
    WMKSignals::Signal<void(bool)> mMenuOpenSignal;

    /** Scrolls the list; a vertical bar when needed, never a horizontal one. */
    juce::WMKViewport mViewport;
    std::shared_ptr<juce::WMKPresetToolbar> mToolbar;
    std::array<TitleButton, 3> mTitleButtons;
    /** The list shown; every rebuild replaces it. */
    std::shared_ptr<juce::WMKPresetComponent> mList;
    std::shared_ptr<WMKPresetController> const mPresetController;
    std::shared_ptr<Painter> const mPainter;

private:
    /** Applies the list rule at the view's width, then scrolls to the current preset. */
    void layOutList();
    /** Asks for a dialog of kind about the preset uuid (none for Save). */
    void requestDialog(int kind, std::string const* uuid);
    /** The entry index of uuid; not valid when no loaded preset has it. */
    QVLChecked<unsigned> findEntry(std::string const& uuid) const;
    /** The list's keys after Escape, 'n' and 'f'; false when not handled. */
    bool presetKeyPressed(juce::KeyPress const& key, std::string const& uuid);
};

} // namespace juce
