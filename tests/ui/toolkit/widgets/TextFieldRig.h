#pragma once

// A text field in a real window on the test process's own X server: keys
// handed to the field or through the window's peer (so unhandled keys climb
// to the parent), mouse events through the peer (JUCE's own hit testing,
// focus on click and click counting), every signal logged, and the painter's
// published data read back.

#include "tests/support/XvfbAtoms.h"
#include "tests/ui/toolkit/text/InstalledFonts.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"
#include "ui/toolkit/widgets/WMKTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace juce
{
// JUCE's own step of its Linux message loop; modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace text_field_rig
{

/** Runs the message loop for a while (test thread = message thread). */
inline void runMessageLoop(int milliseconds)
{
    auto const end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

/** The window: records the keys and mouse presses that reach it from the field. */
struct Window : juce::Component
{
    bool keyPressed(juce::KeyPress const& key) override
    {
        passedOn.push_back(key);
        return true;
    }
    void mouseDown(juce::MouseEvent const&) override { ++mouseDowns; }

    std::vector<juce::KeyPress> passedOn;
    int mouseDowns = 0;
};

/** What an operation leaves in the field: text, caret, selection and the signals logged since the last start. */
struct FieldState
{
    juce::String text;
    int caret = 0;
    juce::Range<int> selection;
    std::vector<std::string> log;

    bool operator==(FieldState const&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, FieldState const& state)
{
    out << '"' << state.text << "\" caret " << state.caret << " selection " << state.selection.getStart() << ".."
        << state.selection.getEnd() << " log";
    for (auto const& line : state.log)
        out << ' ' << line;
    return out;
}

/** The field at (20, 20) of a 400 x 120 window, with its signals logged as "text", "return" and "escape". */
class FieldRig
{
public:
    explicit FieldRig(int width = 200, int height = 26)
    {
        window.setBounds(40, 40, 400, 120);
        window.addToDesktop(0);
        window.setVisible(true);
        field->setBounds(20, 20, width, height);
        window.addAndMakeVisible(*field);
        other.setBounds(20, 80, 60, 20);
        other.setWantsKeyboardFocus(true);
        window.addAndMakeVisible(other);
        field->textChanged.connect([this] { log.push_back("text"); }, &receiver);
        field->returnPressed.connect([this] { log.push_back("return"); }, &receiver);
        field->escapePressed.connect([this] { log.push_back("escape"); }, &receiver);
    }

    ~FieldRig()
    {
        juce::ModifierKeys::currentModifiers = {};
        juce::PopupMenu::dismissAllActiveMenus();
        window.removeFromDesktop();
    }

    /** Text, caret at its end, no selection, log cleared. */
    void start(juce::String const& text, int caret = -1)
    {
        field->setText(text);
        field->setCaretPosition(caret < 0 ? text.length() : caret);
        log.clear();
    }

    void focus()
    {
        field->grabKeyboardFocus();
    }

    void unfocus() { other.grabKeyboardFocus(); }

    /** One key straight to the field; true when the field handled it. */
    bool key(int code, int modifiers = 0, juce::juce_wchar character = 0)
    {
        return field->keyPressed(juce::KeyPress(code, juce::ModifierKeys(modifiers), character));
    }

    /** One key through the window's peer to the focused component and, unhandled, its parents. */
    void keyThroughPeer(int code, int modifiers = 0, juce::juce_wchar character = 0)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(modifiers);
        window.getPeer()->handleKeyPress(juce::KeyPress(code, juce::ModifierKeys(modifiers), character));
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Types each character as an unmodified key. */
    void type(juce::String const& text)
    {
        for (auto character : text)
            key(static_cast<int>(character), 0, character);
    }

    /** A point in the field's coordinates, in the window's. */
    juce::Point<float> inWindow(juce::Point<float> inField) const
    {
        return inField + field->getPosition().toFloat();
    }

    /** One mouse event through the peer at a point of the field; `modifiers` holds buttons and keys. */
    void mouse(juce::Point<float> inField, int modifiers, int millisecondsLater = 1000)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(modifiers);
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inWindow(inField),
                                           juce::ModifierKeys(modifiers), juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time += millisecondsLater);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(modifiers).withoutMouseButtons();
    }

    /** Press and release at a point with the given button and keys, soon after the last event. */
    void click(juce::Point<float> inField, int button = juce::ModifierKeys::leftButtonModifier, int keys = 0,
               int millisecondsLater = 1000)
    {
        mouse(inField, keys, millisecondsLater);
        mouse(inField, keys | button, 1);
        mouse(inField, keys, 1);
        juce::ModifierKeys::currentModifiers = {};
    }

    FieldState state() const
    {
        return { field->mText, field->getCaretPosition(), field->getHighlightedRegion(), log };
    }

    /** The painter data last published. */
    juce::WMKTextEditor::Painter::Data data() const { return field->mPainter->mData.read()[0]; }

    /** The x of a code-point index in the field, from the laid-out text (for mouse positions). */
    float xOfIndex(int index) const
    {
        if (index <= 0)
            return field->textPosition().fX + 0.01f;
        auto const boxes = field->paragraph()->mParagraph->getRectsForRange(
            0, static_cast<unsigned>(index), skia::textlayout::RectHeightStyle::kTight,
            skia::textlayout::RectWidthStyle::kTight);
        return field->textPosition().fX + boxes.at(0).rect.fRight;
    }

    /**
        Where a click lands on a code-point index: its x moved right by the
        inset, which the field takes off a click's position although it draws
        the text without it. Clicks then land on the index whatever the
        glyphs' widths.
    */
    float clickXOfIndex(int index) const { return xOfIndex(index) + static_cast<float>(field->mInset); }

    /** First: the field's typefaces come from the test fonts, whatever ran before in the process. */
    bool const fontsInstalled = (installed_fonts::installFonts(), true);
    juce::ScopedJuceInitialiser_GUI gui;
    bool const display = keepWindowManagerAtoms();
    std::shared_ptr<juce::WMKLookAndFeelWrapper> const lookAndFeel = juce::WMKLookAndFeelWrapper::getShared();
    Window window;
    juce::Component other;
    std::shared_ptr<juce::WMKTextEditor> const field = std::make_shared<juce::WMKTextEditor>();
    WMKSignals::Trackable receiver;
    std::vector<std::string> log;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** JUCE's modifier flags, short. */
constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;
constexpr int kAlt = juce::ModifierKeys::altModifier;
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;

} // namespace text_field_rig
