/*
 * Draws one collapsible section of the preset list: a titled band with an arrow button and the
 * section's preset rows below it, which can be dragged to a new place unless the section is a
 * factory one. The controller holds the open flag; a toggle writes it there, and applyOpenState
 * then carries it to the rows, height, arrow and painter. Row mouse events arrive through one
 * handler that selects, asks for a menu, drags or drops. During a drag a transparent overlay
 * stores the dragged position and offset and derives the drop from them. The painters read their
 * state from atomics.
 */
#include "ui/presets/WMKHeaderElement.h"

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkGradientShader.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"
#include "ui/presets/WMKPresetColours.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace juce
{

namespace WMKHeaderElementDetail
{

constexpr std::int32_t kIndicatorColourId = 0x3000001;
constexpr std::int32_t kTextColourId = 0x3000005;
constexpr std::int32_t kBandColourId = 0x3000008;
constexpr int kBandHeight = 20;
// One below the band, because the strip from y 20 to 21 holds the separator that paint draws while
// the section is open.
constexpr int kFirstRowY = 21;
constexpr double kTopShade = 0.9090909;
constexpr double kBottomShade = 0.86956525;
constexpr double kLineShade = 0.8;

// Null for an index past the end, which every caller has to handle. The pointer leads into the
// controller's own vector, so look it up afresh rather than keep it.
WMKPresetController::PresetSection const* sectionAt(WMKPresetController const& controller, unsigned index)
{
    auto const& sections = controller.getSections();
    return index < sections.size() ? &sections[index] : nullptr;
}

// A missing section gives an empty title. The text is shaped at the origin when the header is
// built, so paint has only to shift it into place.
juce::WMKShapedText shapeTitle(WMKPresetController const& controller, unsigned index, std::uint32_t colour)
{
    auto const* const section = sectionAt(controller, index);
    juce::WMKShapedText title;
    title.shape(section != nullptr ? section->name.toStdString() : std::string(),
                juce::WMKTextStyle(0, colour, 0, 0xff111111, 0, 14.0f), SkPoint{ 0.0f, 0.0f });
    return title;
}

} // namespace WMKHeaderElementDetail

// ---------------------------------------------------------------------------------------------------------------------

WMKHeaderElement::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner, juce::WMKShapedText title, bool isLast)
    : PainterBase(0, owner),
      mIsLast(isLast),
      mTitle(std::move(title))
{
}

WMKHeaderElement::Painter::~Painter() = default;

void WMKHeaderElement::Painter::paint(SkCanvas* canvas)
{
    auto const w = static_cast<float>(scaffold->bounds.getWidth());
    auto const h = static_cast<float>(scaffold->bounds.getHeight());
    // Without a look-and-feel the shades are worked out as for a theme that is not dark.
    bool const dark = scaffold->lookAndFeel != nullptr
                      && scaffold->lookAndFeel->lookAndFeel.mTheme.load(std::memory_order_relaxed) == 1;
    std::uint32_t const panel = scaffold->findColour(WMKHeaderElementDetail::kBandColourId);

    SkPoint const ends[2] = { { 0.0f, 0.0f }, { 0.0f, static_cast<float>(WMKHeaderElementDetail::kBandHeight) } };
    SkColor const stops[2] = { WMKPresetColours::shaded(panel, WMKHeaderElementDetail::kTopShade, dark),
                               WMKPresetColours::shaded(panel, WMKHeaderElementDetail::kBottomShade, dark) };
    SkPaint band;
    band.setShader(SkGradientShader::MakeLinear(ends, stops, nullptr, 2, SkTileMode::kClamp));
    canvas->drawRect(SkRect::MakeXYWH(0.0f, 0.0f, w, static_cast<float>(WMKHeaderElementDetail::kBandHeight)), band);

    SkPaint line;
    // Without smoothing, the one-unit separators fill their strip instead of blending into the
    // neighbouring pixels.
    line.setAntiAlias(false);
    line.setColor(WMKPresetColours::shaded(panel, WMKHeaderElementDetail::kLineShade, dark));
    if (!mIsLast)
        canvas->drawRect(SkRect::MakeLTRB(0.0f, h - 1.0f, w, h), line);
    if (mIsOpen.load(std::memory_order_relaxed))
        canvas->drawRect(SkRect::MakeLTRB(0.0f, 20.0f, w, 21.0f), line);

    // Left-justified from x 20, centred down the band.
    SkPoint const origin{ 20.0f - mTitle.bounds.left(), -mTitle.bounds.top() + 10.0f - mTitle.bounds.height() * 0.5f };
    // Subtracting the bounds' left and top cancels the glyph box's own offset from the text
    // origin. With left 1, top -10 and height 14 the origin is (19, 13), which puts the box at x
    // 20 and from y 3 to 17 in the 20 high band.
    mTitle.draw(canvas, origin, SkRect::MakeEmpty());
}

