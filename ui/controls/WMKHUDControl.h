#pragma once

#include "engine/handover/WMKSignals.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <cstdint>
#include <memory>
#include <vector>

class SkCanvas;

namespace juce
{

class WMDrawingJSON;

/**
    A strip of multi-state buttons laid over the editor, one per listed
    parameter, each state standing for one value of it. A click cycles a
    button and the strip reports the chosen value through parameterChosen;
    setParameterValue shows changes from elsewhere. A custom entry switches
    between a fixed value (choice 1) and the user's own value, which it
    remembers. Message thread; the painter reads only the scaffold's size.
*/
class WMKHUDControl : public juce::WMKComponent, public WMKSignals::Trackable
{
public:
    struct Bounds
    {
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f;
        float h = 0.0f;
    };

    struct Choice
    {
        /** Plain units of the entry's parameter. */
        float value = 0.0f;
        /** Latin-1 bytes; may be null or empty. */
        char const* label = nullptr;
    };

    struct Entry
    {
        /** The two-state switch between the user's own value (state 0) and choice 1's fixed value. */
        bool custom = false;
        std::int32_t parameterIndex = 0;
        /** In editor coordinates. */
        Bounds bounds;
        std::vector<Choice> choices;
    };

    struct Description
    {
        /** The strip's rectangle in the editor. */
        Bounds bounds;
        std::vector<Entry> entries;
    };

    /** The strip's background: a faint rounded panel with a soft outline. */
    class Painter : public juce::WMKSkiaComponent::PainterBase
    {
    public:
        explicit Painter(juce::WMKSkiaComponent::Scaffold* owner);
        void paint(SkCanvas* canvas) override;
    };

    explicit WMKHUDControl(Description const& description);
    ~WMKHUDControl() override;

    /** The editor's distribution of a parameter change; parameters without an entry are ignored. */
    void setParameterValue(std::uint32_t parameterIndex, float normalised);
    /** Loads every state's drawn label for a language index (0 to 12); a missing language draws nothing. */
    void loadButtonLabels(int language);
    /** The slot of every button's click signal. */
    void buttonClicked(unsigned state, unsigned buttonId);
    /** Sets one button's tooltip: the parameter's name, and " — " and the label when it has one. */
    void updateText(unsigned state, unsigned entry);

    bool updateAnimations(bool force) override;

    std::vector<std::unique_ptr<juce::WMKTextButton>> const& getButtons() const noexcept { return mButtons; }
    std::vector<float> const& getCustomValues() const noexcept { return mCustomValues; }
    /** The entries of the description the strip was made from. */
    std::vector<Entry> const& getEntries() const noexcept { return mEntries; }

    /** (parameter index, normalised value) of a state the user picked. */
    WMKSignals::Signal<void(unsigned, float)> parameterChosen;

private:
    Painter* mPainter = nullptr;
    std::shared_ptr<Painter> mPainterRef;
    Bounds mBounds;
    std::vector<Entry> mEntries;
    std::vector<std::unique_ptr<juce::WMKTextButton>> mButtons;
    std::vector<float> mCustomValues;
    std::shared_ptr<juce::WMDrawingJSON> mDrawing;
};

} // namespace juce
