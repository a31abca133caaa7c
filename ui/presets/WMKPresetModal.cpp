/*
 * Composes the preset dialogs out of shared parts and carries their submits to the preset
 * controller. create reads the kind from the request, fills the parameter values and constructs
 * the matching subclass, which calls the builders here. Builders append in call order, so that
 * order fixes both the column and the Tab order, and the button row has to come last because
 * insertMessageBlock puts a late message line above the final item. On a submit, readEntries
 * checks the fields, writeOrShowFailure guards the store calls and applyDefaultRule settles the
 * default; the first two report problems through showMessage, which stacks the form again.
 */
#include "ui/presets/WMKPresetModal.h"

#include "definitions/ProductTables.h"
#include "dsp/core/QVLChecked.h"
#include "ui/presets/WMKPresetDeleteModal.h"
#include "ui/presets/WMKPresetEditModal.h"
#include "ui/presets/WMKPresetReplaceModal.h"
#include "ui/presets/WMKPresetSaveModal.h"
#include "ui/presets/WMKPresetUpdateModal.h"
#include "ui/toolkit/widgets/WMKClickableLink.h"
#include "ui/toolkit/widgets/WMKTextButtonRow.h"

#include <algorithm>
#include <cstddef>
#include <exception>

namespace juce
{

// Since only a reference is kept, widgets added to the list later are seen too, and the list must
// outlive the traverser.
WMKPresetModal::PresetKeyboardFocusTraverser::PresetKeyboardFocusTraverser(
    std::vector<std::shared_ptr<juce::Component>> const& focusOrder)
    : mFocusOrder(focusOrder)
{
}

juce::Component* WMKPresetModal::PresetKeyboardFocusTraverser::getDefaultComponent(juce::Component*)
{
    return mFocusOrder.empty() ? nullptr : mFocusOrder.front().get();
}

juce::Component* WMKPresetModal::PresetKeyboardFocusTraverser::getNextComponent(juce::Component* current)
{
    return step(current, 1);
}

juce::Component* WMKPresetModal::PresetKeyboardFocusTraverser::getPreviousComponent(juce::Component* current)
{
    return step(current, -1);
}

std::vector<juce::Component*> WMKPresetModal::PresetKeyboardFocusTraverser::getAllComponents(juce::Component*)
{
    // Raw pointers for the caller to look at; the focus list keeps its share in each widget.
    std::vector<juce::Component*> all;
    all.reserve(mFocusOrder.size());
    for (auto const& entry : mFocusOrder)
        all.push_back(entry.get());
    return all;
}

// With three entries, forward from index 2 gives (2 + 1 + 3) % 3 = 0 and back from index 0 gives
// (0 - 1 + 3) % 3 = 2. For a component outside the list, from is -1 going forward, which lands on
// 0, or 3 going back, which lands on 2.
juce::Component* WMKPresetModal::PresetKeyboardFocusTraverser::step(juce::Component* current, int direction) const
{
    // Signed, because from can be -1. Adding count before the remainder keeps the dividend from
    // going negative, where C++ would give a negative remainder.
    auto const count = static_cast<std::ptrdiff_t>(mFocusOrder.size());
    if (count == 0)
        return current;
    auto const found = std::find_if(mFocusOrder.begin(), mFocusOrder.end(),
                                    [current](auto const& entry) { return entry.get() == current; });
    std::ptrdiff_t const from = found == mFocusOrder.end() ? (direction > 0 ? -1 : count) : found - mFocusOrder.begin();
    return mFocusOrder[static_cast<std::size_t>((from + direction + count) % count)].get();
}

// The controller is null here, so findPreset and applyDefaultRule, which dereference it, must not
// be called on such a form.
WMKPresetModal::WMKPresetModal() : WMKPresetModal(nullptr, {}, {}, {}) {}

WMKPresetModal::WMKPresetModal(std::shared_ptr<WMKPresetController> controller, juce::String presetUrl,
                               ModalSettings settings, PresetValues values)
    : mPresetController(std::move(controller)), mParameterValues(values), mPresetUrl(std::move(presetUrl)),
      mSettings(std::move(settings))
{
    placeAtGoldenSection = true;
}

WMKPresetModal::~WMKPresetModal() = default;

std::shared_ptr<WMKPresetModal> WMKPresetModal::create(std::shared_ptr<WMKPresetController> controller,
                                                       juce::String const& link,
                                                       juce::WMKModalViewer::ModalSettings const& settings,
                                                       std::vector<float> const& currentValues)
{
    // Read before anything is built, so a request without a kind throws with nothing to undo.
    int const kind = static_cast<int>(requiredValue(settings, kKindKey));

    // The braces zero every value first, then the shorter of the two lengths is copied: 40
    // incoming values leave the last 8 at 0, and any beyond the array's size are dropped.
    PresetValues values{};
    std::copy_n(currentValues.begin(), std::min(currentValues.size(), values.size()), values.begin());
    switch (kind)
    {
        case saveKind: return std::make_shared<WMKPresetSaveModal>(std::move(controller), link, settings, values);
        case updateKind: return std::make_shared<WMKPresetUpdateModal>(std::move(controller), link, settings, values);
        case editKind: return std::make_shared<WMKPresetEditModal>(std::move(controller), link, settings, values);
        case deleteKind: return std::make_shared<WMKPresetDeleteModal>(std::move(controller), link, settings, values);
        case replaceKind:
            return std::make_shared<WMKPresetReplaceModal>(std::move(controller), link, settings, values);
        default: return {};
    }
}

std::unique_ptr<juce::ComponentTraverser> WMKPresetModal::createKeyboardFocusTraverser()
{
    return std::make_unique<PresetKeyboardFocusTraverser>(mFocusOrder);
}

bool WMKPresetModal::keyPressed(juce::KeyPress const& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;
    submit();
    return true;
}

juce::String WMKPresetModal::findPreset() const
{
    return mPresetController->getPresetName(settingText(kUuidKey)).get();
}

juce::String WMKPresetModal::settingText(int key) const
{
    // The request's text is read as UTF-8, so accented names survive. The String copies the
    // characters while the result that c_str points into is still alive.
    return juce::String::fromUTF8(mSettings.getString(key).get().c_str());
}

juce::var WMKPresetModal::requiredValue(ModalSettings const& settings, int key)
{
    // Starts without a value and stays so when the key is absent; get then throws, which is how a
    // missing key reaches the caller.
    QVLChecked<juce::var> entry;
    if (auto const found = settings.values.find(key); found != settings.values.end())
        entry = found->second;
    return entry.get();
}

void WMKPresetModal::cancel()
{
    mCloseModalSignal.emit(1);
}

void WMKPresetModal::makeTitle(juce::String const& text)
{
    auto block = std::make_shared<juce::WMKTextBlock>();
    block->mTextStyle = juce::WMKTextStyle(2, 0xffffffff, 1, 0xff111111, 0, 17.0f);
    block->addText(text.toStdString());
    // The zero height is a placeholder: placeParagraph replaces it with the laid-out height plus
    // 12.
    placeParagraph(*block, 280.0f, { 0, 0, 280, 0 }, 12.0f);
    mItems.push_back(block);
}

void WMKPresetModal::placeParagraph(juce::WMKTextBlock& block, float layoutWidth, juce::Rectangle<int> area,
                                    float extraHeight)
{
    // Moving the pointer out leaves the block without a paragraph on every path, so new text needs
    // a new one, as showMessage provides. On the early return the bounds and the painter's earlier
    // paragraph stay as they were.
    auto paragraph = std::move(block.mParagraph);
    if (paragraph == nullptr || paragraph->mEmpty)
        return;
    // The height is known only after the layout, so this comes before getHeight. A height of 20.6
    // with 12 extra makes 32.6, and the block becomes 32 high.
    paragraph->layout(layoutWidth);
    float const height = paragraph->mParagraph != nullptr ? paragraph->mParagraph->getHeight() : 0.0f;
    block.setBounds(area.withHeight(static_cast<int>(height + extraHeight)));
    block.mPainter->setParagraph(std::move(paragraph));
    // Raised after the paragraph is handed over, so that the repaint it asks for finds the new
    // text.
    block.scaffold->dirty.store(true);
}

// The row must hold exactly two buttons: the fills and labels have two entries each, and both
// indexes are connected at the end.
void WMKPresetModal::makeButtonRow(std::string const& confirmLabel)
{
    auto row = std::make_shared<juce::WMKTextButtonRow>();
    row->addButtons();

    // Moving 20 % towards white takes an opaque colour's channel of 100 to about 131, which sets
    // the confirm button apart from Cancel.
    auto const base = juce::Colour(scaffold->findColour(0x3000002));
    juce::uint32 const fills[] = { base.interpolatedWith(juce::Colours::white, 0.2f).getARGB(), base.getARGB() };
    std::string const labels[] = { confirmLabel, "Cancel" };
    for (std::size_t i = 0; i < row->mButtons.size(); ++i)
    {
        auto& button = *row->mButtons[i];
        button.setText(labels[i], juce::WMKTextStyle(0, 0xffffffff, 1, 0xff111111, 0, 14.0f), false);
        button.mPainter->mData.write().value->shape = 1;
        button.mRepaintPending = true;
        button.scaffold->setColour(1, 0xb2ffffff);
        button.mRepaintPending = true;
        button.scaffold->setColour(0, fills[i]);
        button.mRepaintPending = true;
        button.mPainter->mData.write().value->outline = true;
        button.mRepaintPending = true;
        button.mCycleOnClick = false;
        button.setWantsKeyboardFocus(true);
        mFocusOrder.push_back(row->mButtons[i]);
    }
    // submit is virtual, so the click runs the override of the dialog's own kind.
    row->mButtons[0]->mClicked.connect(this, &WMKPresetModal::submit);
    row->mButtons[1]->mClicked.connect(this, &WMKPresetModal::cancel);
    mItems.push_back(row);
}

// The box takes its place in the Tab order at this call, wherever the caller later puts the row;
// call the row builders in display order to keep the two in step.
std::shared_ptr<juce::WMKComponentWithLabel<juce::WMKTextButton>>
WMKPresetModal::makeButtonWithLabel(std::string const& label)
{
    auto box = std::make_shared<juce::WMKTextButton>(0, 2);
    box->mPainter->mData.write().value->shape = 2;
    box->mPainter->mData.write().value->outline = true;
    // A click moves the box to its other state, unlike the buttons of the button row; readEntries
    // takes state 1 as checked.
    box->mCycleOnClick = true;
    box->mRepaintPending = true;
    box->setWantsKeyboardFocus(true);
    box->setMouseClickGrabsKeyboardFocus(true);
    auto row = std::make_shared<juce::WMKComponentWithLabel<juce::WMKTextButton>>(box, 108, label, false);
    mFocusOrder.push_back(box);
    return row;
}

std::shared_ptr<juce::WMKTextEditorWithLabel> WMKPresetModal::makeTextEditorWithLabel(std::string const& label,
                                                                                      bool optional)
{
    auto editor = std::make_shared<juce::WMKTextEditor>();
    auto row = std::make_shared<juce::WMKTextEditorWithLabel>(editor, label, optional);
    editor->mTextStyle = juce::WMKTextStyle(0, 0xffffffff, 0, 0xff111111, 0, 18.0f);
    editor->scaffold->setColour(juce::TextEditor::backgroundColourId, scaffold->findColour(0x3000002));
    // Lets Return typed in the field travel up to keyPressed, which submits the dialog.
    editor->mConsumeReturnAndEscape = false;
    mFocusOrder.push_back(editor);
    return row;
}

// Call it once per form: a second call would leave the first block in mItems while showMessage
// writes only to the newer one.
void WMKPresetModal::makeMessageBlock()
{
    mMessageBlock = std::make_shared<juce::WMKTextBlock>();
    mMessageBlock->setBounds(0, 10, 220, 30);
    mItems.push_back(mMessageBlock);
}

std::shared_ptr<juce::WMKTextEditorWithLabel> WMKPresetModal::makePresetNameField(juce::String const& text,
                                                                                 juce::String const& hint)
{
    auto row = makeTextEditorWithLabel("Preset Name", false);
    row->mEditor->setText(text);
    if (hint.isNotEmpty())
        row->mEditor->setPlaceholder(hint, scaffold->findColour(0x3000004));
    row->mEditor->setCaretPosition(0);
    return row;
}

std::shared_ptr<juce::WMKTextEditorWithLabel> WMKPresetModal::makeNotesField(juce::String const& text)
{
    auto row = makeTextEditorWithLabel("Notes", true);
    row->mEditor->setText(text);
    row->mEditor->setCaretPosition(0);
    return row;
}

std::shared_ptr<juce::WMKTextEditorWithLabel> WMKPresetModal::makeUrlField()
{
    auto row = makeTextEditorWithLabel("Preset URL", false);
    auto& editor = *row->mEditor;
    // Replaces the style that makeTextEditorWithLabel gave the field, before the text goes in.
    editor.mTextStyle = juce::WMKTextStyle(1, 0xffffffff, 0, 0xff111111, 0, 16.0f);
    // The user can focus the link and copy it, not change it.
    editor.mReadOnly = true;
    // The field is in the Tab order like the others, so reaching it by keyboard selects the whole
    // link, ready to copy.
    editor.mSelectAllOnFocus = true;
    editor.setText(mPresetUrl);
    editor.setCaretPosition(0);
    return row;
}

// Call it right after the link row is appended, since the offsets count from that row. In a row 34
// high the link spans y 6 to 30, ending level with the field (4 + 26). It is not in mFocusOrder,
// so Tab passes it by.
void WMKPresetModal::makeHelpLink()
{
    auto link = std::make_shared<juce::WMKClickableLink>();
    link->setLink("?", productPageAddress + "/faq#copypaste");
    // Floating 28 px above the bottom of the link row, and 30 px right of the row's 296: right of its field.
    link->setBounds(326, -28, 30, 24);
    link->getProperties().set("floating", true);
    mItems.push_back(link);
}

void WMKPresetModal::showMessage(juce::String const& text)
{
    // Only the first message of a form composed without a line gets here; later ones reuse the
    // block.
    if (mMessageBlock == nullptr)
        insertMessageBlock();
    auto& block = *mMessageBlock;
    if (block.mParagraph == nullptr)
        block.mParagraph = std::make_shared<juce::WMKParagraph>();
    // The paragraph shown so far stays the painter's; this one replaces it whole.
    block.mParagraph->reset(false);
    block.mTextStyle = juce::WMKTextStyle(1, 0xffffffff, 1, 0xff111111, 0, 14.0f);
    block.addText(text.toStdString());
    placeParagraph(block, static_cast<float>(block.getWidth()), { 0, 6, block.getWidth(), 0 }, 18.0f);
    // The line's height follows its text: the column is stacked again.
    resized();
}

void WMKPresetModal::insertMessageBlock()
{
    makeMessageBlock();
    // With the line as the only item there is no button row to go above, so it just stays in
    // mItems.
    if (mItems.size() < 2)
        return;
    // Just above the button row, the last item before the line was appended. Inserted in place,
    // so that the widget with the keyboard focus keeps it.
    std::rotate(mItems.end() - 2, mItems.end() - 1, mItems.end());
    // The index the line has after the rotation: title, name, buttons, line becomes title, name,
    // line, buttons, and 4 - 2 = 2.
    auto const position = static_cast<int>(mItems.size()) - 2;
    // The form works on the copy of mItems given to setItems, so the line has to be inserted at
    // the same index there as well.
    items.insert(items.begin() + position, mMessageBlock);
    children.push_back(mMessageBlock);
    addAndMakeVisible(mMessageBlock.get(), position);
}

// The return value tells the caller whether to go on and close. Store calls that write completed
// before the exception are not undone, and the exception's own text is not shown. Only types
// derived from std::exception are caught.
bool WMKPresetModal::writeOrShowFailure(std::function<void()> const& write)
{
    try
    {
        write();
        return true;
    }
    catch (std::exception const&)
    {
        showMessage("The user preset file could not be updated");
        return false;
    }
}

// An empty result means the message is already on screen, so the caller only has to stop. The name
// is the one required entry; empty notes are passed on as they are.
std::optional<WMKPresetModal::Entries>
WMKPresetModal::readEntries(juce::WMKTextEditorWithLabel const& name, juce::WMKTextEditorWithLabel const& notes,
                            juce::WMKComponentWithLabel<juce::WMKTextButton> const& makeDefault)
{
    if (name.mEditor->mText.isEmpty())
    {
        showMessage("Preset name is required");
        return std::nullopt;
    }
    return Entries{ name.mEditor->mText, notes.mEditor->mText, makeDefault.mComponent->currentState() == 1 };
}

// The default is kept as an index, so the uuid is looked up afresh here instead of relying on a
// position from before the write.
void WMKPresetModal::applyDefaultRule(juce::String const& uuid, bool makeDefault)
{
    auto& store = *mPresetController;
    auto const index = store.findPresetIndex(uuid);
    if (!index.isValid())
        return;
    if (makeDefault)
    {
        store.setFavouritePreset(index.get());
        return;
    }
    // An unticked box says nothing about other presets: when another one is the default, it stays
    // so.
    if (index.get() != store.getFavouritePreset())
        return;
    auto const& presets = store.getPresets();
    auto const factory = std::find_if(presets.begin(), presets.end(), [](auto const& preset) {
        return preset.fileKind == WMKPresetRecords::factoryFile;
    });
    // With a user preset at 0 and factory presets at 1 and 2, the default moves to 1. Without a
    // factory preset the search ends at end() and entry 0 is taken, even when that is the preset
    // just written.
    store.setFavouritePreset(factory == presets.end() ? 0u : static_cast<unsigned>(factory - presets.begin()));
}

} // namespace juce
