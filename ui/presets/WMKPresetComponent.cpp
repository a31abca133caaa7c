#include "ui/presets/WMKPresetComponent.h"

#include <exception>

namespace juce
{

namespace WMKPresetComponentDetail
{

constexpr int kClosedSectionHeight = 21;
/** Band (20) and the line under it, plus one pixel under the last row. */
constexpr int kOpenSectionExtra = 22;

} // namespace WMKPresetComponentDetail

WMKPresetComponent::WMKPresetComponent(std::shared_ptr<WMKPresetController> const& controller)
    : mPresetController(controller)
{
    // First on the signal: the sections are laid out again before the rows
    // and the view react to a selection.
    mPresetController->presetIndexChanged.connect(this, &WMKPresetComponent::onPresetSelected);

    auto const sectionCount = static_cast<unsigned>(mPresetController->getSections().size());
    for (unsigned i = 0; i < sectionCount; ++i)
    {
        auto header = std::make_shared<juce::WMKHeaderElement>(mPresetController, i);
        mHeaders.push_back(header);
        children.push_back(header);
        addAndMakeVisible(*header);
        header->sectionToggled.connect(this, &WMKPresetComponent::updateLayout);
    }
}

WMKPresetComponent::~WMKPresetComponent() = default;

void WMKPresetComponent::layoutForWidth(int width)
{
    auto const& sections = mPresetController->getSections();
    int total = 0;
    for (auto const& header : mHeaders)
    {
        int height = WMKPresetComponentDetail::kClosedSectionHeight;
        if (header->mSectionIndex < sections.size() && sections[header->mSectionIndex].opened)
        {
            height = WMKPresetComponentDetail::kOpenSectionExtra;
            for (auto const& row : header->mRows)
                height += row->layoutForWidth(width);
        }
        header->setBounds(header->getX(), header->getY(), width, height);
        total += height;
    }
    setBounds(getX(), getY(), width, total);
    // A pass that changes sections but not the total leaves the list's size,
    // so JUCE would not restack.
    resized();
}

void WMKPresetComponent::onPresetSelected(unsigned)
{
    layoutForWidth(getWidth());
    markTreeDirty();
}

void WMKPresetComponent::updateLayout()
{
    layoutForWidth(getWidth());
}

bool WMKPresetComponent::keyPressed(juce::KeyPress const& key)
{
    int const code = key.getKeyCode();
    bool const next = code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey;
    bool const previous = code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey;
    auto const current = mPresetController->getCurrentPreset();
    if ((!next && !previous) || !current.isValid())
        return false;

    // A JUCE key callback: a selection whose slots fail counts as not handled.
    try
    {
        unsigned const c = current.get();
        if (next && c + 1 < mPresetController->getPresets().size())
            return mPresetController->selectPreset(c + 1, true, true);
        if (previous && c != 0)
            return mPresetController->selectPreset(c - 1, true, true);
    }
    catch (std::exception const&)
    {
    }
    return false;
}

void WMKPresetComponent::resized()
{
    int y = 0;
    for (auto const& header : mHeaders)
    {
        header->setBounds(0, y, header->getWidth(), header->getHeight());
        y = header->getBottom();
    }
}

} // namespace juce
