// Pictures to look at, rendered the way the editor renders: text buttons of
// every shape in states 0 and 1, hovered and not (the check box ticked in
// state 1), a focused widget with its ring, and the modal viewer showing a
// dismissible dialog, composited by the test editor and read back from the
// framebuffer; and both layout layers drawing both pages through JUCE's
// paint call. Each in the light and the dark theme, saved as PNG under the
// build folder (test-images). Probes check the fills against the painters'
// colours over the clear colour, the ring, and the backdrop in a corner.

#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "tests/ui/toolkit/core/RingEditorTest.h"
#include "ui/toolkit/widgets/WMKLayoutComponent.h"
#include "ui/toolkit/widgets/WMKModalViewer.h"
#include "ui/toolkit/widgets/WMKTextButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace gallery_gl_test {

namespace
{

using juce::WMKTextButton;

constexpr int kWidth = 480;
constexpr int kHeight = 420;
/** The harness clears to 0.2 grey. */
constexpr int kClear = 51;

/** A painted widget that takes the focus and carries a visible ring round it. */
struct RingedWidget : paint_harness::FillWidget, juce::WMKFocusRing
{
    RingedWidget() : paint_harness::FillWidget(0xff3388ff), juce::WMKFocusRing(3)
    {
        setWantsKeyboardFocus(true);
    }

    void resized() override
    {
        Data ring = *getFocusRing();
        ring.visible = true;
        ring.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        ring.cornerRadius = 4.0f;
        ring.width = static_cast<float>(getWidth());
        ring.height = static_cast<float>(getHeight());
        setFocusRing(ring);
    }
};

std::string themeName(int theme)
{
    return theme == 1 ? "dark" : "light";
}

/** The grey of black at `alpha` over the clear colour. */
int overClear(int alpha)
{
    return static_cast<int>(std::lround(kClear * (255.0 - alpha) / 255.0));
}

class GalleryTest : public focus_ring_harness::RingEditorTest<kWidth, kHeight>
{
protected:
    void SetUp() override
    {
        RingEditorTest::SetUp();
        installed_fonts::installFonts();
    }

    void TearDown() override
    {
        for (auto& child : owned)
            editor.removeChildComponent(child.get());
        RingEditorTest::TearDown();
    }

    template <typename T>
    T& own(std::shared_ptr<T> component)
    {
        owned.push_back(component);
        editor.addAndMakeVisible(*component);
        return *component;
    }

    std::vector<std::shared_ptr<juce::Component>> owned;
};

TEST_F(GalleryTest, buttonsRingAndModalViewerInBothThemes)
{
    constexpr int kCellW = 64, kCellH = 24, kGap = 10;
    juce::WMKTextStyle const style(0, 0xffffffff, 1, 0xff111111, 0, 12.0f);
    struct Probe
    {
        int x, y, grey;
        std::string what;
    };
    std::vector<Probe> probes;
    // Columns: circle, rounded rectangle, check box, rectangle; rows: state 0, state 1, both hovered.
    for (int row = 0; row < 4; ++row)
        for (int shape = 0; shape < 4; ++shape)
        {
            auto& button = own(std::make_shared<WMKTextButton>(static_cast<unsigned>(shape), 2u));
            int const x = kGap + shape * (kCellW + kGap);
            int const y = kGap + row * (kCellH + kGap);
            button.setBounds(x, y, shape == 0 ? kCellH : kCellW, kCellH);
            if (shape != 2)
                button.setText("Go", style, false);
            button.setState(static_cast<unsigned>(row % 2), false);
            {
                auto const staged = button.mPainter->mData.write();
                staged.value->shape = shape;
                staged.value->outline = true;
                staged.value->hover = row >= 2;
            }
            button.mRepaintPending = true;
            if (shape == 2)
                continue;
            int const alpha = row % 2 == 0 ? 0 : 102;
            int const tinted = row >= 2 ? (alpha == 0 ? 26 : 119) : alpha;
            probes.push_back({x + 3, y + 12, overClear(tinted),
                              "shape " + std::to_string(shape) + " row " + std::to_string(row)});
        }

    auto& ringed = own(std::make_shared<RingedWidget>());
    ringed.setBounds(340, 20, 100, 30);
    auto viewer = std::make_shared<juce::WMKModalViewer>();
    auto& shownViewer = own(viewer);
    shownViewer.setVisible(false);

    for (int theme : {0, 1})
    {
        SCOPED_TRACE(themeName(theme));
        editor.lookAndFeel->lookAndFeel.setTheme(theme);
        viewer->setVisible(false);
        viewer->clear();
        ASSERT_TRUE(focus_ring_harness::focus(ringed));

        frame();
        auto const widgets = frame();
        gl_test::savePng("gallery-widgets-" + themeName(theme), widgets);
        for (auto const& p : probes)
            EXPECT_NEAR(widgets.at(p.x, p.y)[1], p.grey, 2) << p.what;
        // The ring (offset 3, stroke 2, white at 0.65) left of the focused widget: its dashes
        // reach the full grey somewhere along that side.
        int brightest = 0;
        for (int y = 20; y < 50; ++y)
            brightest = std::max(brightest, static_cast<int>(widgets.at(340 - 3, y)[0]));
        EXPECT_NEAR(brightest, std::lround(0.65 * 255 + 0.35 * kClear), 3);

        // The viewer over everything, with a dialog that paints nothing of its own.
        auto dialog = std::make_shared<juce::Component>();
        viewer->show(dialog, juce::WMKModalViewer::ModalSettings(0), {0, 0, 466, 410});
        viewer->toFront(false);
        frame();
        auto const modal = frame();
        gl_test::savePng("gallery-modal-" + themeName(theme), modal);
        // 0xff6c1339 at alpha 236, premultiplied, over the clear colour.
        auto const backdrop = [](int channel) {
            return static_cast<int>(std::lround(channel * 236.0 / 255.0 + kClear * (255.0 - 236.0) / 255.0));
        };
        auto const* corner = modal.at(2, 407);
        EXPECT_NEAR(corner[0], backdrop(0x6c), 2);
        EXPECT_NEAR(corner[1], backdrop(0x13), 2);
        EXPECT_NEAR(corner[2], backdrop(0x39), 2);
    }
    viewer->clear();
}

TEST(GalleryLayoutLayers, bothPagesInBothThemes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    for (int theme : {0, 1})
        for (int page : {0, 1})
        {
            juce::WMKLayoutComponent layer(0, theme, page);
            layer.setSize(826, 410);
            juce::Image image(juce::Image::ARGB, 826, 410, true, juce::SoftwareImageType());
            {
                juce::Graphics g(image);
                g.fillAll(juce::Colour(theme == 1 ? 0xff1a1a1a : 0xfff7f7f7));
                layer.paint(g);
            }
            EXPECT_FALSE(layer.getBackground().items.empty()) << "page " << page;
            EXPECT_FALSE(layer.getLabels().items.empty()) << "page " << page;
            gl_test::Pixels pixels;
            pixels.width = image.getWidth();
            pixels.height = image.getHeight();
            pixels.rgba.resize(static_cast<size_t>(pixels.width * pixels.height * 4));
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                {
                    auto const c = image.getPixelAt(x, y);
                    auto* p = pixels.rgba.data() + (static_cast<size_t>(y * pixels.width + x)) * 4;
                    p[0] = c.getRed();
                    p[1] = c.getGreen();
                    p[2] = c.getBlue();
                    p[3] = c.getAlpha();
                }
            gl_test::savePng("gallery-layout-page" + std::to_string(page) + "-" + themeName(theme), pixels);
        }
}

} // namespace

} // namespace gallery_gl_test
