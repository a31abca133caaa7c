/*
 * Shows the preset list in a viewport under a title bar and turns clicks, keys and menu choices
 * into requests. Dialogs and closing are asked for through signals, while the default preset is
 * set through the controller. A controller reload queues a rebuild, which makes a new list,
 * connects it to the menu and to scrolling, swaps it in and, once the view has a width, lays it
 * out and scrolls to the current preset. Presets are passed to dialogs by uuid, and findEntry
 * turns a uuid into an index where one is needed.
 */
#include "ui/presets/WMKPresetView.h"

#include "ui/presets/WMKPresetModal.h"

#include "dsp/core/QVLGuarded.h"
#include "platform/canvas/SkCanvas.h"
#include "ui/toolkit/core/WMKHelpers.h"
#include "ui/toolkit/text/WMKTextStyle.h"
#include "ui/toolkit/widgets/WMKPopupMenu.h"

#include <algorithm>
#include <utility>

namespace juce
{

namespace WMKPresetViewDetail
{

constexpr int kFillColourId = 0x3000008;
// 242 of 255, so whatever lies beneath the view still shows through faintly.
constexpr U8CPU kFillAlpha = 0xf2;
constexpr int kGlyphColourId = 0x3000005;
constexpr int kSymbolsFontId = 3;
/** The toolbar reaches below its band, over the list, for its shadow. */
constexpr int kToolbarHeight = 48;
// Size plus a margin on both sides is 2 + 20 + 2 = 24, the height of the toolbar's band. A pitch
// of 24 leaves 4 pixels between neighbouring buttons.
constexpr int kButtonSize = 20;
constexpr int kButtonMargin = 2;
constexpr int kButtonPitch = 24;
constexpr int kMenuItemHeight = 22;
/** Background shape of the title buttons: a rounded rectangle. */
constexpr std::int32_t kRoundedRectangle = 1;

// This view passes uuids around as UTF-8 std::string, while the controller's lookup is given a
// juce::String.
juce::String fromUtf8(std::string const& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace WMKPresetViewDetail

WMKPresetView::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner) {}

WMKPresetView::Painter::~Painter() = default;

void WMKPresetView::Painter::paint(SkCanvas* canvas)
{
    using namespace WMKPresetViewDetail;
    canvas->drawColor(SkColorSetA(scaffold->findColour(kFillColourId), kFillAlpha));
}

// Members are initialised in the order of their declaration, so mToolbar copies the controller
// pointer before mPresetController moves from it. Declaring mPresetController first would hand the
// toolbar an empty pointer.
WMKPresetView::WMKPresetView(std::shared_ptr<WMKPresetController> controller)
    : mToolbar(std::make_shared<juce::WMKPresetToolbar>(controller)),
      // U+E23B new preset, U+E104 preset menu, U+E906 close.
      mTitleButtons{ { { 0, nullptr, "\xEE\x88\xBB", 15.0f },
                       { 0, nullptr, "\xEE\x84\x84", 17.0f },
                       { 1, nullptr, "\xEE\xA4\x86", 15.0f } } },
      mPresetController(std::move(controller)),
      mPainter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(mPainter);
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(false);

    // The bound true selects the queued form of rebuild, so a reload does not replace the list
    // while the controller is still emitting.
    mPresetController->presetsReloaded.connect(this, &WMKPresetView::rebuild, true);

    mViewport.showHorizontalBar = false;
    mViewport.updateScrollBars();
    addAndMakeVisible(mViewport);

    // Must precede the connections below: the table starts with null buttons, and this call
    // creates them.
    styleButtons();
    mTitleButtons[0].button->mClicked.connect(this, &WMKPresetView::requestSaveDialog);
    mTitleButtons[1].button->mClicked.connect(this, &WMKPresetView::showMenuForCurrent);
    mTitleButtons[2].button->mClicked.connect(this, &WMKPresetView::requestClose);

    // Added after the viewport, so the toolbar's shadow falls over the list; the buttons follow
    // and lie above the band.
    children.push_back(mToolbar);
    addAndMakeVisible(*mToolbar);
    for (auto const& record : mTitleButtons)
    {
        children.push_back(record.button);
        addAndMakeVisible(*record.button);
    }

