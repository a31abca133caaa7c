// The filter display of the product panel as the host layers it, after a
// frame of the panel's update and a 1 kHz sine through the real meter
// transport: the spectrum shows only below the response curve. Pictures of
// the display in both schemes go to the test-images folder.

#include "tests/ui/panel/ProductPanelFixture.h"
#include "tests/ui/sketch/ElementRaster.h"
#include "tests/ui/sketch/MeterFeed.h"

#include "engine/handover/MeterIds.h"
#include "product/chain/QVL0047ParameterIndex.h"
#include "ui/panel/QVL0047SharedFilterWrapper.h"
#include "ui/sketch/QVLColorBars.h"
#include "ui/sketch/QVLFreqResp.h"
#include "ui/sketch/QVLFreqRespBackground.h"
#include "ui/sketch/QVLFreqRespControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace product_panel_picture_test {

namespace
{

namespace P = QVL0047ParameterIndex;
using element_raster::ElementRaster;

/** x of 1 kHz on the displays' axis: 20 Hz at 39, 20 kHz at 279. */
constexpr float kOneKilohertzX = 175.0f;

/** The curve's y at x, from its path points. */
float curveYAt(QVLFreqResp const& curve, float x)
{
    auto const i = static_cast<unsigned>(std::lround(x));
    return curve.mYValues[i];
}

} // namespace

TEST(ProductPanelPicture, theFilterSpectrumShowsBelowTheResponseCurveOnly)
{
    MeterMessaging transport(12);
    auto panel = product_panel::makePanel(&transport);
    transport.open();
    product_panel::ParameterTables tables(*panel);
    tables.loadDefaults();
    // A raised band around the sine, so that the clip edge crosses the lit columns.
    tables.set(P::filterFreqHigh, 1000.0f);
    tables.set(P::filterResonanceHigh, 9.0f);
    tables.set(P::filterTilt, -4.0f);
    panel->mAdvancedPaneOpen = true;
    panel->update(WMKSketchAbstract::kFrameSeconds);

    auto& display = *panel->mFilterSection;
    display.mColorBars->mVisible = true;
    for (std::uint32_t block = 0; block < 24; ++block)
    {
        auto const samples = meter_feed::makeBlock(2, 256, [block](std::uint32_t, std::uint32_t i) {
            double const t = static_cast<double>(block * 256 + i) / 48000.0;
            return static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * t));
        });
        transport.postAudioBuffer(MeterIds::filterSpectrum, &samples, 256);
    }
    transport.dispatchPending();
    for (int frame = 0; frame < 4; ++frame)
        display.mColorBars->advance(WMKSketchAbstract::kFrameSeconds);

    auto const& curve = *display.mCurves[0];
    float const curveY = curveYAt(curve, kOneKilohertzX);
    ASSERT_GT(curveY, 30.0f);
    ASSERT_LT(curveY, 226.0f);

    for (float const scale : element_raster::kWindowScales)
    {
        SCOPED_TRACE(scale);
        ElementRaster spectrum(318.0f, 256.0f, scale);
        spectrum.draw(*display.mColorBars);
        EXPECT_GT(spectrum.alphaAt(kOneKilohertzX, curveY + 20.0f), 128) << "the sine's column below the curve";
        EXPECT_EQ(spectrum.alphaAt(kOneKilohertzX, curveY - 20.0f), 0) << "above the curve";

        for (bool const dark : {false, true})
        {
            for (QVLSketch* element : {static_cast<QVLSketch*>(display.mBackground.get()),
                                       static_cast<QVLSketch*>(display.mColorBars.get()),
                                       static_cast<QVLSketch*>(display.mCurves[0].get()),
                                       static_cast<QVLSketch*>(display.mControls.get())})
            {
                element->mDarkScheme = dark;
                element->colourSchemeChanged();
            }
            ElementRaster picture(318.0f, 256.0f, scale,
                                  dark ? element_raster::kDarkBackground : element_raster::kLightBackground);
            picture.draw(*display.mBackground);
            picture.draw(*display.mColorBars);
            picture.draw(*display.mCurves[0]);
            picture.draw(*display.mControls);
            picture.save(std::string("product-filter-display-") + (dark ? "dark" : "light"));
        }
    }
}

} // namespace product_panel_picture_test
