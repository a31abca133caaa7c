#pragma once

#include "engine/handover/QVLDataMover.h"
#include "engine/handover/WMKSignals.h"
#include "platform/canvas/SkRefCnt.h"
#include "platform/canvas/SkSurface.h"
#include "ui/toolkit/resources/WMDrawingData.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <set>

class SkCanvas;

namespace juce
{

/**
    A JUCE component painted through JUCE's ordinary paint call that draws
    with the 2-D layer. It keeps an ARGB image at the physical pixel density
    of the graphics context it is painted into, draws into it through a raster
    surface straight over the image's pixels (paintSkia, in component units)
    and draws the image into the graphics context.

    Threads: the image and the surface belong to the thread that paints the
    component (the editor's OpenGL render step); construction and the JUCE
    callbacks other than paint run on the message thread.
*/
class WMKSkiaJuceComponent : public juce::Component
{
public:
    WMKSkiaJuceComponent();
    ~WMKSkiaJuceComponent() override;

    /**
        Makes a new image and surface when the size or the pixel scale of `g`
        changed (none for a zero width or height, which draws nothing), clears
        the image, lets paintSkia draw and draws the image at the component's
        size.
    */
    void paint(juce::Graphics& g) override;

    /** Draws the content in component coordinates on a cleared canvas; nothing here. */
    virtual void paintSkia(SkCanvas* canvas);

    /** Painting thread: the image the last paint drew into; invalid before the first paint or at zero size. */
    juce::Image const& getPixelImage() const noexcept { return image; }

private:
    sk_sp<SkSurface> surface;
    /** Physical pixels per component pixel that the image was made for. */
    float scale = 1.0f;
    juce::Image image;
    int width = 0;
    int height = 0;
};

/**
    A WMKSkiaJuceComponent with the hooks of the widget layer (resetInteraction,
    updateAnimations), its mouse passing and its enablement rule. Message
    thread, except paint.
*/
class WMKTempJuceSkiaComponent : public juce::WMKSkiaJuceComponent
{
public:
    WMKTempJuceSkiaComponent();
    ~WMKTempJuceSkiaComponent() override;

    /** Passes the press to the parent's mouseDown; without a parent it is dropped. */
    void mouseDown(juce::MouseEvent const& e) override;

    /** Takes clicks for itself and its children only while effectively enabled, then emits enablementChangedSignal. */
    void enablementChanged() override;

    /** Nothing to reset. */
    virtual void resetInteraction();

    /** Nothing animates: false. */
    virtual bool updateAnimations(bool force);

    /** Emitted after every enablement notification. */
    WMKSignals::Signal<void()> enablementChangedSignal;
};

/**
    A layout layer: one page's static artwork (its background, then its
    section labels) from the drawing description, for a language, a theme
    and the set of parameters whose controls are hidden. The editor owns one
    per page, feeds it from its UI tick and paints it in its render step. The
    layer is decoration: it takes no clicks and no keyboard focus.

    Threads: the constructor and the setters run on the message thread and
    hand their values over through a data mover; paint and paintSkia run on
    the painting thread, which alone touches the cached drawings and what
    they were built for. The drawings are rebuilt only when the language
    (labels only), the theme or the hidden set changed, or a drawing is
    empty; an ordinary paint only draws them.
*/
class WMKLayoutComponent : public juce::WMKTempJuceSkiaComponent
{
public:
    /** What the painting thread draws for; crosses threads through the data mover. */
    struct Data
    {
        /** Language preference index; 0 is English. */
        std::int32_t language = 0;
        /** 1 the dark theme; any other value the light one. */
        std::int32_t theme = 0;
        /** Indexes of the parameters whose controls are hidden. */
        std::set<unsigned> hiddenParameters;
    };

    /** Page 0 the main page, 1 the advanced page; the process's shared drawing description. */
    WMKLayoutComponent(int languageIndex, int theme, int page);

    /** As above, drawing from the given description (tests hand one of their own). */
    WMKLayoutComponent(int languageIndex, int theme, int page, std::shared_ptr<juce::WMDrawingJSON> description);

    ~WMKLayoutComponent() override;

    /** Message thread: hands over the hidden set and repaints. */
    void setVisibleParameters(std::set<unsigned> const& hiddenParameters);
    /** Message thread: hands over the language index and repaints. */
    void setLanguage(int languageIndex);
    /** Message thread: hands over the theme (1 dark) and repaints. */
    void setTheme(int theme);

    /** Message thread: the values last handed over. */
    Data const& handedOver() const noexcept { return dataMover.staged(); }

    /** Painting thread: rebuilds what changed, then draws the background and the labels. */
    void paintSkia(SkCanvas* canvas) override;

    /** Painting thread: the cached drawings. */
    juce::WMDrawingData const& getBackground() const noexcept { return background; }
    juce::WMDrawingData const& getLabels() const noexcept { return labels; }

private:
    std::uint8_t const page;
    QVLDataMover<Data> dataMover;
    /** What the cached drawings were built for. Painting thread. */
    Data drawn;
    juce::WMDrawingData background;
    juce::WMDrawingData labels;
    std::shared_ptr<juce::WMDrawingJSON> const description;
};

} // namespace juce