    // No size yet: the list is installed, and laid out by the first resized.
    rebuild(false);
}

WMKPresetView::~WMKPresetView() = default;

void WMKPresetView::mouseDown(juce::MouseEvent const&) {}

void WMKPresetView::setVisible(bool shouldBeVisible)
{
    if (shouldBeVisible)
    {
        resetButtons();
        // The reload queues the rebuild, which then finds the view showing and focuses the new list.
        mPresetController->loadPresets();
    }
    // Hiding does only this: no reload and no button reset.
    juce::Component::setVisible(shouldBeVisible);
}

void WMKPresetView::lookAndFeelChanged()
{
    markTreeDirty();
    styleButtons();
    // Rows and headers take their colours when they are made.
    rebuild(false);
}

bool WMKPresetView::keyPressed(juce::KeyPress const& key)
{
    // Escape is handled ahead of the guarded part because it needs nothing from the controller, so
    // a failing lookup cannot keep the browser open.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        requestClose();
        return true;
    }
    // If the lambda throws, the result is the false given as the last argument, and the key counts
    // as not handled.
    return QVLGuarded::call(
        [&] {
            auto const uuid = mPresetController->getLastPresetUuid().toStdString();
            auto const character = key.getTextCharacter();
            // Letters are compared as typed characters, so 'n' matches and a capital 'N' does not.
            if (character == 'n')
            {
                requestSaveDialog();
                return true;
            }
            if (character == 'f')
                return makeDefault(uuid);
            return presetKeyPressed(key, uuid);
        },
        false);
}

bool WMKPresetView::presetKeyPressed(juce::KeyPress const& key, std::string const& uuid)
{
    auto const current = mPresetController->getCurrentPreset();
    if (!current.isValid())
        return false;
    // Factory presets have no edit, update or delete key, matching the entries that
    // buildPresetMenu leaves out. An index past the list is not taken for a factory preset, there
    // or here.
    auto const& presets = mPresetController->getPresets();
    if (current.get() < presets.size() && presets[current.get()].fileKind == WMKPresetRecords::factoryFile)
        return false;

    auto const character = key.getTextCharacter();
    int const code = key.getKeyCode();
    // -1 stands for no matching key, which relies on the dialog kinds being non-negative.
    int kind = -1;
    if (character == 'e')
        kind = WMKPresetModal::editKind;
    else if (character == 'u')
        kind = WMKPresetModal::updateKind;
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        kind = WMKPresetModal::deleteKind;
    if (kind < 0)
        return false;
    requestDialog(kind, &uuid);
    return true;
}

void WMKPresetView::resized()
{
    using namespace WMKPresetViewDetail;
    int const w = getWidth();
    mToolbar->setBounds(0, 0, w, kToolbarHeight);

    // Each side counts its own buttons in table order, starting at the edge. At a width of 400 the
    // close button lands at x = 400 - 20 - 2 = 378, the new-preset button at 2 and the menu button
    // at 2 + 24 = 26.
    int fromRight = 0;
    int fromLeft = 0;
    for (auto const& record : mTitleButtons)
    {
        if (record.alignRight == 1)
            record.button->setBounds(w - kButtonSize - kButtonMargin - kButtonPitch * fromRight++, kButtonMargin,
                                     kButtonSize, kButtonSize);
    }
    for (auto const& record : mTitleButtons)
    {
        if (record.alignRight == 0)
            record.button->setBounds(kButtonMargin + kButtonPitch * fromLeft++, kButtonMargin, kButtonSize,
                                     kButtonSize);
    }

    // The viewport starts right below the band, so the toolbar's remaining 24 pixels overlap the
    // list. The max keeps the height from going negative when the view is shorter than the band.
    int const bar = juce::WMKPresetToolbar::kBandHeight;
    mViewport.setBounds(0, bar, w, std::max(getHeight() - bar, 0));
    layOutList();
}

void WMKPresetView::layOutList()
{
    if (mList == nullptr)
        return;
    // Rows need their final positions before scrollToPreset can measure them.
    mList->layoutForWidth(getWidth());
    if (auto const current = mPresetController->getCurrentPreset(); current.isValid())
        scrollToPreset(current.get());
}

bool WMKPresetView::updateAnimations(bool force)
{
    // Both results are taken before they are combined: writing the calls straight into the ||
    // would skip the list's animations whenever the view's own returned true.
    bool const own = WMKMetaComponent::updateAnimations(force);
    bool const list = mList != nullptr && mList->updateAnimations(force);
    return own || list;
}

void WMKPresetView::refreshList()
{
    rebuild(false);
}

void WMKPresetView::handleAsyncUpdate()
{
    rebuild(false);
}