// ---------------------------------------------------------------------------------------------------------------------

WMKHeaderElement::DraggableElement::Painter::Painter(juce::WMKSkiaComponent::Scaffold* owner) : PainterBase(0, owner)
{
}

WMKHeaderElement::DraggableElement::Painter::~Painter() = default;

void WMKHeaderElement::DraggableElement::Painter::paint(SkCanvas* canvas)
{
    if (!mIndicatorVisible.load(std::memory_order_relaxed))
        return;
    // The y is in the overlay's coordinates, and the stroke reaches 1.5 to either side of it.
    auto const y = static_cast<float>(mIndicatorY.load(std::memory_order_relaxed));
    SkPaint stroke;
    stroke.setStyle(SkPaint::kStroke_Style);
    stroke.setStrokeWidth(3.0f);
    stroke.setColor(scaffold->findColour(WMKHeaderElementDetail::kIndicatorColourId));
    canvas->drawLine(0.0f, y, static_cast<float>(scaffold->bounds.getWidth()), y, stroke);
}

WMKHeaderElement::DraggableElement::DraggableElement(std::vector<std::shared_ptr<juce::WMKPresetElement>> rows)
    : mRows(std::move(rows)),
      mPainter(std::make_shared<Painter>(scaffold.get()))
{
    setPainter(mPainter);
    // Neither the overlay nor its children take the mouse, so the rows underneath go on receiving
    // the drag that the overlay illustrates.
    setInterceptsMouseClicks(false, false);
    setVisible(false);
}

WMKHeaderElement::DraggableElement::~DraggableElement() = default;

// Refuses without a signal when there are fewer than two rows or the position is out of range; the
// caller finds out by looking at mIsDragging afterwards.
void WMKHeaderElement::DraggableElement::startDrag(unsigned position)
{
    if (mRows.size() < 2 || position >= mRows.size())
        return;
    mDragPosition = position;
    mIsDragging = true;
    setVisible(true);
}

// Also runs on releases that end no drag. It clears the position and offset that dropPosition
// works from, so a drop must be read before this call.
void WMKHeaderElement::DraggableElement::endDrag()
{
    setVisible(false);
    mIsDragging = false;
    mDragPosition = 0;
    mDragOffset = 0;
    mPainter->mIndicatorVisible.store(false, std::memory_order_relaxed);
    scaffold->dirty.store(true);
}

// Turns the drag offset into a gap between rows. Take four rows 20 high at y 21, 41, 61 and 81.
// Row 1 dragged by +25 has its top at 66, first reaches row 2's middle at 71, and so goes in
// before row 3: new position 2, line at 81 - 20 = 61. Row 2 dragged by -25 has its top at 36 and
// goes in before row 1.
std::optional<WMKHeaderElement::DraggableElement::Drop> WMKHeaderElement::DraggableElement::dropPosition() const
{
    auto const n = static_cast<unsigned>(mRows.size());
    unsigned const k = mDragPosition;
    if (k >= n)
        return std::nullopt;

    // Where the dragged row's top edge would now be, against each row's middle.
    int const top = mRows[k]->getY() + mDragOffset;
    auto const target = std::find_if(mRows.begin(), mRows.end(),
                                     [top](auto const& row) { return top <= row->getY() + row->getHeight() / 2; });
    // The top lies below the last row's middle, so there is no drop.
    if (target == mRows.end())
        return std::nullopt;
    auto const i = static_cast<unsigned>(target - mRows.begin());

    // The preset goes in before row d; next to itself it stays where it is.
    unsigned const d = mDragOffset >= 0 ? i + 1 : i;
    // Gaps k and k + 1 are the ones directly above and below the dragged row.
    if (d >= k && d <= k + 1)
        return std::nullopt;
    Drop drop;
    // Taking the row out moves the later ones up by one, so a gap beyond it counts one less: gap 3
    // for row 1 becomes position 2.
    drop.newPosition = d > k ? d - 1 : d;
    // Rows are placed in the header's coordinates, hence the subtraction of the overlay's own y.
    // Gap n has no row after it, and its line goes to the overlay's bottom edge.
    drop.indicatorY = d < n ? mRows[d]->getY() - getY() : getHeight();
    return drop;
}

void WMKHeaderElement::DraggableElement::updateIndicator()
{
    if (auto const drop = dropPosition())
    {
        mPainter->mIndicatorY.store(drop->indicatorY, std::memory_order_relaxed);
        mPainter->mIndicatorVisible.store(true, std::memory_order_relaxed);
    }
    else
    {
        mPainter->mIndicatorVisible.store(false, std::memory_order_relaxed);
    }
    scaffold->dirty.store(true);
}

// ---------------------------------------------------------------------------------------------------------------------

