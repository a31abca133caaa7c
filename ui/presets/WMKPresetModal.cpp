#include "ui/presets/WMKPresetModal.h"

#include "dsp/core/QVLChecked.h"
#include "ui/toolkit/widgets/WMKTextButtonRow.h"

#include <algorithm>
#include <cstddef>

namespace juce
{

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
    std::vector<juce::Component*> all;
    all.reserve(mFocusOrder.size());
    for (auto const& entry : mFocusOrder)
        all.push_back(entry.get());
    return all;
}

juce::Component* WMKPresetModal::PresetKeyboardFocusTraverser::step(juce::Component* current, int direction) const
{
    auto const count = static_cast<std::ptrdiff_t>(mFocusOrder.size());
    if (count == 0)
        return current;
    auto const found = std::find_if(mFocusOrder.begin(), mFocusOrder.end(),
                                    [current](auto const& entry) { return entry.get() == current; });
    std::ptrdiff_t const from = found == mFocusOrder.end() ? (direction > 0 ? -1 : count) : found - mFocusOrder.begin();
    return mFocusOrder[static_cast<std::size_t>((from + direction + count) % count)].get();
}

WMKPresetModal::WMKPresetModal()
{
    placeAtGoldenSection = true;
}

WMKPresetModal::~WMKPresetModal() = default;

namespace WMKPresetModalDetail
{

/**
    The dialog of a known kind until the dialogs themselves are built: an
    empty form with no confirm button, so it never claims to have saved
    anything; it closes through the viewer's close button or Escape.
*/
class EmptyPresetModal : public juce::WMKPresetModal
{
public:
    void submit() override {}
};

} // namespace WMKPresetModalDetail

std::shared_ptr<WMKPresetModal> WMKPresetModal::create(std::shared_ptr<WMKPresetController>, juce::String const&,
                                                       juce::WMKModalViewer::ModalSettings const& settings,
                                                       std::vector<float> const&)
{
    QVLChecked<juce::var> kindEntry;
    if (auto const found = settings.values.find(0); found != settings.values.end())
        kindEntry = found->second;
    int const kind = static_cast<int>(kindEntry.get());
    if (kind < 0 || kind > 4)
        return {};
    auto dialog = std::make_shared<WMKPresetModalDetail::EmptyPresetModal>();
    dialog->setItems(dialog->mItems);
    return dialog;
}

std::unique_ptr<juce::ComponentTraverser> WMKPresetModal::createKeyboardFocusTraverser()
{
    return std::make_unique<PresetKeyboardFocusTraverser>(mFocusOrder);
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
    if (block->mParagraph != nullptr && !block->mParagraph->mEmpty)
    {
        block->mParagraph->layout(280.0f);
        float const textHeight =
            block->mParagraph->mParagraph != nullptr ? block->mParagraph->mParagraph->getHeight() : 0.0f;
        block->setBounds(0, 0, 280, static_cast<int>(textHeight + 12.0f));
        block->mPainter->setParagraph(std::move(block->mParagraph));
        block->scaffold->dirty.store(true);
    }
    mItems.push_back(block);
}

void WMKPresetModal::makeButtonRow(std::string const& confirmLabel)
{
    auto row = std::make_shared<juce::WMKTextButtonRow>();
    row->addButtons();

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
    row->mButtons[0]->mClicked.connect(this, &WMKPresetModal::submit);
    row->mButtons[1]->mClicked.connect(this, &WMKPresetModal::cancel);
    mItems.push_back(row);
}

std::shared_ptr<juce::WMKComponentWithLabel<juce::WMKTextButton>>
WMKPresetModal::makeButtonWithLabel(std::string const& label)
{
    auto box = std::make_shared<juce::WMKTextButton>(0, 2);
    box->mPainter->mData.write().value->shape = 2;
    box->mPainter->mData.write().value->outline = true;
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
    editor->mConsumeReturnAndEscape = false;
    mFocusOrder.push_back(editor);
    return row;
}

void WMKPresetModal::makeMessageBlock()
{
    mMessageBlock = std::make_shared<juce::WMKTextBlock>();
    mMessageBlock->setBounds(0, 10, 220, 30);
    mItems.push_back(mMessageBlock);
}

} // namespace juce
