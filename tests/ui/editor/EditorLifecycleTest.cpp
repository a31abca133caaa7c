#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/toolkit/core/WMKLookAndFeel.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include <memory>

namespace editor_lifecycle_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);
} // namespace

using EditorLifecycleTest = editor_test::EditorTest;

TEST_F(EditorLifecycleTest, OpensOnScreenAndCloses)
{
    auto& e = openEditor();
    EXPECT_TRUE(e.isShowing());
    closeEditor();
    EXPECT_FALSE(processor->getEditorRings()[0].consumerActive);
    EXPECT_FALSE(processor->getEditorRings()[1].consumerActive);
}

// The frames hand their node lists back to the message thread; a close with
// no tick after the last frame must still release them, or the scaffolds, their
// painters and the shared look-and-feel outlive the editor (and JUCE keeps
// ours as its default).
TEST_F(EditorLifecycleTest, AHostsCloseReleasesWhatTheLastFramesHandedBack)
{
    auto& e = openEditor();
    auto& handBack = juce::WMKSkiaComponent::handBack();
    std::weak_ptr<juce::WMKSkiaComponent::Scaffold> const scaffold = Access::controls(e).at(1)->scaffold;
    ASSERT_TRUE(dynamic_cast<juce::WMKLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr);
    // Stop the ticks, so frames hand lists back and nothing releases them before the close.
    Access::stopTicks(e);
    Access::openGLContext(e).triggerRepaint();
    ASSERT_TRUE(waitFor([&] { return handBack.pending() > 0; }, 10000)) << "no frame handed its nodes back";

    // As a host closes it: the window still on the desktop.
    editor.reset();

    EXPECT_EQ(handBack.pending(), 0u);
    EXPECT_TRUE(scaffold.expired()) << "a control's scaffold outlived the editor";
    EXPECT_EQ(dynamic_cast<juce::WMKLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "JUCE's default look-and-feel is still the editor's";
}

} // namespace editor_lifecycle_test
