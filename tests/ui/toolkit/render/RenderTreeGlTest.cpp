// The render tree on a real (software) GL context: node collection, texture
// sizes, sub-pixel placement and its delayed repaint, clipping, and which
// frames run the painter.

#include "tests/ui/toolkit/render/PaintRigTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace render_tree_gl_test {

using paint_harness::FillWidget;
using paint_harness::Node;
using namespace juce::gl;

namespace
{

// A test lays widgets out in rig.editor, then either renders with rig.frame() and looks at
// textures and pixels, or calls collect() to see the nodes without rendering.
class RenderTreeTest : public paint_harness::RigTest
{
protected:
    /** Nodes collected over the editor, as the tick does. */
    std::vector<Node> collect()
    {
        std::vector<Node> nodes;
        QVLChecked<juce::Rectangle<float>> clip;
        juce::WMKSkiaComponent::collectRenderNodes(nodes, rig.editor, clip);
        return nodes;
    }
};

// Channel 0 is red and 2 is blue, with y counted from the top. The 51 in the tests below is the
// background where nothing was drawn.
int channel(gl_test::Pixels const& pixels, int x, int y, int c = 0)
{
    return pixels.at(x, y)[c];
}

} // namespace

// 100 x 40 at scale 2 is 200 x 80, plus one pixel each way. The spare pixel makes room for a start
// between two pixels: 80 pixels from 20.5 to 100.5 touch 81 columns.
TEST_F(RenderTreeTest, TexturesAreOnePixelLargerThanTheScaledSize)
{
    FillWidget widget(SK_ColorWHITE);
    widget.setBounds(0, 0, 100, 40);
    rig.editor.addAndMakeVisible(widget);
    rig.frame(2.0f);
    auto const texture = widget.scaffold->texture.lock();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 201);
    EXPECT_EQ(texture->height, 81);
    EXPECT_EQ(widget.scaffold->pixels.size(), 201u * 81u * 4u);
}

TEST_F(RenderTreeTest, ASubPixelMoveShiftsTheTextureAtOnceAndRepaintsOnTheThirdFrameAfter)
{
    FillWidget widget(SK_ColorWHITE);
    widget.setBounds(10, 5, 40, 20);
    widget.setTransform(juce::AffineTransform::translation(0.25f, 0.0f));
    rig.editor.addAndMakeVisible(widget);
    auto& scaffold = *widget.scaffold;

    // The left edge lies at 10.25 * 2 = 20.5. The whole 20 becomes the texture's offset, and the
    // remaining 0.5 is painted into the bitmap as its phase.
    rig.frame(2.0f);
    EXPECT_EQ(scaffold.paintedPhase.get(), juce::Point<float>(0.5f, 0.0f));
    // The same object is read again after later frames, so a move and a repaint must both update
    // it in place.
    auto const texture = scaffold.texture.lock();
    EXPECT_FLOAT_EQ(texture->offset.x, 20.0f);
    EXPECT_FLOAT_EQ(texture->offset.y, 10.0f);
    // Half-covered white over the background gives 51 + 0.5 * 204 = 153.
    auto const before = rig.read();
    gl_test::savePng("subpixel-move-1-before", before);
    // The left edge lies half-way across pixel 20.
    EXPECT_NEAR(channel(before, 20, 20), 153, 3);
    EXPECT_EQ(channel(before, 21, 20), 255);

    // The edge is now at 10.5 * 2 = 21, but the bitmap still holds the phase 0.5, so the offset
    // has to be 21 - 0.5 = 20.5.
    widget.setTransform(juce::AffineTransform::translation(0.5f, 0.0f));
    rig.frame(2.0f);
    EXPECT_EQ(widget.painter->paints.load(), 1) << "a mere move is not repainted";
    EXPECT_FLOAT_EQ(texture->offset.x, 20.5f);
    // Pixel 21 samples midway between the half-covered column and a full one: 51 + 0.75 * 204 =
    // 204. Pixel 20 samples the bitmap's outer edge and keeps its half coverage.
    auto const shifted = rig.read();
    gl_test::savePng("subpixel-move-2-shifted", shifted);
    // Drawn half a pixel further right through linear filtering.
    EXPECT_NEAR(channel(shifted, 20, 20), 153, 3);
    EXPECT_NEAR(channel(shifted, 21, 20), 204, 3);

    rig.frame(2.0f);
    rig.frame(2.0f);
    EXPECT_EQ(widget.painter->paints.load(), 1);
    // This frame paints with phase 0 at offset 21, which makes the edge sharp: pixel 20 is
    // background and pixel 21 is full white.
    rig.frame(2.0f);
    EXPECT_EQ(widget.painter->paints.load(), 2) << "the third frame after the move repaints";
    EXPECT_EQ(scaffold.paintedPhase.get(), juce::Point<float>(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(texture->offset.x, 21.0f);
    EXPECT_FLOAT_EQ(texture->offset.y, 10.0f);
    auto const repainted = rig.read();
    gl_test::savePng("subpixel-move-3-repainted", repainted);
    EXPECT_EQ(channel(repainted, 20, 20), 51);
    EXPECT_EQ(channel(repainted, 21, 20), 255);
}

TEST_F(RenderTreeTest, PaintedComponentsUnderAPlainComponentJoinTheirSiblingsLevel)
{
    FillWidget first(SK_ColorRED);
    juce::Component plain;
    FillWidget inner(SK_ColorGREEN);
    FillWidget nested(SK_ColorBLUE);
    FillWidget last(SK_ColorWHITE);
    first.setBounds(0, 0, 50, 50);
    plain.setBounds(60, 0, 80, 80);
    inner.setBounds(10, 10, 40, 40);
    nested.setBounds(5, 5, 10, 10);
    last.setBounds(150, 0, 50, 50);
    rig.editor.addAndMakeVisible(first);
    rig.editor.addAndMakeVisible(plain);
    plain.addAndMakeVisible(inner);
    inner.addAndMakeVisible(nested);
    rig.editor.addAndMakeVisible(last);

    // The plain component yields no node but still shifts what it holds: 60 + 10 and 0 + 10 give
    // (70, 10). A painted component opens a new level, so nested goes into inner's children.
    auto const nodes = collect();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].scaffold, first.scaffold);
    EXPECT_EQ(nodes[1].scaffold, inner.scaffold);
    EXPECT_EQ(nodes[2].scaffold, last.scaffold);
    EXPECT_EQ(nodes[1].position, juce::Point<float>(70.0f, 10.0f)) << "in the editor's coordinates";
    EXPECT_EQ(nodes[1].bounds, juce::Rectangle<int>(10, 10, 40, 40)) << "in its parent";
    ASSERT_EQ(nodes[1].children.size(), 1u);
    EXPECT_EQ(nodes[1].children[0].scaffold, nested.scaffold);
    EXPECT_TRUE(nodes[0].children.empty());
}

