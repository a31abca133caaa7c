// A blank control over "Drive" in a window, painted through its painter into
// transparent rasters at 1x and 2x, with a drawing description of one
// rectangle in the shared holder: the hover brackets, the lock hatching, the
// background drawing in both themes and the dimming, probed and saved.

#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/controls/WMKBlankControl.h"
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace blank_control_pictured_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new ControlTestEnvironment);

using Json = nlohmann::json;
using text_style_test_support::Raster;

constexpr std::uint32_t driveIndex = 1;

/** A colour taken out of premultiplication: 0xRRGGBB and alpha. */
struct Unpremultiplied
{
    std::uint32_t rgb = 0;
    int alpha = 0;
    int r = 0;
    int g = 0;
    int b = 0;
};

Unpremultiplied unpremultiplied(Raster const& raster, int x, int y)
{
    auto const p = raster.at(x, y);
    Unpremultiplied u;
    u.alpha = p.a;
    if (p.a == 0)
        return u;
    auto const channel = [&](int c) { return std::min(255, static_cast<int>(std::lround(c * 255.0 / p.a))); };
    u.r = channel(p.r);
    u.g = channel(p.g);
    u.b = channel(p.b);
    u.rgb = static_cast<std::uint32_t>(u.r << 16 | u.g << 8 | u.b);
    return u;
}

/** Expects the pixel's unpremultiplied channels within tolerance, and its alpha within alphaTolerance. */
void expectPixel(Raster const& raster, int x, int y, std::uint32_t rgb, int alpha, int tolerance,
                 int alphaTolerance, std::string const& what)
{
    Unpremultiplied const u = unpremultiplied(raster, x, y);
    EXPECT_NEAR(u.alpha, alpha, alphaTolerance) << what;
    EXPECT_NEAR(u.r, static_cast<int>(rgb >> 16 & 0xff), tolerance) << what;
    EXPECT_NEAR(u.g, static_cast<int>(rgb >> 8 & 0xff), tolerance) << what;
    EXPECT_NEAR(u.b, static_cast<int>(rgb & 0xff), tolerance) << what;
}

/** The shared description holds only "param-bgs" "1": one filled 20 x 20 rectangle at (10, 100), green by default, blue when dark. */
class ScopedTestDescription
{
public:
    ScopedTestDescription()
    {
        Json rectangle = { { "default", { { "fill", { "f", 0xff00ff00u } } } },
                           { "dark", { { "fill", { "f", 0xff0000ffu } } } },
                           { "sk_pts", { { 10, 100 }, { 30, 100 }, { 30, 120 }, { 10, 120 } } },
                           { "sk_verbs", { 0, 1, 1, 1, 5 } },
                           { "bounds", { 10, 100, 20, 20 } } };
        Json document = Json::object();
        document["param-bgs"]["1"] = Json::array({ rectangle });
        holder->json.store(std::make_shared<Json const>(std::move(document)));
    }
    ~ScopedTestDescription() { holder->json.store(previous); }

    ScopedTestDescription(ScopedTestDescription const&) = delete;
    ScopedTestDescription& operator=(ScopedTestDescription const&) = delete;

private:
    std::shared_ptr<juce::WMDrawingJSON> holder = juce::WMDrawingJSON::getShared();
    std::shared_ptr<Json const> previous = holder->snapshot();
};

/** A blank control over "Drive" in the test window, ticked and painted the way the editor does. */
struct BlankRig
{
    explicit BlankRig(int scaleToUse)
        : scale(scaleToUse), processor(makeControlTestProcessor()), editor(*processor),
          parameter(processor->getHostParameters()[driveIndex])
    {
        editor.setTopLeftPosition(20, 20);
        editor.addToDesktop(0);
        editor.setVisible(true);
        control = std::make_unique<juce::WMKBlankControl>(parameter, driveIndex, clocks.environment());
        control->setBounds(10, 10, width, height);
        editor.addAndMakeVisible(*control);
        control->applyDisplaySettings({ 0, 2 }, true);
        settle();
    }

    ~BlankRig()
    {
        move({ 1.0f, 1.0f });
        control.reset();
        editor.removeFromDesktop();
    }

    /** Ticks and paints until no animation record runs any more. */
    void settle()
    {
        auto const& animations = control->getPainter()->animations;
        for (int frame = 0; frame < 200; ++frame)
        {
            control->updateAnimations(frame == 0);
            paint();
            bool const running = std::any_of(animations.begin(), animations.end(),
                                             [](auto const& a) { return a.running.load(); });
            if (!running)
                break;
        }
        control->updateAnimations(false);
    }

