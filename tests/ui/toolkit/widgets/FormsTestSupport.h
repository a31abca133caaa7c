#pragma once

// What the form tests share: a small preset dialog (its submit counted), the
// installed fonts, painters drawn once into a raster as the render thread
// would, and where ink lies in such a raster.

#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/text/TextStyleTestSupport.h"
#include "ui/presets/WMKPresetModal.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/render/WMKSkiaComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace forms_test_support
{

using text_style_test_support::Raster;
using text_style_test_support::InkBox;
using text_style_test_support::inkBox;

/** The least dialog: its confirm action only counts. */
class TestDialog : public juce::WMKPresetModal
{
public:
    void submit() override { ++submits; }
    int submits = 0;
};

/** Paints the painter once into a raster of the component's size (or the given one). */
inline Raster paintOnce(juce::WMKSkiaComponent& component, int width = 0, int height = 0)
{
    Raster raster(width > 0 ? width : component.getWidth(), height > 0 ? height : component.getHeight());
    component.scaffold->bounds = component.getLocalBounds();
    if (auto const painter = component.scaffold->painter.load())
        painter->paint(raster.canvas());
    return raster;
}

/** JUCE's GUI, the shared look-and-feel (light theme) and the installed fonts, for a test case. */
class FormsTest : public testing::Test
{
protected:
    /** Before JUCE's GUI starts: the test fonts, and the window manager's
        atoms, which JUCE looks up once per process when it first meets the display. */
    static bool prepareProcess()
    {
        text_style_test_support::installFonts();
        return keepWindowManagerAtoms();
    }

    bool const displayReady = prepareProcess();
    juce::ScopedJuceInitialiser_GUI gui;
    std::shared_ptr<juce::WMKLookAndFeelWrapper> const shared = juce::WMKLookAndFeelWrapper::getShared();
};

} // namespace forms_test_support

namespace forms_test_support
{

/** A plain left-button event on the component at the point (its own coordinates). */
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> at = {})
{
    auto const now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &component, &component, now, at, now, 1, false);
}

} // namespace forms_test_support

#include "ui/toolkit/widgets/WMKClickableLink.h"
#include "ui/toolkit/widgets/WMKTextButtonRow.h"

namespace forms_test_support
{

/** The parts of the test dialog, as composed by composeTestDialog. */
struct TestDialogParts
{
    std::shared_ptr<juce::WMKTextEditorWithLabel> nameRow;
    std::shared_ptr<juce::WMKComponentWithLabel<juce::WMKTextButton>> boxRow;
    std::shared_ptr<juce::WMKClickableLink> link;
    std::shared_ptr<juce::WMKTextButtonRow> buttonRow;
};

/**
    A small save dialog: a labelled name field with the placeholder "New
    Preset" in 0x3000004, a labelled check box, a floating "?" link right of
    the name field, and the Save / Cancel row; then its items are installed.
*/
inline TestDialogParts composeTestDialog(TestDialog& dialog)
{
    TestDialogParts parts;
    parts.nameRow = dialog.makeTextEditorWithLabel("Preset Name", false);
    parts.nameRow->mEditor->setPlaceholder("New Preset", dialog.scaffold->findColour(0x3000004));
    parts.nameRow->mEditor->setCaretPosition(0);
    dialog.mItems.push_back(parts.nameRow);
    parts.link = std::make_shared<juce::WMKClickableLink>();
    parts.link->setLink("?", "https://example.com/faq#copypaste");
    parts.link->setBounds(326, -28, 30, 24);
    parts.link->getProperties().set("floating", true);
    dialog.mItems.push_back(parts.link);
    parts.boxRow = dialog.makeButtonWithLabel("Make Default");
    dialog.mItems.push_back(parts.boxRow);
    dialog.makeButtonRow("Save");
    parts.buttonRow = std::dynamic_pointer_cast<juce::WMKTextButtonRow>(dialog.mItems.back());
    dialog.setItems(dialog.mItems);
    return parts;
}

} // namespace forms_test_support