WMKHeaderElement::WMKHeaderElement(std::shared_ptr<WMKPresetController> const& controller, unsigned sectionIndex)
    : mPresetController(controller),
      mSectionIndex(sectionIndex),
      mIsFactory([&] {
          auto const* const section = WMKHeaderElementDetail::sectionAt(*controller, sectionIndex);
          return section != nullptr && section->fileKind == WMKPresetRecords::factoryFile;
      }()),
      mFirstIndex([&] {
          auto const* const section = WMKHeaderElementDetail::sectionAt(*controller, sectionIndex);
          return section != nullptr ? section->firstPreset : 0u;
      }()),
      mArrowButton(0, 2)
{
    auto const colour = scaffold->findColour(WMKHeaderElementDetail::kTextColourId);
    mPainter =
        std::make_shared<Painter>(scaffold.get(), WMKHeaderElementDetail::shapeTitle(*controller, sectionIndex, colour),
                                  sectionIndex + 1 == controller->getSections().size());
    setPainter(mPainter);

    if (auto const* const section = WMKHeaderElementDetail::sectionAt(*controller, sectionIndex))
    {
        auto const& presets = controller->getPresets();
        // Bounded by the preset list as well as by the section's count, so a section claiming more
        // presets than are loaded yields fewer rows.
        for (std::uint32_t p = 0; p < section->presetCount && mFirstIndex + p < presets.size(); ++p)
        {
            auto row = std::make_shared<juce::WMKPresetElement>(controller, presets[mFirstIndex + p], mFirstIndex + p);
            row->mMouseSignal.connect(this, &WMKHeaderElement::rowMouseEvent);
            mRows.push_back(std::move(row));
        }
    }
    for (auto const& row : mRows)
    {
        // This list is what updateAnimations walks; addAndMakeVisible separately makes the row a
        // child component.
        children.push_back(row);
        addAndMakeVisible(*row);
    }
    // The overlay gets its own vector of the same shared rows, so it has to be built after the
    // last row is added.
    mDraggable = std::make_unique<DraggableElement>(mRows);

    juce::WMKTextStyle const arrowStyle(3, colour, 1, 0xff111111, 0, 13.0f);
    mArrowButton.setStateText(0, "\uE114", arrowStyle, false);
    mArrowButton.setStateText(1, "\uE113", arrowStyle, false);
    mArrowButton.setWantsKeyboardFocus(false);
    // A click must not advance the arrow by itself: applyOpenState sets its state from the
    // section, 0 for closed and 1 for open.
    mArrowButton.mCycleOnClick = false;
    mArrowButton.mRepaintPending = true;
    mArrowButton.setBounds(0, 0, WMKHeaderElementDetail::kBandHeight, WMKHeaderElementDetail::kBandHeight);
    mArrowButton.scaffold->setColour(2, 0x00000000u);
    mArrowButton.scaffold->setColour(4, 0x00000000u);
    mArrowButton.mClicked.connect(this, &WMKHeaderElement::toggleOpen);
    addAndMakeVisible(mArrowButton);

    applyOpenState(sectionIsOpen());
    mPresetController->sectionOpened.connect(this, &WMKHeaderElement::onSectionOpened);
    // The overlay only ever shows in sections the user can reorder.
    if (!mIsFactory)
        addChildComponent(*mDraggable);
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
}

WMKHeaderElement::~WMKHeaderElement() = default;

bool WMKHeaderElement::sectionIsOpen() const
{
    auto const* const section = WMKHeaderElementDetail::sectionAt(*mPresetController, mSectionIndex);
    return section != nullptr && section->opened;
}

void WMKHeaderElement::applyOpenState(bool opened)
{
    for (auto const& row : mRows)
        row->setVisible(opened);
    // A closed section, or an open one without rows, is just as high as the band.
    int const height = opened && !mRows.empty() ? mRows.back()->getBottom() : WMKHeaderElementDetail::kBandHeight;
    setSize(getWidth(), height);
    mArrowButton.setState(opened ? 1u : 0u, false);
    mPainter->mIsOpen.store(opened, std::memory_order_relaxed);
    scaffold->dirty.store(true);
    // Emitted on every call, even if the state is the same as before. The constructor's call comes
    // before anyone can have connected to this header.
    sectionToggled.emit();
}

void WMKHeaderElement::toggleOpen()
{
    // If the section no longer exists, the header shows itself closed and leaves the controller
    // alone.
    if (WMKHeaderElementDetail::sectionAt(*mPresetController, mSectionIndex) == nullptr)
    {
        applyOpenState(false);
        return;
    }
    bool const opened = !sectionIsOpen();
    mPresetController->setSectionOpened(mSectionIndex, opened);
    applyOpenState(opened);
}