    /** One frame of the painter into a fresh transparent raster of the control's size at the rig's scale. */
    Raster paint()
    {
        Raster raster(width * scale, height * scale);
        SkCanvas* const canvas = raster.canvas();
        canvas->scale(static_cast<float>(scale), static_cast<float>(scale));
        control->getPainter()->paint(canvas);
        return raster;
    }

    /** The settled picture, saved under the build folder. */
    Raster picture(std::string const& name)
    {
        settle();
        Raster raster = paint();
        text_style_test_support::savePng(raster, "controls-blank-drive-" + name + "-" + std::to_string(scale) + "x");
        return raster;
    }

    void move(juce::Point<float> windowPosition)
    {
        time += 20;
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, windowPosition, {},
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time);
    }
    void hover() { move(editor.getLocalPoint(control.get(), juce::Point<float>(30.0f, 130.0f))); }

    /** Component coordinates scaled to the raster's pixels. */
    int at(int v) const { return v * scale; }

    int const scale;
    int const width = 63;
    int const height = 266;
    ScopedTestDescription description;
    TestClocks clocks;
    std::unique_ptr<juce::WMKAudioProcessor> processor;
    ControlTestEditor editor;
    juce::WMKAudioParameter* parameter;
    std::unique_ptr<juce::WMKBlankControl> control;
    std::int64_t time = juce::Time::currentTimeMillis();
};

class BlankControlPictured : public testing::TestWithParam<int>
{
};

} // namespace

TEST_P(BlankControlPictured, HoverBracketsAtTheirOpacityAndNoneWithMarkersOff)
{
    BlankRig rig(GetParam());
    ASSERT_EQ(parameterDefinitions[driveIndex].bounds.width, 63.0f);
    ASSERT_EQ(parameterDefinitions[driveIndex].bounds.height, 266.0f);
    EXPECT_EQ(rig.paint().alpha(rig.at(1), rig.at(5)), 0) << "not hovered";

    rig.hover();
    ASSERT_TRUE(rig.control->getPainter()->mDataMover.read()->hovered);
    Raster const hovered = rig.picture("hovered");
    EXPECT_EQ(rig.control->getPainter()->mHoverAlpha, 1.0f) << "animation 5 has ended";
    expectPixel(hovered, rig.at(1), rig.at(5), 0xc32266, 166, 3, 3, "top-left bracket");

    rig.control->applyDisplaySettings({ 0, 2 }, false);
    Raster const markersOff = rig.picture("hover-markers-off");
    EXPECT_EQ(markersOff.alpha(rig.at(1), rig.at(5)), 0);
}

TEST_P(BlankControlPictured, LockedDriveShowsItsGreyTicks)
{
    BlankRig rig(GetParam());
    rig.control->setLocked(true);
    Raster const locked = rig.picture("locked");
    // The first side tick covers 99 % of row 8; the colour's lightness (0.45) is below 0.8, so grey.
    expectPixel(locked, rig.at(3), rig.at(8), 0x808080, 0x73, 3, 6, "first side tick");
    EXPECT_EQ(locked.alpha(rig.at(40), rig.at(60)), 0) << "the middle stays clear";
}

TEST_P(BlankControlPictured, BackgroundDrawingFollowsTheThemeAndTheDimming)
{
    BlankRig rig(GetParam());
    int const x = rig.at(20);
    int const y = rig.at(110);
    expectPixel(rig.picture("light"), x, y, 0x00ff00, 255, 3, 3, "light theme");

    rig.control->applyDisplaySettings({ 0, 1 }, true);
    expectPixel(rig.picture("dark"), x, y, 0x0000ff, 255, 3, 3, "theme 1");

    rig.control->applyDisplaySettings({ 0, 2 }, true);
    rig.control->mInactiveFlags[0] = true;
    rig.control->updateInactiveState();
    ASSERT_TRUE(rig.control->mInactive.load());
    Raster const dimmed = rig.picture("inactive");
    EXPECT_EQ(rig.control->getPainter()->mDataMover.read()->inactive, 1.0f);
    expectPixel(dimmed, x, y, 0x00ff00, 102, 3, 3, "inactive");
}

INSTANTIATE_TEST_SUITE_P(Scales, BlankControlPictured, testing::Values(1, 2),
                         [](testing::TestParamInfo<int> const& info) { return std::to_string(info.param) + "x"; });

} // namespace blank_control_pictured_test
