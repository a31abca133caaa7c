// The modal viewer in a real window on the test display: a click on the close
// button through the window's peer asks to close, and showing a dialog gives
// it the keyboard focus.

#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/render/PaintHarness.h"
#include "ui/toolkit/widgets/WMKModalViewer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace modal_viewer_gl_test {

namespace
{

using juce::WMKModalViewer;

struct ModalViewerWindowTest : testing::Test
{
    ModalViewerWindowTest()
    {
        editor.addToDesktop(0);
        editor.setVisible(true);
        editor.addChildComponent(viewer);
        viewer.closeRequested.connect([this] { ++closes; }, &receiver);
    }

    ~ModalViewerWindowTest() override
    {
        editor.removeChildComponent(&viewer);
        editor.removeFromDesktop();
    }

    void send(juce::Point<float> at, juce::ModifierKeys mods)
    {
        editor.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += 400);
    }

    /** A press and release with the left button at `at` (window coordinates). */
    void click(juce::Point<float> at)
    {
        send(at, {});
        send(at, juce::ModifierKeys::leftButtonModifier);
        send(at, {});
    }

    bool const atoms = keepWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;
    paint_harness::TestProcessor processor;
    paint_harness::TestEditor editor{processor, 826, 410};
    WMKModalViewer viewer;
    WMKSignals::Trackable receiver;
    int closes = 0;
    juce::int64 time = 1000;
};

TEST_F(ModalViewerWindowTest, theCloseButtonAsksToCloseAndTheDialogGetsTheFocus)
{
    ASSERT_TRUE(atoms) << "no display";
    auto dialog = std::make_shared<juce::Component>();
    dialog->setWantsKeyboardFocus(true);
    viewer.show(dialog, WMKModalViewer::ModalSettings(0), {0, 0, 826, 410});
    paint_harness::runMessageLoop(100);
    ASSERT_TRUE(viewer.isShowing());
    EXPECT_TRUE(dialog->hasKeyboardFocus(false)) << "the dialog did not get the focus";

    click({808.0f, 18.0f});
    EXPECT_EQ(closes, 1);
    click({400.0f, 200.0f});
    EXPECT_EQ(closes, 1) << "a click on the dialog asked to close";

    // Not dismissible: no close button to click.
    viewer.show(dialog, {}, {0, 0, 466, 410});
    paint_harness::runMessageLoop(20);
    click({448.0f, 18.0f});
    EXPECT_EQ(closes, 1);
}

} // namespace

} // namespace modal_viewer_gl_test
