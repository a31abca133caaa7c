#pragma once

#include "engine/handover/WMSketchAudioParams.h"
#include "ui/sketch/QVLFreqRespControls.h"
#include "ui/sketch/WMKSketchAbstract.h"
#include "ui/sketch/WMKSketchPublic.h"
#include "vector/QVLArray.h"
#include "vector/QVLComplex.h"

#include <cstdint>
#include <memory>
#include <vector>

class MeterMessaging;
class QVLFilterResponse;
class QVLLevelIndicator;
class QVLLevelMeter;
class QVLVUMeter;
class QVL0047VariableFontSketch;
struct QVL0047SharedFilterWrapper;

/**
    The product's visual panel: the input, output and gain-reduction meters,
    the VU meter, the calibration indicator and the title on the main panel
    and the sidebar, and on the advanced pane the filter and emphasis
    displays (one QVL0047SharedFilterWrapper each).

    The constructor builds and configures every element, registers the meter
    consumers on the transport, precomputes the two spectral weightings of
    the displays and allocates everything the per-frame update works in.
    update (QVL0047WMKSketchUpdate.cpp) follows the parameters: the title,
    the VU meter's scale, the displays' level ranges, and the response of
    the display on the selected page ("Adv Page"), which it computes from
    the two bands, the tilt and the trim and hands to the curves, the
    spectrum's clip and the band handles, together with a weighted level
    change for the trim indicator.

    Thread: built, updated and released on the OpenGL render thread under
    the sketch host's mutex (addSketchComponents too); it takes no lock and
    holds no atomics of its own. Nothing is allocated per frame.
*/
class QVL0047WMKSketch : public WMKSketchAbstract
{
public:
    /**
        Builds the panel. Without a meter transport nothing registers and
        the meters rest. Throws std::out_of_range("map::at:  key not found")
        when a display definition is missing and std::bad_alloc.
    */
    QVL0047WMKSketch(QVLSketch::VisualParams const& visualParams, WMSketchAudioParams const& audioParams,
                     MeterMessaging* meterMessaging);
    ~QVL0047WMKSketch() override;

    /** The product's panel factory, for the sketch host component. */
    static WMKSketchPublic::PanelFactory factory();

    /** The two displays' band handles drive the editor's sketch controls; no other element does. */
    void addSketchComponents(std::vector<std::shared_ptr<juce::WMKComponent>> controls) override;
    /**
        The frame's step with the host's parameter tables of this frame.
        Throws std::runtime_error("QVLChecked: value not valid") for a band
        without one of the ids the response reads and std::out_of_range
        ("vector") for a band table of fewer than two bands or a parameter
        index beyond the host's table; the product's tables never do.
    */
    void update(float seconds) override;
    /** The next update hands the stored response to the curves again. */
    void advancedPaneChanged() override;

    /** The next update hands the stored response to the curves even when nothing was recomputed. */
    bool mRefreshCurves = false;
    /** Frequencies at the left and right edges of both displays. */
    QVLRange<float> mFrequencyRange{0.0f, 0.0f};
    std::shared_ptr<QVLVUMeter> mVUMeter;
    std::shared_ptr<QVLLevelMeter> mInputMeter;
    std::shared_ptr<QVLLevelMeter> mOutputMeter;
    std::shared_ptr<QVLLevelIndicator> mCalibrationMeter;
    std::shared_ptr<QVL0047VariableFontSketch> mTitle;
    std::shared_ptr<QVLLevelMeter> mGainReductionMeter;
    std::shared_ptr<QVL0047SharedFilterWrapper> mFilterSection;
    std::shared_ptr<QVL0047SharedFilterWrapper> mEmphasisSection;
    /** Points of every curve of both displays. */
    std::uint32_t mPointCount = 0;
    /** The shown display's total response in dB. */
    QVLArray<float> mResponseDb;
    /** The weighted linear response, then the emphasis display's mirror curve. */
    QVLArray<float> mWorkCurve;
    /** The product of the two band responses, then in dB. */
    QVLArray<float> mBandMagnitude;
    QVLArray<float> mFilterWeighting;
    QVLArray<float> mEmphasisWeighting;
    /** The trim that would give the shown response the weighted level of a flat one, in dB. */
    float mLevelCompensation = 0.0f;
    /** The shown display's trim control was highlighted at the last look. */
    bool mTrimHighlighted = false;
    std::unique_ptr<QVLFilterResponse> mHighBandResponse;
    /** High-pass. */
    std::unique_ptr<QVLFilterResponse> mLowBandResponse;
    /** Frequency low and high, resonance low and high, slope low and high, tilt, scale, trim. */
    std::vector<int> mFilterParameters;
    std::vector<int> mEmphasisParameters;
    /** The shown display's bands and their control ids. */
    QVLFreqRespControls::FilterBands mBands;
    std::int32_t mPageTrimParameter = 31;
    std::int32_t mPageTiltParameter = 23;

private:
    void configureMeters();
    void configureCurves();
    void computeWeightings();
    void registerMeterConsumers(MeterMessaging& meterMessaging, WMSketchAudioParams const& audioParams);
    void addElements();

    // The frame's steps (QVL0047WMKSketchUpdate.cpp).
    void followPage(int page);
    void updateTitle();
    void updateVUMeterMode();
    void updateLevelRanges();
    bool recomputeResponse(int page, bool pageChanged);
    void computeBandResponse(QVLFilterResponse& response, QVLFilterBand const& band, QVLChecked<int> const& slopeId,
                             bool emphasis);
    void computeBandMagnitude(int page);
    void computeTilt(float tilt);
    void computeLevelCompensation(int page);
    void feedTrimIndicator(QVL0047SharedFilterWrapper& section, float seconds);
    void handOverCurves(int page, QVL0047SharedFilterWrapper& section, bool refresh);
    void updateTrimLine(QVL0047SharedFilterWrapper& section, bool pageChanged);
    // Entries of the host's tables: std::out_of_range("vector") beyond them.
    float current(int parameter) const;
    float smoothed(int parameter) const;
    bool changed(int parameter) const;
    bool smoothedChanged(int parameter) const;
};