void WMKHeaderElement::onSectionOpened(unsigned sectionIndex)
{
    // The signal carries just an index, so the state is read back from the controller.
    if (sectionIndex == mSectionIndex)
        applyOpenState(sectionIsOpen());
}

void WMKHeaderElement::mouseDown(juce::MouseEvent const&)
{
    toggleOpen();
    scaffold->dirty.store(true);
}

bool WMKHeaderElement::keyPressed(juce::KeyPress const&)
{
    // Reports the key as unused, so JUCE offers it to the parent components even though the header
    // takes keyboard focus.
    return false;
}

// Stacks the rows with their own widths and heights: rows 20 high land at y 21, 41 and 61. The
// overlay starts at y 20, which is the difference dropPosition takes off.
void WMKHeaderElement::resized()
{
    int y = WMKHeaderElementDetail::kFirstRowY;
    for (auto const& row : mRows)
    {
        row->setBounds(0, y, row->getWidth(), row->getHeight());
        y = row->getBottom();
    }
    // Setting a size can call this before the constructor has created the overlay.
    if (mDraggable != nullptr)
        mDraggable->setBounds(0, WMKHeaderElementDetail::kBandHeight, getWidth(),
                              std::max(getHeight() - WMKHeaderElementDetail::kBandHeight, 0));
}

// Each child is called before the "or", so one running animation does not keep the others from
// advancing. The force flag opens the walk for a header that is not shown, but is passed on to the
// arrow alone.
bool WMKHeaderElement::updateAnimations(bool force)
{
    bool any = false;
    if (force || isShownInTree(*this))
        for (auto const& child : children)
            any = child->updateAnimations(false) || any;
    return mArrowButton.updateAnimations(force) || any;
}

void WMKHeaderElement::rowMouseEvent(std::string uuid, juce::MouseEvent const& event, bool released)
{
    // Called from the rows' JUCE mouse callbacks: nothing may escape. A failed
    // move leaves the user file and the list as they were.
    try
    {
        // Release is tested first, so a drag ends even when its row's uuid is no longer in the
        // controller.
        if (released)
            dropDraggedRow();
        else if (!mPresetController->findPresetIndex(uuid).isValid())
            return; // a row of a load that has since been replaced; the rebuild is on its way
        else if (event.mods.isPopupMenu())
            requestMenu(uuid, event);
        else
            pressOrDragRow(uuid, event);
    }
    catch (std::exception const&)
    {
        mDraggable->endDrag();
    }
}

void WMKHeaderElement::requestMenu(std::string const& uuid, juce::MouseEvent const& event)
{
    // The button may move while held: the drags of the same press ask for no
    // second menu.
    if (event.mouseDownTime == mLastMenuPress)
        return;
    // Stored before the emit, so an event of the same press arriving while a receiver still runs
    // is turned away.
    mLastMenuPress = event.mouseDownTime;
    menuRequested.emit(uuid);
}

void WMKHeaderElement::dropDraggedRow()
{
    auto& drag = *mDraggable;
    std::optional<DraggableElement::Drop> drop;
    std::uint32_t entryIndex = 0;
    if (!mIsFactory && drag.mIsDragging)
    {
        drop = drag.dropPosition();
        // Position within the section to index in the whole list: with a first index of 40, row 1
        // is entry 41. The new position stays relative to the section.
        entryIndex = mFirstIndex + drag.mDragPosition;
        // Entry indices are only good for the load this list was built from.
        auto const found = mPresetController->findPresetIndex(drag.mRows[drag.mDragPosition]->mUuid);
        if (!found.isValid() || found.get() != entryIndex)
            drop.reset();
    }
    // Ending the drag before the move means the overlay is already hidden and reset if the move
    // throws.
    drag.endDrag();
    if (drop)
        mPresetController->moveUserPreset(entryIndex, drop->newPosition);
}

void WMKHeaderElement::pressOrDragRow(std::string const& uuid, juce::MouseEvent const& event)
{
    // Runs for the press and for each drag event after it; in a factory section nothing more
    // happens.
    mPresetController->selectPresetByUuid(uuid);
    if (mIsFactory || !event.mouseWasDraggedSinceMouseDown())
        return;
    auto& drag = *mDraggable;
    if (!drag.mIsDragging)
    {
        auto const index = mPresetController->findPresetIndex(uuid);
        // An index below the section's first would wrap round in the unsigned subtraction; one
        // past its end is refused by startDrag.
        if (!index.isValid() || index.get() < mFirstIndex)
            return;
        drag.startDrag(index.get() - mFirstIndex);
        if (!drag.mIsDragging)
            return;
    }
    // Measured from the press point, not from the previous event, so the offset replaces the old
    // one and rounding errors do not add up.
    drag.mDragOffset = static_cast<std::int32_t>(std::nearbyint(event.position.y - event.mouseDownPosition.y));
    drag.updateIndicator();
}

} // namespace juce