TEST_F(RenderTreeTest, AChildPartlyOutsideItsParentIsClippedToTheOverlap)
{
    FillWidget parent(SK_ColorBLUE);
    FillWidget child(SK_ColorRED);
    parent.setBounds(20, 20, 100, 100);
    // In the editor the child covers 90 to 150 by 100 to 160 and the parent ends at 120, which
    // leaves 30 x 20, given in the child's own coordinates. The three points tested outside lie
    // within the child's bounds, so they would be red without the clip.
    child.setBounds(70, 80, 60, 60);
    rig.editor.addAndMakeVisible(parent);
    parent.addAndMakeVisible(child);

    auto const nodes = collect();
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_EQ(nodes[0].children.size(), 1u);
    EXPECT_EQ(nodes[0].children[0].clip, juce::Rectangle<float>(0.0f, 0.0f, 30.0f, 20.0f));

    rig.frame();
    auto const pixels = rig.read();
    // Inside the overlap the child is painted; beyond the parent nothing was touched.
    EXPECT_EQ(channel(pixels, 95, 105, 0), 255);
    EXPECT_EQ(channel(pixels, 95, 105, 2), 0);
    for (auto [x, y] : {std::pair{125, 105}, std::pair{95, 125}, std::pair{125, 125}})
    {
        EXPECT_EQ(channel(pixels, x, y, 0), 51) << x << ", " << y;
        EXPECT_EQ(channel(pixels, x, y, 2), 51) << x << ", " << y;
    }
}

TEST_F(RenderTreeTest, AHiddenOrEmptyComponentHasNoNodeAndAHiddenOneKeepsItsTexture)
{
    FillWidget widget(SK_ColorWHITE);
    FillWidget outside(SK_ColorWHITE);
    widget.setBounds(10, 10, 30, 30);
    outside.setBounds(300, 10, 30, 30); // beyond the editor: nothing visible
    rig.editor.addAndMakeVisible(widget);
    rig.editor.addAndMakeVisible(outside);
    rig.frame();
    auto const texture = widget.scaffold->texture.lock();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(collect().size(), 1u);

    // Hiding removes the node but not the texture. Showing the widget again paints afresh although
    // its size and place are the same.
    widget.setVisible(false);
    EXPECT_TRUE(collect().empty());
    rig.frame();
    EXPECT_EQ(widget.scaffold->texture.lock(), texture);
    EXPECT_EQ(glIsTexture(texture->textureId), GL_TRUE);
    EXPECT_EQ(widget.painter->paints.load(), 1) << "not painted while hidden";

    widget.setVisible(true);
    rig.frame();
    EXPECT_EQ(widget.painter->paints.load(), 2) << "repainted when it shows again";
}

