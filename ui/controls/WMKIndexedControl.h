#pragma once

#include "ui/controls/WMKControl.h"
#include "ui/toolkit/resources/WMDrawingData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace juce
{

class WMDrawingJSON;

/**
    The control of a parameter that takes one of a few numbered choices
    (kinds 1, 2, 3 and 13): clicks step by the click's half, by the arrow
    zones or inside a rounded box, a click on a selector's middle or Return
    opens a popup menu of the visible choices, arrow keys walk the list (up
    to the previous choice) and Return toggles a two-way switch.

    Menus: every menu shown is counted until its callback runs; mMenuSignal
    reports true when one opens and false when the last callback has run. A
    value change while a menu is open shows it again with the new tick, which
    dismisses the open one; such a dismissal never resets the parameter (only
    a dismissal by the user, soon after the press that opened it, does).

    Threads: message thread, as the base; the painter runs on the render thread.
*/
class WMKIndexedControl : public juce::WMKControl
{
public:
    class ControlPainter;

    /** A rectangle in the control's pixels. */
    struct Zone
    {
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;

        /** Half-open: the right and bottom edges are outside. */
        bool contains(juce::Point<float> p) const noexcept { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    };

    /** Index above 47: std::out_of_range("array::at"). */
    WMKIndexedControl(juce::WMKAudioParameter* parameter, std::uint32_t index, Environment environment = {});
    ~WMKIndexedControl() override;

    /** The options a record's indexed control is built with. */
    static ControlOptions indexedOptions(WMKParameterDefinition const& definition) noexcept;

    /** The menu of the visible choices, current one ticked; ids are choice + 1. */
    juce::PopupMenu buildChoiceMenu();
    /** Where and how the menu shows: under the menu anchor, initially on the current choice. */
    juce::PopupMenu::Options choiceMenuOptions();
    /** Builds and shows the choice menu asynchronously, dismissing every other open menu. */
    void showChoiceMenu();
    /** The menu's completion; control is null when the control was deleted meanwhile. */
    static void choiceMenuFinished(int result, WMKIndexedControl* control);
    /** The tooltip names the choice while the pointer is over the active rectangle, else the parameter. */
    void updateChoiceTooltip(float choice);

    /**
        The drawn label of one choice from "param-string-translations" for a
        language (falling back to "en") and theme; empty when the description
        has none. Only reads the shared document; never throws.
    */
    static void loadChoiceLabels(juce::WMDrawingData& out, juce::WMDrawingJSON& file, int index, int choice,
                                 int language, int theme);

    // ---- Overridden slots

    void mouseMove(juce::MouseEvent const& e) override;
    void mouseExit(juce::MouseEvent const& e) override;
    void mouseDown(juce::MouseEvent const& e) override;
    void mouseUp(juce::MouseEvent const& e) override;
    bool keyDown(juce::WMKKeyHandler::HeldKey& key) override;
    bool keyUp(juce::WMKKeyHandler::HeldKey& key) override;
    void stepUp(int modifiers) override;
    void stepDown(int modifiers) override;
    void valueChanged() override;
    void beginKeyStep(juce::WMKKeyHandler::HeldKey const& key) override;

    // ---- State read by the editor and tests

    int openMenus() const noexcept { return mOpenMenus; }
    ControlPainter& getIndexedPainter() const noexcept { return *mIndexedPainter; }
    juce::Component const& getMenuAnchor() const noexcept { return mMenuAnchor; }
    Zone getPreviousZone() const noexcept { return mPreviousZone; }
    Zone getNextZone() const noexcept { return mNextZone; }

    /** Duration of the press pop (animation 2) and of the arrow hover fade (animation 4), in ms. */
    static constexpr float kPopMs = 125.0f;
    static constexpr float kZoneHoverMs = 250.0f;
    /** Animation 4: the arrow-zone hover fade. */
    static constexpr std::size_t zoneHoverAnimation = 4;
    /** The palette colour of drawn menu labels. */
    static constexpr std::int32_t menuLabelColourId = 0x3000005;

private:
    juce::Component mMenuAnchor;
    Zone mActiveRect;
    ControlPainter* mIndexedPainter = nullptr;
    std::shared_ptr<ControlPainter> mIndexedPainterRef;
    Zone mPreviousZone;
    Zone mNextZone;
    int mOpenMenus = 0;
    /** Menus that showChoiceMenu dismissed by showing again, whose callbacks have not run yet. */
    int mReshowDismissals = 0;
    bool mPointerInActiveRect = false;

    void setupFocusRing();
    void handlePress(juce::MouseEvent const& e);
    void stepInGesture(bool up, int modifiers);
    void setHoverZone(std::int32_t zone);
    float currentChoice() const;
    void setQuantisedDefault();
    void restartPop();
    void finishMenu(int result);
};

} // namespace juce
