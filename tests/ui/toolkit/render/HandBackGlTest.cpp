// The render thread's last references to scaffolds and painters go back to
// the message thread, whose next tick releases them; nothing of a widget dies
// inside a frame.

#include "tests/ui/toolkit/render/PaintRigTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace hand_back_gl_test {

using paint_harness::FillPainter;
using paint_harness::FillWidget;

using HandBackTest = paint_harness::RigTest;

TEST_F(HandBackTest, AChildListReplacedBySetNodeDiesAtTheNextTickNotInTheFrame)
{
    FillWidget parent(SK_ColorBLUE);
    auto child = std::make_unique<FillWidget>(SK_ColorRED);
    child->setBounds(0, 0, 20, 20);
    juce::WMKSkiaComponent::RenderNode node;
    node.scaffold = parent.scaffold;
    node.children.push_back(juce::WMKSkiaComponent::makeRenderNode(*child, {0.0f, 0.0f, 20.0f, 20.0f}));
    parent.scaffold->setNode(node);
    std::weak_ptr<juce::WMKSkiaComponent::Scaffold> const scaffold = child->scaffold;
    std::weak_ptr<FillPainter> const painter = child->painter;

    // Only the parent's copy of the child list, on the render thread's side, still holds the child.
    node.children.clear();
    child.reset();
    ASSERT_FALSE(scaffold.expired());
    parent.scaffold->setNode(node);
    EXPECT_FALSE(scaffold.expired()) << "setNode must not release the last reference";
    EXPECT_FALSE(painter.expired());
    EXPECT_GT(juce::WMKSkiaComponent::handBack().pending(), 0u);

    rig.editor.tick();
    EXPECT_TRUE(scaffold.expired()) << "the tick releases what the render thread handed back";
    EXPECT_TRUE(painter.expired());
    EXPECT_EQ(juce::WMKSkiaComponent::handBack().pending(), 0u);
}

TEST_F(HandBackTest, AReplacedPainterDiesAtTheTickAfterItsReplacementPainted)
{
    FillWidget widget(SK_ColorBLUE);
    widget.setBounds(10, 10, 20, 20);
    rig.editor.addAndMakeVisible(widget);
    auto first = std::make_shared<FillPainter>(widget.scaffold.get(), SK_ColorRED);
    widget.setPainter(first);
    rig.frame();
    ASSERT_EQ(first->paints.load(), 1);
    std::weak_ptr<FillPainter> const old = first;

    widget.setPainter(std::make_shared<FillPainter>(widget.scaffold.get(), SK_ColorGREEN));
    first.reset(); // the render thread's kept reference is now the last
    EXPECT_FALSE(old.expired());
    rig.frame();
    EXPECT_FALSE(old.expired()) << "the frame hands the painter back instead of destroying it";
    rig.editor.tick();
    EXPECT_TRUE(old.expired());
}

} // namespace hand_back_gl_test
