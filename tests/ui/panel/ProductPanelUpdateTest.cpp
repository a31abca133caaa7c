// The product panel's frame step driven through the host's parameter tables:
// the response of the shown display (bands, tilt, trim), the weighted level
// fed to its trim indicator, the hand-over to curves, spectrum clip and
// handles, the level ranges, the VU meter's scale, the title, the trim line,
// the level-scale highlight, and that a frame allocates nothing.

#include "tests/support/AllocationCounter.h"
#include "tests/ui/panel/ProductPanelFixture.h"

#include "product/chain/QVL0047ParameterIndex.h"
#include "ui/panel/QVL0047FilterTrimLine.h"
#include "ui/panel/QVL0047SharedFilterWrapper.h"
#include "ui/panel/QVL0047VariableFontSketch.h"
#include "ui/sketch/QVLColorBars.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLFreqRespBackground.h"
#include "ui/sketch/QVLFreqRespControls.h"
#include "ui/sketch/QVLLevelIndicator.h"
#include "ui/sketch/QVLVUMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace product_panel_update_test {

namespace
{

using State = QVLSketch::SkiaDrawLayer::State;

namespace P = QVL0047ParameterIndex;

/** A panel after its first frame (defaults, every flag raised, the advanced pane open on page 0). */
struct Frame
{
    // The pane is opened before the first step because curves and trim indicators receive nothing
    // while it is closed.
    Frame()
    {
        panel->mAdvancedPaneOpen = true;
        tables.loadDefaults();
        step();
    }

    /** One update, then the flags go down as the next intake would take them. */
    void step()
    {
        // The flags go down after the update, so a value set by a case counts as news for exactly
        // one frame, while the value itself stays in the tables.
        panel->update(WMKSketchAbstract::kFrameSeconds);
        tables.clearFlags();
    }

    /** The response at the curve point nearest to f, in dB. */
    float responseAt(float f) const
    {
        // mResponseDb holds only the response of the page being shown. The filter display's
        // frequencies serve for either page, since both displays use the same axis.
        auto const& frequencies = panel->mFilterSection->mCurves[0]->mFrequencies;
        unsigned nearest = 0;
        // Distance is measured in log frequency, and the lower point wins a tie. Asking for 1000
        // Hz answers with point 175, at about 1002 Hz.
        for (unsigned i = 1; i < frequencies.size(); ++i)
            if (std::fabs(std::log(frequencies[i] / f)) < std::fabs(std::log(frequencies[nearest] / f)))
                nearest = i;
        return panel->mResponseDb[nearest];
    }

    /** Runs a frame and answers the level the display's trim indicator received in it. */
    float levelFedTo(QVL0047SharedFilterWrapper& section)
    {
        // Zero serves as a marker: a feed makes the window time positive. Without the reset, a
        // frame that fed nothing would pass off an older window value as its own.
        section.mTrimIndicator->mWindowSeconds = 0.0;
        step();
        // This has to be an EXPECT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns a float.
        EXPECT_GT(section.mTrimIndicator->mWindowSeconds, 0.0) << "nothing was fed";
        return section.mTrimIndicator->mWindowValue;
    }

    /** The heights a curve of the display shows for values, built apart from the panel. */
    std::vector<float> heightsFor(QVL0047SharedFilterWrapper const& section, float const* values) const
    {
        // The reference takes its id, frequency range and value range from the shown curve, so its
        // heights can be compared with the panel's for exact equality. The values come as a bare
        // pointer and must hold one entry per curve point.
        auto const& shown = *section.mCurves[0];
        QVLFreqResp reference(shown.mElementId, panel->mFrequencyRange, 1.0f);
        // The value range is set before the curve, because the heights depend on it.
        reference.setValueRange(shown.mValueRange);
        reference.setCurve(values);
        return {reference.mYValues.begin(), reference.mYValues.end()};
    }

    // The heights are copied, so a result can be kept as a snapshot while later frames change the
    // curve.
    static std::vector<float> heightsOf(QVLFreqResp const& curve)
    {
        return {curve.mYValues.begin(), curve.mYValues.end()};
    }

