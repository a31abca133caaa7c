#pragma once

#include "dsp/core/QVLChecked.h"
#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/core/WMKMetaComponent.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SkCanvas;

namespace juce
{

/**
    The editor's one overlay for dialogs: it dims the editor with a backdrop,
    hosts one dialog at a time, offers a close button and closes on Escape
    when the dialog allows it, and releases a dialog it let go only at its
    next asynchronous update, so a dialog may take itself down from inside
    its own callback.

    Threads: message thread, except the painter, which runs on the render
    thread and reads `backdropAlpha` (an atomic the message thread stores).
*/
class WMKModalViewer : public juce::WMKMetaComponentWithBackground,
                       public juce::AsyncUpdater,
                       public WMKSignals::Trackable
{
public:
    /** A dialog request, copied freely. The empty settings (not dismissible, no values) stand for no dialog. */
    struct ModalSettings
    {
        ModalSettings() = default;
        /** Dismissible, with the dialog kind under key 0. */
        explicit ModalSettings(int kind);

        /** Stores text (UTF-8) as a string under key, replacing a value already there. */
        void setString(int key, std::string const& text);

        /** The value under key as text; not valid when the key is absent. */
        QVLChecked<std::string> getString(int key) const;

        /** Used as bool: the close button shows and Escape closes the dialog. */
        std::uint8_t dismissible = 0;
        /** Key 0 the dialog kind; the other keys as the dialogs define them. */
        std::map<int, juce::var> values;
    };

    /** Fills the viewer with the backdrop colour (palette id 0x3000002) at `backdropAlpha`, replacing what is below. */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        ~Painter() override;

        void paint(SkCanvas* canvas) override;

        /** 0 to 1; values outside are clamped when painted. */
        std::atomic<float> backdropAlpha{0.5f};
    };

    /** Takes clicks (nothing below can be clicked) and the keyboard focus; makes the close button and the painter. */
    WMKModalViewer();
    ~WMKModalViewer() override;

    /** Emits closeRequested. */
    void requestClose();

    /** Escape closes a dismissible dialog (consumed); any other key goes to the dialog; with none, not consumed. */
    bool keyPressed(juce::KeyPress const& key) override;

    /** The first child (the dialog) fills the viewer; other children keep their bounds. */
    void resized() override;

    /** Releases the retired dialogs, last first. */
    void handleAsyncUpdate() override;

    /** Stores the settings, shows the close button exactly when they are dismissible, repaints. */
    void setSettings(ModalSettings const& newSettings);

    /** Takes everything down: children, settings; the dialog is retired until the next asynchronous update. */
    void clear();

    /**
        Shows a dialog: clears the viewer, raises the backdrop to 0.925,
        applies the settings, makes dialog the first child, adds the close
        button when dismissible, gives the viewer `bounds` and the close
        button 28 x 28 at 4 pixels from the top and right edges, shows the
        viewer and gives the dialog the keyboard focus (the viewer itself when
        there is no dialog).
    */
    void show(std::shared_ptr<juce::Component> dialog, ModalSettings const& newSettings, juce::Rectangle<int> bounds);

    /** The close button's size and its distance from the top and right edges. */
    static constexpr int closeButtonSize = 28;
    static constexpr int closeButtonMargin = 4;

    WMKSignals::Signal<void()> closeRequested;
    ModalSettings settings;
    std::shared_ptr<juce::WMKTextButton> closeButton;
    std::shared_ptr<juce::Component> content;
    std::vector<std::shared_ptr<juce::Component>> retiredContents;
    /** Owned by `painterOwner`. */
    Painter* painter = nullptr;

private:
    std::shared_ptr<Painter> painterOwner;
};

} // namespace juce
