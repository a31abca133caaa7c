#pragma once

#include "engine/handover/QVLDataMover.h"
#include "platform/canvas/SkPath.h"
#include "definitions/WMKParameterDefinition.h"
#include "ui/controls/WMKControl.h"
#include "ui/toolkit/resources/WMDrawingData.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"
#include "ui/toolkit/core/WMKAnimatedFloat.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"
#include "ui/toolkit/text/WMKTextData.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class SkCanvas;

namespace juce
{

/**
    The drawing side of every parameter control: hover-marker brackets, the
    tap blink and the dimming, the lock hatching, the parameter's background
    and label drawings, then the kind's own paintControl.

    Threads. The control (message thread) writes the staging Data of
    mDataMover and publishes it; paint runs on the OpenGL render thread and
    reads the newest publication. The animation records are shared: the
    message thread starts and finishes them, paint advances each once. Every
    member from mHoverAlpha to mLockPath except mDataMover, mDrawingFile and
    mNeedsRebuild belongs to the render thread.

    Animation records (7 for every control painter): 0 value change,
    1 inactive fade, 2 type-ahead commit, 3 covered fade, 4 left to the kinds,
    5 hover-marker fade (500 ms), 6 tap blink (90 ms, set by the control).
*/
class WMKControl::Painter : public juce::WMKSkiaComponent::PainterBase
{
public:
    /** The control's shaped value text: a main and a secondary block. */
    using TextData = juce::WMKTextData;

    /** The snapshot the control hands to the painter; copied by value. */
    struct Data
    {
        /** Interface language 0 to 12; 12 = "none". */
        std::int32_t language = 12;
        /** 1 selects the records' dark colours, anything else the default ones. */
        std::int32_t theme = 2;
        bool hoverMarkers = true;
        /** The displayed normalised value. */
        float value = 0.0f;
        /** Eased inactive amount 0 to 1. */
        float inactive = 0.0f;
        bool locked = false;
        bool hovered = false;
        bool covered = false;
        bool lockable = false;
        /** Never changed once published: a new text is a new record. */
        std::shared_ptr<TextData> text;
    };

    /** Opacity of the hover brackets at full hover. */
    static constexpr float hoverMarkerOpacity = 0.65f;

    /**
        Message thread. owner is the control (its scaffold is the painter's);
        definition points into the product's table (or a test's record) and
        must outlive the painter. Publishes a first snapshot with
        value = initialValue, sets record 5 to 500 ms, switches animation off
        for records 1 and 3 and starts every record (each jumps to its end,
        since a record's first start skips its run).
    */
    Painter(juce::WMKSkiaComponent& owner, std::size_t animationCount, WMKParameterDefinition const* definition,
            float initialValue);
    ~Painter() override;

    /** Render thread: the shared painting step, then paintControl, then one animation step. */
    void paint(SkCanvas* canvas) override;

    /** Render thread: what the kind draws; nothing here. */
    virtual void paintControl(SkCanvas* canvas, Data const& data);

    /**
        The control colour 0x00RRGGBB of a record for a theme: the accent
        colour (the dark one for theme 1), each component to a byte.
    */
    static std::uint32_t controlColour(WMKParameterDefinition const& definition, std::int32_t theme) noexcept;

    /**
        The ARGB colour of value lines, value texts and state labels: opaque
        white, or the opaque control colour for sliders of style 1 or 11 and
        kind-6 controls of style 1, 9 or 11; with transparent set, alpha 0.
    */
    static std::uint32_t controlValueColour(WMKParameterDefinition const& definition, std::int32_t theme,
                                            bool transparent) noexcept;

    /** The opacity factor of the tap blink at progress v of record 6: 1 − 0.5 sin(π √v). */
    static float blinkFactor(float progress) noexcept;

    /**
        The lock hatching of a record of size width × height whose active
        rectangle is (ax, ay, aw, ah): strips at the edges with ticks every
        2.5 pixels and nested corner marks; every segment its own contour.
    */
    static SkPath makeLockPath(float width, float height, float ax, float ay, float aw, float ah);

    /** The record's definition; in the product's table for product controls. */
    WMKParameterDefinition const* const mDefinition;
    /** Eased opacity of the hover markers (0 to 1, before the 0.65). */
    float mHoverAlpha = 0.0f;
    /** The keys the two drawings were last built for. */
    std::int32_t mDrawnLanguage = 12;
    std::int32_t mDrawnTheme = 2;
    bool mDrawnHoverMarkers = true;
    bool mDrawingsBuilt = false;
    /** The parameter's "param-labels" drawing for the drawn language and theme. */
    juce::WMDrawingData mLabelDrawing;
    /** The parameter's "param-bgs" drawing for the drawn theme. */
    juce::WMDrawingData mBackgroundDrawing;
    /** The control's snapshots on their way to the render thread. */
    QVLDataMover<Data> mDataMover;
    /** The process-wide drawing description, kept alive by every painter. */
    std::shared_ptr<juce::WMDrawingJSON> mDrawingFile;
    /** Set by the control when kind painters' caches must be rebuilt; the kinds take it. */
    std::atomic<bool> mNeedsRebuild{ false };
    /** The lock hatching, built once at the first locked paint. */
    bool mLockPathBuilt = false;
    SkPath mLockPath;

private:
    void paintHoverMarkers(SkCanvas* canvas, Data const& data, std::uint32_t colour);
    void paintLock(SkCanvas* canvas, std::uint32_t colour);
    void buildLockPath();
};

/**
    Render thread: brings the painter's background and label drawings up to
    date for the snapshot's language, theme and hover-marker setting (those
    three keys decide a rebuild; only language and theme change the lookups).
    A null snapshot reads the painter's newest one. Missing keys give empty
    drawings; the shared document is only read. Never throws (a drawing that
    cannot be built stays empty).
*/
void loadParameterDrawings(WMKControl::Painter& painter, WMKControl::Painter::Data const* snapshot);

} // namespace juce
