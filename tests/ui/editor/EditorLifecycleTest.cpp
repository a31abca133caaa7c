#include "tests/ui/editor/EditorTestSupport.h"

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

} // namespace editor_lifecycle_test