void WMKPresetView::rebuild(bool async)
{
    if (async)
    {
        triggerAsyncUpdate();
        return;
    }
    // A list that cannot be built leaves the one shown in place.
    QVLGuarded::run([this] {
        // Everything that can fail while making and connecting the list works on this local
        // pointer; mList changes only once the list is complete.
        auto list = std::make_shared<juce::WMKPresetComponent>(mPresetController);
        list->setWantsKeyboardFocus(true);
        // The new list owns these connections: releasing it ends them, so the
        // controller holds one scroll connection at a time, and it runs after
        // the list's and the rows' own slots, which lay the rows out first.
        auto* const owner = list.get();
        // A header's request carries a uuid, so its menu opens at the mouse and not under the
        // title button.
        for (auto const& header : list->mHeaders)
            header->menuRequested.connect(
                [this](std::string uuid) { showPresetMenu(QVLChecked<std::string>(std::move(uuid))); }, owner);
        mPresetController->presetIndexChanged.connect([this](unsigned index) { scrollToPreset(index); }, owner);

        mList = std::move(list);
        // The viewport must hold the new list before layOutList runs, because scrollToPreset gives
        // up without content.
        mViewport.setViewedComponent(mList);
        if (getWidth() > 0)
            layOutList();
        // A rebuild while the view is hidden must not take the keyboard focus from whatever has
        // it.
        if (mList->isShowing())
            mList->grabKeyboardFocus();
        scaffold->dirty.store(true);
    });
}

void WMKPresetView::scrollToPreset(unsigned int entryIndex)
{
    if (mList == nullptr || mViewport.content == nullptr)
        return;
    // A preset without a row counts as an empty row at the list's top.
    int top = 0;
    int bottom = 0;
    auto const& presets = mPresetController->getPresets();
    // Both the entry index and its section index are checked, since either may lie outside the
    // list that is currently built.
    if (entryIndex < presets.size() && presets[entryIndex].sectionIndex < mList->mHeaders.size())
    {
        auto const& header = *mList->mHeaders[presets[entryIndex].sectionIndex];
        auto const row = std::find_if(header.mRows.begin(), header.mRows.end(),
                                      [entryIndex](auto const& r) { return r->mEntryIndex == entryIndex; });
        if (row != header.mRows.end())
        {
            // A row's position is relative to its header, so the header's own offset is added to
            // get list coordinates.
            top = header.getY() + (*row)->getY();
            bottom = top + (*row)->getHeight();
        }
    }

    // With 0 to 300 visible, a row at 310 to 332 gives wanted = 332 - 300 = 32, which puts its
    // lower edge at the bottom. With 100 to 400 visible, a row at 40 to 62 gives wanted = 40. A
    // row already inside changes nothing.
    auto const visible = mViewport.lastVisibleArea;
    int wanted = 0;
    if (bottom > visible.getBottom())
        wanted = bottom - visible.getHeight();
    else if (top < visible.getY())
        wanted = top;
    else
        return;
    mViewport.content->setTopLeftPosition(mViewport.contentPositionFor({ 0, wanted }));
}

juce::PopupMenu WMKPresetView::buildPresetMenu(unsigned int entryIndex) const
{
    auto const& presets = mPresetController->getPresets();
    // An index past the entries yields a header with an empty quoted name instead of an
    // out-of-range read.
    bool const listed = entryIndex < presets.size();
    juce::PopupMenu menu;
    juce::WMKPopupMenu::addHeader(menu, juce::WMKHelpers::quoted(listed ? presets[entryIndex].name : juce::String()));
    menu.addItem(makeDefaultItem, "Make Default", true, false);
    if (!listed || presets[entryIndex].fileKind != WMKPresetRecords::factoryFile)
    {
        menu.addItem(editItem, "Edit", true, false);
        menu.addItem(updateItem, "Update", true, false);
        menu.addItem(deleteItem, "Delete", true, false);
    }
    return menu;
}

