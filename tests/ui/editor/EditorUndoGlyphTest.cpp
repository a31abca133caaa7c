// The running editor's undo button, read back from its frames: dimmed while
// the history holds no step, in full colour once the undo manager reports
// one, through the editor's own connection and render path.

#include "plugin/state/WMKUndoManager.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace editor_undo_glyph_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;

struct NoAction : WMKUndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
};

/** The undo button's box in the editor's unscaled coordinates: the main toolbar's (0, 358) plus its row. */
juce::Rectangle<float> const kUndoBox(5.0f, 358.0f, 25.0f, 30.0f);

/**
    How far the most distant pixel of the undo button's box lies from the
    box's top-left pixel (the strip behind the button, which has no fill),
    in levels of the largest channel difference.
*/
int glyphContrast(gl_test::Pixels const& pixels, float scale)
{
    auto const box = (kUndoBox * scale).toNearestIntEdges();
    auto const behind = frame_capture::argb(pixels, box.getX(), box.getY());
    int strongest = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            auto const pixel = frame_capture::argb(pixels, x, y);
            for (int shift : {16, 8, 0})
                strongest = std::max(strongest, std::abs(static_cast<int>((pixel >> shift) & 0xff) -
                                                         static_cast<int>((behind >> shift) & 0xff)));
        }
    return strongest;
}

using EditorUndoGlyphTest = frame_capture::FrameTest;

} // namespace

TEST_F(EditorUndoGlyphTest, TheUndoGlyphTurnsFromDimmedToFullColourWhenAnUndoStepExists)
{
    ScopedFrameHook const hook;
    openEditor();
    waitFrames(hook, 3);
    float const scale = Access::windowScale(*editor).load();
    ASSERT_EQ(Access::mainToolbar(*editor)->mButtons.at(4)->currentState(), 0u);
    int const dimmed = glyphContrast(hook.pixels(), scale);

    auto& history = processor->getUndoManager();
    history.mStartNewSet = true;
    history.addAction(new NoAction, false);
    EXPECT_EQ(Access::mainToolbar(*editor)->mButtons.at(4)->currentState(), 1u);
    waitFrames(hook, 3);
    int const full = glyphContrast(hook.pixels(), scale);

    EXPECT_GT(dimmed, 10) << "the dimmed glyph still shows";
    EXPECT_GE(full - dimmed, 20) << "dimmed " << dimmed << ", full " << full;
}

} // namespace editor_undo_glyph_test