TEST_F(RenderTreeTest, OnlyDirtClipSizeScaleOrTheThirdFrameAfterAMoveRunsThePainter)
{
    FillWidget widget(SK_ColorWHITE);
    widget.setBounds(20, 20, 40, 40);
    rig.editor.addAndMakeVisible(widget);
    float scale = 1.0f;

    struct Step
    {
        std::string what;
        std::function<void()> change;
        int paints;
    };
    auto nothing = [] {};
    // Returns a change instead of making one, so dx is captured by value to outlive the call.
    auto move = [&](int dx) { return [&widget, dx] { widget.setTopLeftPosition(widget.getPosition() + juce::Point<int>(dx, 0)); }; };
    // Each step starts from the state the previous one left, so their order matters. At scale 2 a
    // move by 1 is two whole pixels and still earns the delayed repaint; another move before that
    // repaint starts the count again.
    std::vector<Step> const steps{
        {"first frame", nothing, 1},
        {"nothing changed", nothing, 0},
        {"dirty raised", [&] { widget.scaffold->dirty.exchange(true); }, 1},
        {"a colour set", [&] { widget.scaffold->setColour(1, 0xff00ff00); }, 0},
        {"clip cut by the editor's edge", [&] { rig.editor.setSize(50, 256); }, 1},
        {"clip whole again", [&] { rig.editor.setSize(256, 256); }, 1},
        {"resized", [&] { widget.setSize(41, 40); }, 1},
        {"render scale changed", [&] { scale = 2.0f; }, 1},
        {"moved", move(1), 0},
        {"first frame after the move", nothing, 0},
        {"second frame after the move", nothing, 0},
        {"third frame after the move", nothing, 1},
        {"settled", nothing, 0},
        {"moved again", move(1), 0},
        {"one frame later", nothing, 0},
        {"moved before the repaint", move(1), 0},
        {"first frame after the last move", nothing, 0},
        {"second frame after the last move", nothing, 0},
        {"third frame after the last move", nothing, 1},
        {"moved and dirtied", [&] { move(1)(); widget.scaffold->dirty.exchange(true); }, 1},
        {"hidden", [&] { widget.setVisible(false); }, 0},
        {"still hidden", nothing, 0},
        {"shown", [&] { widget.setVisible(true); }, 1},
    };
    for (auto const& step : steps)
    {
        int const before = widget.painter->paints.load();
        // The change comes first so that a new scale already applies to this step's frame.
        step.change();
        rig.frame(scale);
        EXPECT_EQ(widget.painter->paints.load() - before, step.paints) << step.what;
    }
}

TEST_F(RenderTreeTest, AWidgetWithoutAPainterGetsATextureClearedAtEachRepaint)
{
    juce::WMKComponent bare;
    bare.setBounds(10, 10, 20, 20);
    FillWidget widget(SK_ColorRED);
    widget.setBounds(40, 10, 20, 20);
    rig.editor.addAndMakeVisible(bare);
    rig.editor.addAndMakeVisible(widget);
    rig.frame();
    EXPECT_NE(bare.scaffold->texture.lock(), nullptr);

    auto const allZero = [](juce::WMKSkiaComponent::Scaffold const& scaffold) {
        return std::all_of(scaffold.pixels.begin(), scaffold.pixels.end(), [](char c) { return c == 0; });
    };
    EXPECT_TRUE(allZero(*bare.scaffold));
    EXPECT_FALSE(allZero(*widget.scaffold));

    // Taking the painter away is enough to bring a repaint, after which the background shows where
    // the red was.
    widget.setPainter(nullptr);
    rig.frame();
    EXPECT_NE(widget.scaffold->texture.lock(), nullptr);
    EXPECT_TRUE(allZero(*widget.scaffold)) << "the old red is cleared";
    auto const pixels = rig.read();
    EXPECT_EQ(channel(pixels, 50, 20, 0), 51);
}

TEST_F(RenderTreeTest, APixelBufferBeyondFourGigabytesOrANaNScaleThrowsAndTheNextFrameTriesAgain)
{
    FillWidget widget(SK_ColorWHITE);
    auto& scaffold = *widget.scaffold;
    // The node is built by hand and render() called directly, so the widget needs no place in the
    // editor.
    Node node;
    node.scaffold = widget.scaffold;
    node.visible = true;
    node.bounds = {0, 0, 32768, 32768}; // 32769 x 32769 x 4 bytes: just beyond 2^32
    node.clip = {0.0f, 0.0f, 32768.0f, 32768.0f};
    // Counted in 32 bits, the 4295229444 bytes would wrap to 262148, far too few for the picture.
    scaffold.setNode(node);
    EXPECT_THROW(scaffold.render(*rig.context), std::bad_alloc);
    EXPECT_TRUE(scaffold.texture.expired());
    EXPECT_EQ(scaffold.surface, nullptr);

    rig.context->renderScale = std::numeric_limits<float>::quiet_NaN();
    node.bounds = {0, 0, 20, 20};
    scaffold.setNode(node);
    EXPECT_THROW(scaffold.render(*rig.context), std::bad_alloc);
    EXPECT_TRUE(scaffold.texture.expired());

    // The node is not set again: the failed attempts must leave it still waiting to be rendered.
    // The single paint shows that neither of them ran the painter.
    rig.context->renderScale = 1.0f;
    scaffold.render(*rig.context);
    EXPECT_FALSE(scaffold.texture.expired()) << "the next frame makes the texture";
    EXPECT_EQ(widget.painter->paints.load(), 1);
}

} // namespace render_tree_gl_test