void WMKPresetView::showPresetMenu(QVLChecked<std::string> uuid)
{
    using namespace WMKPresetViewDetail;
    QVLGuarded::run([&] {
        // The preset is settled before anything visible happens: the early returns below leave an
        // open menu alone and emit no signal.
        unsigned index = 0;
        std::string target;
        if (uuid.isValid())
        {
            auto const found = findEntry(uuid.ref());
            if (!found.isValid())
                return;
            index = found.get();
            target = uuid.ref();
        }
        else
        {
            auto const current = mPresetController->getCurrentPreset();
            if (!current.isValid())
                return;
            index = current.get();
            target = mPresetController->getLastPresetUuid().toStdString();
        }

        auto menu = buildPresetMenu(index);
        juce::PopupMenu::dismissAllActiveMenus();
        mMenuOpenSignal.emit(true);
        auto options = juce::PopupMenu::Options().withMaximumNumColumns(1).withStandardItemHeight(kMenuItemHeight);
        if (uuid.isValid())
        {
            auto const mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
            // A target area of zero size makes the menu open at the mouse point itself.
            options = options.withTargetComponent(this).withTargetScreenArea({ mouse.x, mouse.y, 0, 0 });
        }
        else
        {
            options = options.withTargetComponent(mTitleButtons[1].button.get());
        }
        // The menu runs asynchronously, so the uuid is moved into the callback and the choice
        // applies to this preset even if the current one changes meanwhile. forComponent passes a
        // null view if the component has been deleted by then.
        menu.showMenuAsync(options, juce::ModalCallbackFunction::forComponent(&WMKPresetView::onMenuResult, this,
                                                                              std::move(target)));
    });
}

void WMKPresetView::onMenuResult(int result, juce::WMKPresetView* view, std::string uuid)
{
    if (view == nullptr)
        return;
    // JUCE's modal callback: nothing may leave it.
    QVLGuarded::run([&] {
        // Emitted before the result is looked at, so a dismissed menu also reports that it has
        // closed.
        view->mMenuOpenSignal.emit(false);
        // JUCE reports 0 when the menu is dismissed without a choice.
        if (result <= 0)
            return;
        switch (result)
        {
            case makeDefaultItem: view->makeDefault(uuid); break;
            case editItem: view->requestDialog(WMKPresetModal::editKind, &uuid); break;
            case updateItem: view->requestDialog(WMKPresetModal::updateKind, &uuid); break;
            case deleteItem: view->requestDialog(WMKPresetModal::deleteKind, &uuid); break;
            default: break;
        }
        view->resetButtons();
    });
}

QVLChecked<unsigned> WMKPresetView::findEntry(std::string const& uuid) const
{
    return mPresetController->findPresetIndex(WMKPresetViewDetail::fromUtf8(uuid));
}

bool WMKPresetView::makeDefault(std::string const& uuid)
{
    auto const index = findEntry(uuid);
    if (!index.isValid())
        return false;
    // A file that cannot be written throws before the controller reloads, so the list stays as it is.
    QVLGuarded::run([&] { mPresetController->setFavouritePreset(index.get()); });
    return true;
}

void WMKPresetView::styleButtons()
{
    using namespace WMKPresetViewDetail;
    auto const colour = scaffold->findColour(kGlyphColourId);
    for (std::size_t i = 0; i < mTitleButtons.size(); ++i)
    {
        auto& record = mTitleButtons[i];
        // Existing buttons are kept on a restyle, so the click connections made in the constructor
        // stay valid; only glyph and colour are renewed.
        if (record.button == nullptr)
            record.button = std::make_shared<juce::WMKTextButton>(static_cast<unsigned>(i), 1u);
        auto& button = *record.button;
        button.setText(record.glyph, juce::WMKTextStyle(kSymbolsFontId, colour, 1, 0xff111111, 0, record.glyphSize),
                       false);
        button.mPainter->mData.write().value->shape = kRoundedRectangle;
        button.mCycleOnClick = false;
        button.mRepaintPending = true;
    }
}

void WMKPresetView::resetButtons()
{
    for (auto const& record : mTitleButtons)
    {
        // Needs the buttons that styleButtons makes, and at(0) throws if a painter has no
        // animation.
        record.button->mPainter->animations.at(0).finish();
        record.button->resetInteraction();
    }
}

void WMKPresetView::requestDialog(int kind, std::string const* uuid)
{
    juce::WMKModalViewer::ModalSettings settings(kind);
    // For Save the pointer is null and the uuid key stays unset, as no preset exists yet.
    if (uuid != nullptr)
        settings.setString(WMKPresetModal::kUuidKey, *uuid);
    mOpenModalSignal.emit(std::move(settings));
}

void WMKPresetView::requestSaveDialog()
{
    requestDialog(WMKPresetModal::saveKind, nullptr);
}

void WMKPresetView::showMenuForCurrent()
{
    // The empty value means no uuid was given, which makes showPresetMenu use the current preset.
    showPresetMenu({});
}

void WMKPresetView::requestClose()
{
    // The view does not hide itself; that is left to whoever is connected to the signal.
    mCloseSignal.emit();
}

} // namespace juce