    // The declaration order matters: the tables and both references below are initialised from
    // *panel, so the panel must be constructed first.
    std::unique_ptr<QVL0047WMKSketch> panel = product_panel::makePanel();
    product_panel::ParameterTables tables{*panel};
    QVL0047SharedFilterWrapper& filter = *panel->mFilterSection;
    QVL0047SharedFilterWrapper& emphasis = *panel->mEmphasisSection;
};

// Clears the element's own flags and the state of each layer, so that anything dirty afterwards
// was caused by the next step.
void markClean(QVLSketch& element)
{
    element.mLayersDirty = false;
    element.mNeedsComposite = false;
    for (auto& layer : element.mLayers)
        layer.mState = State::clean;
}

struct Expected
{
    float hz;
    float dB;
};

/** tilt and trim on the page's parameters, then the response at a few frequencies and its level change. */
void checkResponse(Frame& f, int page, float tilt, float trim, std::vector<Expected> const& points,
                   std::optional<float> compensation = {})
{
    // Page 0 needs no setting, since Frame already starts there.
    if (page == 1)
        f.tables.set(P::advPage, 1.0f);
    f.tables.set(page == 1 ? P::emphasisTilt : P::filterTilt, tilt);
    f.tables.set(page == 1 ? P::emphasisTrim : P::filterTrim, trim);
    // This call runs the frame, so it has to come after the parameters are set and before the
    // response or the compensation is read.
    auto& section = page == 1 ? f.emphasis : f.filter;
    // The indicator reads the trim that would level the response: the trim itself cancels.
    float const fed = f.levelFedTo(section);
    for (auto const& point : points)
    {
        SCOPED_TRACE(point.hz);
        // The expected values are rounded to two decimals, which alone can be off by 0.005 dB.
        EXPECT_NEAR(f.responseAt(point.hz), point.dB, 0.006f);
    }
    if (compensation)
    {
        EXPECT_NEAR(f.panel->mLevelCompensation, *compensation, 0.01f);
    }
    // The sum is cut toward zero to a multiple of 0.5: 1.3 / 0.5 = 2.6 becomes 2 and gives 1.0.
    // Such multiples are exact in a float, so the comparison can be exact too.
    EXPECT_EQ(fed, std::trunc((f.panel->mLevelCompensation + trim) / 0.5f) * 0.5f);
}

struct UpdateCase
{
    char const* name;
    std::function<void(Frame&)> run;
};

// Each case runs on a Frame of its own, so cases may leave parameters, flags and layers in any
// state.
std::vector<UpdateCase> const updateCases = {
    {"flat bands without tilt and trim give 0 dB everywhere and feed 0",
     [](Frame& f) {
         checkResponse(f, 0, 0.0f, 0.0f, {}, 0.0f);
         for (unsigned i = 0; i < f.panel->mPointCount; ++i)
             ASSERT_NEAR(f.panel->mResponseDb[i], 0.0f, 1e-5f) << i;
     }},
    {"tilt +3 dB turns about 632 Hz",
     [](Frame& f) {
         // 6.5 Hz and 61000 Hz pick the first and the last point of the axis, so the shape is also
         // checked outside 20 Hz to 20 kHz.
         checkResponse(f, 0, 3.0f, 0.0f,
                       {{20.0f, -1.56f}, {632.0f, 0.15f}, {20000.0f, 1.84f}, {6.5f, -1.97f}, {61000.0f, 2.21f}});
     }},
    {"tilt -9 dB takes the 18 dB shape unscaled",
     [](Frame& f) {
         // A negative tilt raises the lows and lowers the highs, the reverse of the +3 dB case.
         checkResponse(f, 0, -9.0f, 0.0f, {{20.0f, 6.01f}, {632.0f, -0.28f}, {20000.0f, -6.68f}});
     }},
    {"the emphasis page reads its own tilt",
     [](Frame& f) {
         // The points are those of the filter page at +3 dB: the same tilt gives the same shape on
         // both pages.
         checkResponse(f, 1, 3.0f, 0.0f, {{20.0f, -1.56f}, {632.0f, 0.15f}, {20000.0f, 1.84f}});
     }},
    {"trim +2 dB lifts the response, the compensation takes it back, the indicator reads 0",
     [](Frame& f) {
         // The whole response sits at 2 dB, so the compensation is -2 dB. Adding the trim gives -2
         // + 2 = 0, which is what the indicator receives.
         checkResponse(f, 0, 0.0f, 2.0f, {{20.0f, 2.0f}, {1000.0f, 2.0f}, {20000.0f, 2.0f}}, -2.0f);
         EXPECT_EQ(f.filter.mTrimLine->mValue, 2.0f);
     }},
    {"the fed level goes toward zero onto the trim's 0.5 dB grid",
     [](Frame& f) {
         for (auto const& [compensation, fed] : {std::pair{1.3f, 1.0f}, {-1.3f, -1.0f}, {0.49f, 0.0f}})
         {
             // With no flag raised the frame does not compute the compensation anew, so the
             // planted value is the one fed. The trim is 0 here, and -1.3 / 0.5 = -2.6 is cut to
             // -2, giving -1.0.
             f.panel->mLevelCompensation = compensation;
             EXPECT_EQ(f.levelFedTo(f.filter), fed) << compensation;
         }
     }},
    {"a band's resonance shows in the response and lowers the fed level",
     [](Frame& f) {
         f.tables.set(P::filterResonanceLow, 12.0f); // the band at its 125 Hz default
         float const fed = f.levelFedTo(f.filter);
         EXPECT_GT(f.responseAt(125.0f), 6.0f);
         EXPECT_NEAR(f.responseAt(20000.0f), 0.0f, 0.1f);
         // Being below zero means at most -0.5 here: a compensation between -0.5 and 0 would be
         // cut to 0 and fail.
         EXPECT_LT(fed, 0.0f);
     }},
    {"\"Filter Scale\" +-15 dB sets 16.5 on the curve, the grid, the trim line and the handles",
     [](Frame& f) {
         f.tables.set(P::filterScale, 1.0f);
         f.step();
         // The range is the chosen scale plus a tenth: 15 * 1.1 = 16.5. The default of 30 gives
         // 33, and 7.5 gives 8.25.
         EXPECT_EQ(f.filter.mCurves[0]->mValueRange.first, -16.5f);
         EXPECT_EQ(f.filter.mCurves[0]->mValueRange.second, 16.5f);
         EXPECT_EQ(f.filter.mBackground->mLevelRange, 16.5f);
         EXPECT_EQ(f.filter.mTrimLine->mRange, 16.5f);
         EXPECT_EQ(f.filter.mControls->mValueHalfRange, 16.5f);
         // The emphasis display keeps the default +-30 dB.
         EXPECT_EQ(f.emphasis.mBackground->mLevelRange, 33.0f);
     }},
    {"\"Emphasis Scale\" +-7.5 dB reaches both emphasis curves",
     [](Frame& f) {
         f.tables.set(P::emphasisScale, 2.0f);
         f.step();
         // Both curves must share one range, or the second would no longer appear as the mirror
         // image of the first.
         for (auto const& curve : f.emphasis.mCurves)
             EXPECT_EQ(curve->mValueRange.second, 8.25f);
         EXPECT_EQ(f.emphasis.mControls->mValueHalfRange, 8.25f);
         EXPECT_EQ(f.filter.mCurves[0]->mValueRange.second, 33.0f);
     }},
    {"on page 1 the second curve mirrors the first about the trim, and the spectrum is clipped below it",
     [](Frame& f) {
         f.tables.set(P::advPage, 1.0f);
         f.tables.set(P::emphasisTilt, -9.0f);
         f.tables.set(P::emphasisTrim, 3.0f);
         f.step();
         auto const& panel = *f.panel;
         // Mirroring about a trim of 3 dB is 2 * 3 - response. At 20 Hz the tilt's 6.01 dB plus
         // the trim make 9.01 dB, and the mirror shows -3.01 dB.
         for (unsigned i = 0; i < panel.mPointCount; ++i)
             ASSERT_NEAR(panel.mWorkCurve[i], 6.0f - panel.mResponseDb[i], 1e-5f) << i;
         EXPECT_EQ(Frame::heightsOf(*f.emphasis.mCurves[0]), f.heightsFor(f.emphasis, panel.mResponseDb.data()));
         EXPECT_EQ(Frame::heightsOf(*f.emphasis.mCurves[1]), f.heightsFor(f.emphasis, panel.mWorkCurve.data()));

         auto const& clip = f.emphasis.mColorBars->mClipPath;
         auto const& mirror = *f.emphasis.mCurves[1];
         // The path has one point for each curve point and then the two bottom corners: 319 + 2 =
         // 321. Indices 0 to 318 follow the mirror curve, 319 is the right corner and 320 the left
         // one.
         ASSERT_EQ(clip.countPoints(), static_cast<int>(panel.mPointCount) + 2);
         EXPECT_EQ(clip.getPoint(0), SkPoint::Make(0.0f, mirror.mYValues[0]));
         EXPECT_EQ(clip.getPoint(static_cast<int>(panel.mPointCount)), SkPoint::Make(318.0f, 256.0f));
         EXPECT_EQ(clip.getPoint(static_cast<int>(panel.mPointCount) + 1), SkPoint::Make(0.0f, 256.0f));
     }},
    {"on page 0 the filter curve takes the response and clips the filter spectrum",
     [](Frame& f) {
         f.tables.set(P::filterTilt, 6.0f);
         f.step();
         auto const& curve = *f.filter.mCurves[0];
         EXPECT_EQ(Frame::heightsOf(curve), f.heightsFor(f.filter, f.panel->mResponseDb.data()));
         auto const& clip = f.filter.mColorBars->mClipPath;
         ASSERT_EQ(clip.countPoints(), static_cast<int>(f.panel->mPointCount) + 2);
         // On this page the clip follows the response curve itself, where the emphasis page uses
         // the mirrored one.
         EXPECT_EQ(clip.getPoint(5), SkPoint::Make(curve.mXPositions[5], curve.mYValues[5]));
         // The handles sit on the drawn curve: heights above the bottom edge.
         for (unsigned i = 0; i < f.panel->mPointCount; ++i)
             ASSERT_FLOAT_EQ(curve.mScratch[i], 256.0f - curve.mYValues[i]) << i;
     }},
    {"the handles follow the current values at once",
     [](Frame& f) {
         // The table is written directly because ParameterTables::set would also change the
         // smoothed value and raise its flag, and this case needs the two apart.
         f.panel->mPlainTarget[P::filterFreqLow] = 500.0f;
         f.panel->mChanged[P::filterFreqLow] = true;
         f.step();
         EXPECT_EQ(f.filter.mControls->mParameterValues.at(P::filterFreqLow).load(), 500.0f);
         // The response waits for the smoothed value.
         EXPECT_NEAR(f.responseAt(125.0f), 0.0f, 1e-5f);
     }},
    {"\"Adv Page\" 2 changes nothing",
     [](Frame& f) {
         f.tables.set(P::filterTilt, 3.0f);
         f.step();
         // The response, the heights and the ids are copied, because the panel would overwrite its
         // own arrays if the next frame computed anything.
         std::vector<float> const response(f.panel->mResponseDb.begin(), f.panel->mResponseDb.end());
         auto const heights = Frame::heightsOf(*f.filter.mCurves[0]);
         auto const ids = f.panel->mBands.controlIds;

         f.tables.set(P::advPage, 2.0f);
         // Both tilts change with their flags raised, so a frame that computed either page would
         // show up in the response.
         f.tables.set(P::filterTilt, -9.0f);
         f.tables.set(P::emphasisTilt, -9.0f);
         f.filter.mTrimIndicator->mWindowSeconds = 0.0;
         f.step();
         EXPECT_EQ(std::vector<float>(f.panel->mResponseDb.begin(), f.panel->mResponseDb.end()), response);
         EXPECT_EQ(Frame::heightsOf(*f.filter.mCurves[0]), heights);
         EXPECT_EQ(f.panel->mBands.controlIds, ids);
         // The page's trim and tilt parameters must still be those of the filter page, the last
         // valid choice.
         EXPECT_EQ(f.panel->mPageTrimParameter, static_cast<int>(P::filterTrim));
         EXPECT_EQ(f.panel->mPageTiltParameter, static_cast<int>(P::filterTilt));
         EXPECT_EQ(f.filter.mTrimIndicator->mWindowSeconds, 0.0);
     }},
    {"a page switch computes the new page's response in the same frame",
     [](Frame& f) {
         // Emphasis values that move while page 0 shows are not computed...
         f.tables.set(P::emphasisTilt, -9.0f);
         // This step also lowers the tilt's flag, so the page parameter is the only news in the
         // frame that switches.
         f.step();
         EXPECT_NEAR(f.responseAt(20.0f), 0.0f, 1e-5f);
         // ...until its page is chosen, with no emphasis flag raised.
         f.tables.set(P::advPage, 1.0f);
         f.step();
         // 6.01 dB is the -9 dB tilt at 20 Hz, as on the filter page.
         EXPECT_NEAR(f.responseAt(20.0f), 6.01f, 0.006f);
         EXPECT_EQ(f.panel->mBands.controlIds, (std::vector<unsigned>{34, 35, 36, 37, 38, 39}));
         EXPECT_EQ(f.panel->mPageTrimParameter, static_cast<int>(P::emphasisTrim));
         EXPECT_EQ(f.panel->mPageTiltParameter, static_cast<int>(P::emphasisTilt));
     }},
    {"\"VU Meter Mode\" picks the drive, gain-reduction and output scales",
     [](Frame& f) {
         auto& vu = *f.panel->mVUMeter;
         struct Mode
         {
             float value;
             char const* label;
             QVLVUMeter::Response response;
         };
         // Each entry differs from the one before it, so every step after the first is a real
         // change of mode.
         for (auto const mode : {Mode{1.0f, "dB", QVLVUMeter::GainReduction}, Mode{2.0f, "vu", QVLVUMeter::Level},
                                 Mode{0.0f, "%", QVLVUMeter::Level}})
         {
             f.tables.set(P::vuMeterMode, mode.value);
             f.step();
             EXPECT_EQ(vu.mLabel, mode.label) << mode.value;
             EXPECT_EQ(vu.mResponse, mode.response) << mode.value;
         }
         // Only a change of the mode sets the scale.
         vu.setScaleMode(2);
         // The parameter still stands at 0, whose label is "%". If the frame set the scale without
         // a change, "gr" would be replaced.
         f.step();
         EXPECT_EQ(vu.mLabel, "gr");
     }},
    {"while the pane is closed the curves wait; the first frame after it opens hands them over",
     [](Frame& f) {
         auto const before = Frame::heightsOf(*f.filter.mCurves[0]);
         f.panel->mAdvancedPaneOpen = false;
         // The member is set first and the panel told afterwards, here and when the pane opens
         // again below.
         f.panel->advancedPaneChanged();
         f.step();
         f.tables.set(P::filterTilt, 6.0f);
         f.filter.mTrimIndicator->mWindowSeconds = 0.0;
         f.step();
         EXPECT_GT(f.responseAt(20000.0f), 3.0f) << "the response is still computed";
         EXPECT_EQ(Frame::heightsOf(*f.filter.mCurves[0]), before);
         EXPECT_EQ(f.filter.mTrimIndicator->mWindowSeconds, 0.0);

         f.panel->mAdvancedPaneOpen = true;
         f.panel->advancedPaneChanged();
         // No flag is raised in this frame: the tilt was reported while the pane was closed. The
         // hand-over therefore rests on mRefreshCurves, which has to be down again once the curves
         // are served.
         f.step();
         EXPECT_EQ(Frame::heightsOf(*f.filter.mCurves[0]), f.heightsFor(f.filter, f.panel->mResponseDb.data()));
         EXPECT_FALSE(f.panel->mRefreshCurves);
     }},
    {"the trim line is redrawn when its control's highlight changes, and only then without a new value",
     [](Frame& f) {
         auto& line = *f.filter.mTrimLine;
         markClean(line);
         f.panel->mHighlightedControl = P::filterTrim;
         f.step();
         // Asserted first, because the first layer is read next.
         ASSERT_FALSE(line.mLayers.empty());
         EXPECT_EQ(line.mLayers[0].mState, State::dirty);
         markClean(line);
         f.step();
         EXPECT_EQ(line.mLayers[0].mState, State::clean);
         // -1 stands for no highlighted control. Losing the highlight has to redraw the line just
         // as gaining it does.
         f.panel->mHighlightedControl = -1;
         f.step();
         EXPECT_EQ(line.mLayers[0].mState, State::dirty);
     }},
    {"the pointer over either scale strip highlights that display's level scale",
     [](Frame& f) {
         // Page 0 is showing, yet the emphasis strip still counts: the highlight follows each
         // display's own handles, not the chosen page.
         f.emphasis.mControls->mScaleStripHover = true;
         f.step();
         EXPECT_TRUE(f.emphasis.mBackground->mHighlighted);
         EXPECT_FALSE(f.filter.mBackground->mHighlighted);
         f.emphasis.mControls->mScaleStripHover = false;
         f.step();
         EXPECT_FALSE(f.emphasis.mBackground->mHighlighted);
     }},
    {"the title follows its smoothed parameters, and catches up while it waits to be drawn",
     [](Frame& f) {
         auto& title = *f.panel->mTitle;
         markClean(title);
         f.tables.set(P::tubeAmount, 120.0f);
         f.step();
         EXPECT_EQ(title.mTubeGlyphs.currentWeight, 120.0f);
         // A value without its flag is left alone while the title is drawn...
         markClean(title);
         // Written past ParameterTables::set, so that the smoothed value changes while its flag
         // stays down.
         f.panel->mPlainSmoothed[P::tubeAmount] = 80.0f;
         f.step();
         EXPECT_EQ(title.mTubeGlyphs.currentWeight, 120.0f);
         // ...and taken while a layer waits.
         title.mLayersDirty = true;
         f.step();
         EXPECT_EQ(title.mTubeGlyphs.currentWeight, 80.0f);
     }},
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// UpdateCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(UpdateCase const& updateCase, std::ostream* os)
{
    *os << updateCase.name;
}

class ProductPanelUpdate : public ::testing::TestWithParam<UpdateCase>
{
};

} // namespace

TEST_P(ProductPanelUpdate, frame)
{
    Frame f;
    GetParam().run(f);
}

// Test names may hold only letters, digits and underscores, so the index is used instead of the
// case's sentence. Inserting a case shifts the number of every case after it.
INSTANTIATE_TEST_SUITE_P(Cases, ProductPanelUpdate, ::testing::ValuesIn(updateCases),
                         [](auto const& info) { return "case" + std::to_string(info.index); });

TEST(ProductPanelUpdateAllocation, framesAllocateNothingOnceTheDisplaysHaveBeenShown)
{
    Frame f;
    product_panel::ParameterTables& tables = f.tables;
    // Both pages once, so every clip path and band table has its storage.
    tables.set(P::advPage, 1.0f);
    f.step();
    tables.set(P::advPage, 0.0f);
    f.step();
    // A title still waiting to be drawn takes its values again in every frame, so it is marked
    // clean to keep that work out of the count.
    markClean(*f.panel->mTitle);

    // Counting begins here, after the panel and both pages have been set up. The frames below
    // cover one without news, new tilt and trim values, a page switch in each direction, and
    // changes of highlight.
    AllocationCounter::Scope scope;
    f.step();
    tables.set(P::filterTilt, 4.5f);
    tables.set(P::filterTrim, -1.0f);
    f.step();
    tables.set(P::advPage, 1.0f);
    tables.set(P::emphasisTilt, -2.0f);
    f.step();
    f.emphasis.mControls->mScaleStripHover = true;
    f.panel->mHighlightedControl = P::emphasisTrim;
    f.step();
    tables.set(P::advPage, 0.0f);
    f.step();
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace product_panel_update_test
