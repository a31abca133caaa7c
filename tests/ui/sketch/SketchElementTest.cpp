// The visual element base on raster canvases, without a display: binding to
// a display definition, hit testing, the layer cache (which layers are
// redrawn and which composited), the layers' raster surfaces, dimming and
// the driven sketch controls. Render targets are real raster canvases whose
// pixels are probed; the pictures go to the test-images folder.

#include "definitions/DefinitionTables.h"
#include "definitions/WMKDisplayDefinition.h"
#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkImageInfo.h"
#include "platform/canvas/SkPaint.h"
#include "platform/canvas/SkRect.h"
#include "platform/canvas/SkSurface.h"
#include "plugin/WMKAudioParameter.h"
#include "ui/controls/WMKBlankControl.h"
#include "ui/controls/WMKSketchControl.h"
#include "ui/sketch/QVLSketch.h"
#include "ui/toolkit/core/WMKComponent.h"
#include "vector/QVLSIMD.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef VARN_TEST_IMAGES_DIR
#error "VARN_TEST_IMAGES_DIR must name the folder for the pictures the tests draw"
#endif

namespace sketch_element_test {

namespace
{

using State = QVLSketch::SkiaDrawLayer::State;

// Every ordered comparison with NaN is false, so a range check written as "inside if all
// comparisons hold" rejects it. The geometry tests below rely on that.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/** A raster canvas over its own pixels, cleared to opaque black. */
class Raster
{
public:
    // The surface does not copy the pixels: it draws straight into mPixels, with rows of width x 4
    // bytes. The vector must therefore keep its size and storage for as long as the surface is in
    // use.
    Raster(int width, int height)
        : mWidth(width), mPixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
          mSurface(SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(width, height), mPixels.data(),
                                               static_cast<std::size_t>(width) * 4))
    {
        // kSrc replaces the zeroed pixels instead of blending, so every pixel starts with alpha
        // 255. A layer that is not composited then reads as plain black.
        canvas()->drawColor(SK_ColorBLACK, SkBlendMode::kSrc);
    }

    // The canvas belongs to the surface, so the pointer is valid only as long as this Raster
    // lives.
    SkCanvas* canvas() { return mSurface->getCanvas(); }

    /** Red, green, blue and alpha of one pixel (premultiplied). */
    std::array<int, 4> rgba(int x, int y) const
    {
        // Pixels lie row by row, and each word is read as alpha, red, green, blue from the high
        // byte down: 0xffff0000 gives {255, 0, 0, 255}. The coordinates are not range-checked.
        auto const p = mPixels[static_cast<std::size_t>(y * mWidth + x)];
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff),
                static_cast<int>(p >> 24)};
    }

    /** Writes the pixels as VARN_TEST_IMAGES_DIR/<name>.png, to be looked at. */
    void save(std::string const& name) const
    {
        // The height is not stored but derived from the pixel count: 1200 pixels at width 40 give
        // 30 rows.
        int const height = static_cast<int>(mPixels.size()) / mWidth;
        // The image may start uncleared (false) because the loop below overwrites every row.
        juce::Image image(juce::Image::ARGB, mWidth, height, false);
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        // Rows are copied one at a time because the image may use a longer line stride than width
        // x 4 bytes.
        for (int y = 0; y < height; ++y)
            std::memcpy(data.getLinePointer(y), &mPixels[static_cast<std::size_t>(y * mWidth)],
                        static_cast<std::size_t>(mWidth) * 4);
        std::filesystem::path const folder(VARN_TEST_IMAGES_DIR);
        std::filesystem::create_directories(folder);
        juce::File file((folder / (name + ".png")).string());
        // A FileOutputStream on an existing file continues at its end, so a picture left by an
        // earlier run has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        // A failed ASSERT returns from save() only. The calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

private:
    int mWidth;
    // Declared before mSurface so that it is constructed first and destroyed last, since the
    // surface points into it.
    std::vector<std::uint32_t> mPixels;
    sk_sp<SkSurface> mSurface;
};

/**
    An element whose layer i fills the band of columns [8i, 8i + 8) white and
    counts its draws; a band that shows white on a black target was
    composited.
*/
class BandElement : public QVLSketch
{
public:
    explicit BandElement(int elementId) : QVLSketch(elementId) {}

    using QVLSketch::defineSkiaDrawLayer;
    using QVLSketch::defineSkiaDrawLayerAnimatesContinuously;
    using QVLSketch::resizeLayers;

    // The draw function captures this, so the element must stay at its address while the layer
    // exists. draws has four entries, and at() throws for a band index of 4 or more.
    void defineBand(unsigned index)
    {
        defineSkiaDrawLayer(index, [this, index](SkCanvas* canvas) {
            ++draws.at(index);
            SkPaint paint;
            paint.setColor(SK_ColorWHITE);
            canvas->drawRect(SkRect::MakeXYWH(8.0f * static_cast<float>(index), 0.0f, 8.0f, 8.0f), paint);
        });
    }

    /** Three band layers, rendered once into target: every layer clean, with a surface. */
    void threeBandsDrawn(SkCanvas* target)
    {
        // All three layers are defined before the single render, so afterwards each draw counter
        // stands at 1.
        for (unsigned i = 0; i < 3; ++i)
            defineBand(i);
        render(target, false);
    }

    // Draw calls per layer since the last reset. Tests assign {} to it to measure one render on
    // its own.
    std::array<int, 4> draws{};
};

// Room for four bands of 8 columns, as many as there are draw counters.
constexpr int kBandsWidth = 32;
constexpr int kBandsHeight = 8;

// Probes the middle of each band in row 4: columns 4, 12 and 20 for a count of 3. Only full white
// counts as shown, so a band composited at reduced opacity reads as not shown. The raster must be
// at least 8 x count wide.
std::vector<bool> bandsShown(Raster const& raster, std::size_t count)
{
    std::vector<bool> shown;
    for (std::size_t i = 0; i < count; ++i)
        shown.push_back(raster.rgba(static_cast<int>(8 * i + 4), 4)[0] == 255);
    return shown;
}

/** A parameter of the product's table at its default, outside any processor. */
std::unique_ptr<juce::WMKAudioParameter> parameterAt(std::uint32_t index)
{
    // The index is used unchecked, so it must lie within the table. It is also handed to the
    // parameter as its own index.
    auto const& record = parameterDefinitions[index];
    return std::make_unique<juce::WMKAudioParameter>(record.identifier, index, record.defaultValue);
}

} // namespace

// The constructor looks the id up and lets the map's exception through. The text is compared
// exactly, including the two spaces after the colon.
TEST(SketchElementTest, anElementIdWithoutDefinitionIsRefusedWithTheMapText)
{
    for (int const id : {12, -1})
    {
        SCOPED_TRACE(id);
        try
        {
            BandElement element(id);
            // Reached only if the constructor accepted the id. The failure is not fatal, so the
            // other id is still tried.
            ADD_FAILURE() << "constructed";
        }
        catch (std::out_of_range const& e)
        {
            EXPECT_STREQ(e.what(), "map::at:  key not found");
        }
    }
}

TEST(SketchElementTest, everyDefinedElementIsBoundToItsEntryAndOnlyTheSidebarLiesInTheStrip)
{
    // Iterating by reference matters: the address of each definition is compared below, and a copy
    // would have a different one.
    for (auto const& [id, definition] : displayDefinitions)
    {
        SCOPED_TRACE(id);
        BandElement const element(id);
        EXPECT_EQ(element.mElementId, id);
        // Compares addresses, not contents: the element refers to the table's own entry.
        EXPECT_EQ(element.mDefinition, &definition);
        EXPECT_EQ(element.mInSidebar, id == 4);
    }
}

TEST(SketchElementTest, theSidebarRuleTakesRectanglesWhollyInsideTheStripEdgesIncluded)
{
    struct Case
    {
        char const* name;
        float x, y, width, height;
        bool inside;
    };
    // The strip spans x from 404 to 466 and y from 0 to 410. The sidebar element ends at 405 + 60
    // = 465 and 62 + 50 = 112, so it is inside. The output meter ends at 341 + 63 = 404 and merely
    // touches the strip. A width of 62.5 from 404 ends at 466.5, half a unit too far.
    Case const cases[] = {
        {"sidebar element", 405, 62, 60, 50, true},
        {"the strip itself", 404, 0, 62, 410, true},
        {"output meter beside it", 341, 0, 63, 266, false},
        {"starts left of the strip", 403.5f, 0, 62, 100, false},
        {"ends right of the strip", 404, 0, 62.5f, 100, false},
        {"starts above the strip", 404, -0.5f, 62, 100, false},
        {"ends below the strip", 404, 0, 62, 410.5f, false},
        {"NaN x", kNaN, 62, 60, 50, false},
        {"NaN y", 405, kNaN, 60, 50, false},
        {"NaN width", 405, 62, kNaN, 50, false},
        {"NaN height", 405, 62, 60, kNaN, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QVLSketch::liesInSidebar(c.x, c.y, c.width, c.height), c.inside);
    }
}

TEST(SketchElementTest, hitTestCoversTheDefinitionRectangleEdgesIncluded)
{
    BandElement element(4);  // 60 x 50
    // The next float above the edge value, so the test tells an inclusive edge from one that is
    // even one step too generous.
    float const justOverWidth = std::nextafter(60.0f, 100.0f);
    float const justOverHeight = std::nextafter(50.0f, 100.0f);
    // The negative float closest to zero, which must already miss although 0 itself hits.
    float const justBelowZero = -std::numeric_limits<float>::denorm_min();
    struct Case
    {
        float x, y;
        bool hit;
    };
    // Coordinates are relative to the element's own corner, so the far corner is (60, 50) wherever
    // the definition places the element.
    Case const cases[] = {
        {0, 0, true},
        {60, 50, true},
        {30, 25, true},
        {justOverWidth, 25, false},
        {30, justOverHeight, false},
        {justBelowZero, 25, false},
        {30, justBelowZero, false},
        {kNaN, 25, false},
        {30, kNaN, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(element.hitTest({c.x, c.y}), c.hit);
    }

    // A definition without width or height answers false everywhere.
    for (auto const& [width, height] : {std::pair{0.0f, 50.0f}, std::pair{60.0f, 0.0f}, std::pair{kNaN, 50.0f}})
    {
        WMKDisplayDefinition flat = *element.mDefinition;
        flat.bounds.width = width;
        flat.bounds.height = height;
        element.mDefinition = &flat;
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        for (auto const& c : cases)
            EXPECT_FALSE(element.hitTest({c.x, c.y}));
    }
}

TEST(SketchElementTest, definingALayerBeyondTheEndAppendsCleanLayersWithoutDrawFunctions)
{
    BandElement element(3);
    // The element has no layers yet, so defining index 2 has to create 0 and 1 as well.
    element.defineBand(2);
    // Fatal, because the lines below index the layers up to 2.
    ASSERT_EQ(element.mLayers.size(), 3u);
    EXPECT_EQ(element.mLayers[0].mState, State::clean);
    EXPECT_EQ(element.mLayers[1].mState, State::clean);
    EXPECT_EQ(element.mLayers[2].mState, State::fullRedraw);
    EXPECT_FALSE(element.mLayers[0].mDraw);
    EXPECT_FALSE(element.mLayers[1].mDraw);
    EXPECT_TRUE(element.mLayers[2].mDraw);
    EXPECT_TRUE(element.needsRender());

    // A second definition replaces the function and marks the layer again.
    element.render(Raster(kBandsWidth, kBandsHeight).canvas(), false);
    // The render just before left the layer clean, so the fullRedraw expected below can only come
    // from the second definition.
    int replaced = 0;
    element.defineSkiaDrawLayer(2, [&replaced](SkCanvas*) { ++replaced; });
    EXPECT_EQ(element.mLayers[2].mState, State::fullRedraw);
    // The temporary raster lives until the end of this statement. That is enough, since the layer
    // draws into its own pixels and needs the target only during the call.
    element.render(Raster(kBandsWidth, kBandsHeight).canvas(), false);
    EXPECT_EQ(replaced, 1);
    // Still 1 from the first render: the replaced function is not called again.
    EXPECT_EQ(element.draws[2], 1);
}

// Each row brings an element into some state, then measures exactly one render. Redrawing and
// compositing are checked separately because they are decided separately: a hidden layer can be
// redrawn without showing, and a clean one shows without being redrawn.
TEST(SketchElementTest, theLayerCacheRedrawsAndCompositesWhatEachStateAsks)
{
    // Element 3 shows no meter data; element 0 does, so its layers are metering layers.
    struct Case
    {
        char const* name;
        int elementId;
        // Runs before the measured render. Its canvas is a throwaway target, so whatever it draws
        // there does not count as shown.
        std::function<void(BandElement&, SkCanvas*)> setup;
        std::vector<int> draws;  // per layer, in the measured render
        std::vector<State> states;  // after it
        std::vector<bool> shown;  // composited in it
    };
    auto const c = State::clean;
    auto const d = State::dirty;
    Case const cases[] = {
        {"layer 2 defined on an element without layers", 3, [](BandElement& e, SkCanvas*) { e.defineBand(2); },
         {0, 0, 1}, {c, c, c}, {false, false, true}},
        {"layers dirty redraws only the layer with a draw function", 3,
         [](BandElement& e, SkCanvas* t) {
             e.defineBand(2);
             e.render(t, false);
             // Asks for all layers, yet 0 and 1 have no draw function, so they stay undrawn and
             // nothing of them is composited.
             e.mLayersDirty = true;
         },
         {0, 0, 1}, {c, c, c}, {false, false, true}},
        {"clean layers are composited from their surfaces", 3,
         [](BandElement& e, SkCanvas* t) { e.threeBandsDrawn(t); }, {0, 0, 0}, {c, c, c}, {true, true, true}},
        {"a dirty layer alone is redrawn", 3,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             e.mLayers[1].mState = State::dirty;
         },
         {0, 1, 0}, {c, c, c}, {true, true, true}},
        {"a continuously animating layer is redrawn every frame", 3,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             e.defineSkiaDrawLayerAnimatesContinuously(1);
             e.markAnimatedLayers();
             e.render(t, false);
             // One draw from threeBandsDrawn and one from the marked frame. Marking holds for a
             // single render, so the measured one needs the further call below.
             EXPECT_EQ(e.draws[1], 2);
             e.markAnimatedLayers();
         },
         {0, 1, 0}, {c, c, c}, {true, true, true}},
        {"animating a missing layer changes nothing", 3,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             // Index 3 is one past the last layer. The call must neither append a layer nor fail.
             e.defineSkiaDrawLayerAnimatesContinuously(3);
             e.markAnimatedLayers();
         },
         {0, 0, 0}, {c, c, c}, {true, true, true}},
        {"metering layers show while metering is on", 0, [](BandElement& e, SkCanvas* t) { e.threeBandsDrawn(t); },
         {0, 0, 0}, {c, c, c}, {true, true, true}},
        {"metering off: a dirty metering layer waits and nothing shows", 0,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             e.mMeteringOn = false;
             // With metering off, this layer is not redrawn and keeps its dirty state, so the
             // update is still pending for later.
             e.mLayers[0].mState = State::dirty;
         },
         {0, 0, 0}, {d, c, c}, {false, false, false}},
        {"metering off: layers dirty still redraws the metering layers", 0,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             e.mMeteringOn = false;
             // Unlike a single dirty layer, this flag overrides the metering check: all three
             // layers are redrawn and become clean, though none is composited.
             e.mLayersDirty = true;
         },
         {1, 1, 1}, {c, c, c}, {false, false, false}},
        {"metering off: a layer whose metering flag was cleared stays visible", 0,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             e.mMeteringOn = false;
             // The metering check works per layer, so clearing this flag frees layer 1 alone while
             // 0 and 2 stay hidden.
             e.mLayers[1].mMeteringLayer = false;
             e.mLayers[1].mState = State::dirty;
         },
         {0, 1, 0}, {c, c, c}, {false, true, false}},
        {"resizing copies the metering flag into the existing layers too", 0,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             e.mMeteringOn = false;
             e.mLayers[1].mMeteringLayer = false;
             // Growing to four layers sets the flag on layer 1 again, undoing the line above, so
             // that band disappears too. The new layer 3 is clean and has no draw function.
             e.resizeLayers(4);
         },
         {0, 0, 0, 0}, {c, c, c, c}, {false, false, false, false}},
        {"resizing down destroys the layers from the count on", 3,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             // Layers 0 and 1 keep their surfaces and are composited without a redraw. The row's
             // expectations have two entries for that reason.
             e.resizeLayers(2);
         },
         {0, 0}, {c, c}, {true, true}},
        {"a hidden dirty layer is redrawn but not composited", 3,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             e.mLayers[1].mHidden = true;
             // Hiding a layer does not hold back its redraw, so its surface stays current while it
             // is not composited.
             e.mLayers[1].mState = State::dirty;
         },
         {0, 1, 0}, {c, c, c}, {true, false, true}},
        {"a hidden element redraws every layer and composites none", 3,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             e.setHidden(true);
             EXPECT_TRUE(e.mLayersDirty);
         },
         {1, 1, 1}, {c, c, c}, {false, false, false}},
        {"releasing an element never drawn changes nothing", 3,
         [](BandElement& e, SkCanvas*) {
             for (unsigned i = 0; i < 3; ++i)
                 e.defineBand(i);
             // The layers have no surfaces yet and still wait for their first full redraw.
             // Releasing must not mark them clean, or the measured render would skip them.
             e.releaseSurfaces();
         },
         {1, 1, 1}, {c, c, c}, {true, true, true}},
        {"released layers are skipped until they are redrawn", 3,
         [](BandElement& e, SkCanvas* t) {
             e.threeBandsDrawn(t);
             // Releasing drops the surfaces but leaves the states clean. Layers 0 and 2 are
             // therefore neither redrawn nor composited, while layer 1, marked dirty next, gets a
             // new surface.
             e.releaseSurfaces();
             e.mLayers[1].mState = State::dirty;
         },
         {0, 1, 0}, {c, c, c}, {false, true, false}},
        {"without a target nothing is drawn and the states wait", 3,
         [](BandElement& e, SkCanvas*) {
             e.defineBand(0);
             // Dimming is switched on so that the call without a canvas also covers the dimmed
             // case. It is cleared again below because a dimmed band would not reach the 255 that
             // bandsShown asks for.
             e.mEffectiveDimmed = true;
             e.render(nullptr, false);
             EXPECT_EQ(e.draws[0], 0);
             EXPECT_EQ(e.mLayers[0].mState, State::fullRedraw);
             e.mEffectiveDimmed = false;
         },
         {1}, {c}, {true}},
    };
    for (auto const& row : cases)
    {
        SCOPED_TRACE(row.name);
        BandElement element(row.elementId);
        Raster earlier(kBandsWidth, kBandsHeight);
        row.setup(element, earlier.canvas());
        // Discards the draws made by the setup, so the counts belong to the measured render alone.
        element.draws = {};

        // A fresh black target: any white found in it was composited by the next call.
        Raster target(kBandsWidth, kBandsHeight);
        element.render(target.canvas(), false);

        ASSERT_EQ(element.mLayers.size(), row.draws.size());
        // The counter array has a fixed four entries, so it is cut to the number of layers before
        // comparing.
        std::vector<int> draws(element.draws.begin(), element.draws.begin() + static_cast<long>(row.draws.size()));
        EXPECT_EQ(draws, row.draws);
        std::vector<State> states;
        for (auto const& layer : element.mLayers)
            states.push_back(layer.mState);
        EXPECT_EQ(states, row.states);
        EXPECT_EQ(bandsShown(target, row.shown.size()), row.shown);
    }
}

TEST(SketchElementTest, layerSurfacesAreAlignedRasterOfTheTargetSizeAndTakeItsMatrixOnce)
{
    constexpr int kWidth = 40, kHeight = 30;
    // The two calls below map x to 2x + 3 and y to 2y + 2, so the scale and the offset both show
    // in where the rectangle lands.
    Raster target(kWidth, kHeight);
    target.canvas()->translate(3.0f, 2.0f);
    target.canvas()->scale(2.0f, 2.0f);

    BandElement element(3);
    element.defineSkiaDrawLayer(0, [](SkCanvas* canvas) {
        SkPaint paint;
        paint.setColor(SK_ColorRED);
        canvas->drawRect(SkRect::MakeXYWH(0, 0, 4, 4), paint);  // device pixels 3 to 11, 2 to 10
    });
    element.render(target.canvas(), false);

    auto& layer = element.mLayers[0];
    ASSERT_TRUE(layer.mSurface);
    EXPECT_EQ(layer.mSurface->width(), kWidth);
    EXPECT_EQ(layer.mSurface->height(), kHeight);
    // 40 x 30 x 4 = 4800 bytes, with no padding between rows.
    ASSERT_EQ(layer.mPixels.size(), static_cast<unsigned>(kWidth * kHeight * 4));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(layer.mPixels.data()) % vQVL_currentSIMD->getAlignment(), 0u);
    // Rows of width x 4 bytes, each pixel B, G, R, A: opaque red at (5, 5), transparent at (12, 5).
    auto const byteAt = [&layer](int x, int y, int channel) {
        // For pixel (5, 5) the offset is (5 x 40 + 5) x 4 = 820, with alpha at 823. The cast to
        // unsigned keeps 255 from reading as a negative number.
        return static_cast<unsigned char>(layer.mPixels[static_cast<unsigned long>((y * kWidth + x) * 4 + channel)]);
    };
    EXPECT_EQ((std::array<int, 4>{byteAt(5, 5, 0), byteAt(5, 5, 1), byteAt(5, 5, 2), byteAt(5, 5, 3)}),
              (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(byteAt(12, 5, 3), 0);

    // Composited 1:1 in device pixels although the target's matrix scales and moves.
    target.save("sketch-element-layer-matrix");
    // First and last red pixel, then one pixel past each side. Had the target's matrix been
    // applied again while compositing, the corner (3, 2) would have landed at (9, 6) and this
    // pixel would be black.
    EXPECT_EQ(target.rgba(3, 2), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(target.rgba(10, 9), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(target.rgba(11, 9), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(target.rgba(2, 2), (std::array<int, 4>{0, 0, 0, 255}));

    // The matrix was taken when the surface was made: a later change of the
    // target's matrix does not move what the layer draws.
    target.canvas()->resetMatrix();
    // Removes the red of the first render, so the probes below see the second one only.
    target.canvas()->drawColor(SK_ColorBLACK, SkBlendMode::kSrc);
    layer.mState = State::dirty;
    element.render(target.canvas(), false);
    // Under the reset matrix the rectangle would cover 0 to 4, making (1, 1) red and (5, 5) black.
    // The opposite result shows that the surface kept its first matrix.
    EXPECT_EQ(target.rgba(1, 1), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(target.rgba(5, 5), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(SketchElementTest, aRedrawStartsFromATransparentLayer)
{
    Raster target(kBandsWidth, kBandsHeight);
    BandElement element(3);
    // Captured by reference, so the same draw function paints two bands first and one band after
    // the change.
    bool wide = true;
    element.defineSkiaDrawLayer(0, [&wide](SkCanvas* canvas) {
        SkPaint paint;
        paint.setColor(SK_ColorWHITE);
        canvas->drawRect(SkRect::MakeXYWH(0, 0, wide ? 16.0f : 8.0f, 8.0f), paint);
    });
    element.render(target.canvas(), false);
    wide = false;
    element.mLayers[0].mState = State::dirty;
    // A second target is needed because the first one already holds both bands.
    Raster second(kBandsWidth, kBandsHeight);
    element.render(second.canvas(), false);
    // If the layer kept its old content, band 1 would still be white from the first render.
    EXPECT_EQ(bandsShown(second, 2), (std::vector<bool>{true, false}));
}

TEST(SketchElementTest, setDimmedChangesTheEffectiveDimmingOnlyWhenItsResultChanges)
{
    struct Case
    {
        char const* name;
        bool byParameters;
        std::vector<bool> calls;
        bool dimmed, effective, needsComposite;
    };
    // The effective dimming is on when either the call or the parameters ask for it, and a
    // composite is needed only when that combined value flips. Undimming an element that its
    // parameters dim changes mDimmed but nothing visible.
    Case const cases[] = {
        {"dimmed once", false, {true}, true, true, true},
        {"dimmed twice: the second call changes nothing", false, {true, true}, true, true, false},
        {"dimmed and undimmed", false, {true, false}, false, false, true},
        {"undimmed while not dimmed", false, {false}, false, false, false},
        {"dimmed while dimmed by parameters", true, {true}, true, true, false},
        {"undimmed while dimmed by parameters", true, {true, false}, false, true, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        BandElement element(3);
        element.mDimmedByParameters = c.byParameters;
        element.mEffectiveDimmed = c.byParameters;  // as the host keeps it
        // The flag is cleared before each call, so the value checked at the end tells what the
        // last call did, not the whole sequence.
        for (bool const dimmed : c.calls)
        {
            element.mNeedsComposite = false;  // the host clears it after each render
            element.setDimmed(dimmed);
        }
        EXPECT_EQ(element.mDimmed, c.dimmed);
        EXPECT_EQ(element.mEffectiveDimmed, c.effective);
        EXPECT_EQ(element.mNeedsComposite, c.needsComposite);
    }
}

TEST(SketchElementTest, aDimmedElementIsCompositedAtFortyPercentAndLeavesTheTargetAsItWas)
{
    struct Case
    {
        char const* name;
        bool dimmed;
        int layers;
        int expected;  // each colour channel at (4, 4); -1: nothing drawn
    };
    // White at 40% over black gives 255 x 0.4 = 102. Two white layers dimmed one after the other
    // would give about 102 + 0.6 x 102 = 163, so 102 for both shows that they are merged before
    // dimming.
    Case const cases[] = {
        {"opaque white, not dimmed", false, 1, 255},
        {"opaque white, dimmed", true, 1, 102},
        {"two overlapping layers, dimmed as one", true, 2, 102},
        {"no layers, dimmed", true, 0, 0},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        BandElement element(3);
        for (int i = 0; i < c.layers; ++i)
            element.defineSkiaDrawLayer(static_cast<unsigned>(i),
                                        [](SkCanvas* canvas) { canvas->drawColor(SK_ColorWHITE); });
        element.mEffectiveDimmed = c.dimmed;
        Raster target(16, 16);
        // Raises the save count above its initial value, so a render that restores too much is
        // noticed as well as one that restores too little.
        target.canvas()->save();
        int const saveCount = target.canvas()->getSaveCount();
        element.render(target.canvas(), false);
        EXPECT_EQ(target.canvas()->getSaveCount(), saveCount);
        target.canvas()->restoreToCount(1);
        auto const pixel = target.rgba(4, 4);
        // One step of tolerance allows for rounding in the 8-bit blend.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[static_cast<std::size_t>(channel)], c.expected, 1);
        EXPECT_EQ(pixel[3], 255);
        if (c.dimmed && c.layers == 1)
            target.save("sketch-element-dimmed-white-over-black");
    }
}

TEST(SketchElementTest, aDrawFunctionThatThrowsWhileDimmedLeavesNoLayerOpenOnTheTarget)
{
    BandElement element(3);
    element.defineSkiaDrawLayer(0, [](SkCanvas* canvas) { canvas->drawColor(SK_ColorWHITE); });
    Raster target(16, 16);
    // Leaves the layer clean and with a surface, so the next render goes straight to compositing
    // it.
    element.render(target.canvas(), false);
    // The exception comes from the layer's composite function, at a point where render has already
    // opened the dimming layer on the target.
    element.mLayers[0].mComposite = [](SkCanvas*, QVLSketch::CanvasDrawFunction&) {
        throw std::runtime_error("composite failed");
    };
    element.mEffectiveDimmed = true;
    EXPECT_THROW(element.render(target.canvas(), false), std::runtime_error);
    // 1 is the count of a canvas without open saves: the dimming layer was closed while the
    // exception passed through.
    EXPECT_EQ(target.canvas()->getSaveCount(), 1);
}

TEST(SketchElementTest, needsRenderAsksForWorkOnlyWhenSomethingChanged)
{
    struct Case
    {
        char const* name;
        std::function<void(BandElement&)> change;
        bool needed;
    };
    // The first row is the baseline: after a complete render nothing is pending, so a true in a
    // later row comes from that row's change.
    Case const cases[] = {
        {"every layer clean", [](BandElement&) {}, false},
        {"layers dirty", [](BandElement& e) { e.mLayersDirty = true; }, true},
        {"composite needed", [](BandElement& e) { e.mNeedsComposite = true; }, true},
        {"one layer dirty", [](BandElement& e) { e.mLayers[1].mState = State::dirty; }, true},
        {"an animating layer after marking", [](BandElement& e) {
             e.defineSkiaDrawLayerAnimatesContinuously(0);
             e.markAnimatedLayers();
         }, true},
        {"an animation that answers false", [](BandElement& e) {
             // The animation is a question asked at marking time. Answering false leaves the layer
             // clean, so an animation can pause without being removed.
             e.mLayers[0].mAnimates = [] { return false; };
             e.markAnimatedLayers();
         }, false},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        BandElement element(3);
        Raster target(kBandsWidth, kBandsHeight);
        element.threeBandsDrawn(target.canvas());
        c.change(element);
        EXPECT_EQ(element.needsRender(), c.needed);
    }
}

TEST(SketchElementTest, releasingSurfacesReleasesTheBackingAndKeepsTheLayerPixels)
{
    BandElement element(3);
    Raster target(kBandsWidth, kBandsHeight);
    element.threeBandsDrawn(target.canvas());

    // The test keeps its own share of the backing, so it can still look inside after the element
    // has released it.
    auto backing = std::make_shared<SkiaCanvasWithBackingTexture>();
    backing->pixels.allocateArray(16 * 16 * 4);
    // This surface draws directly into the backing's pixels, so neither may be kept without the
    // other: both must be gone after the release.
    backing->surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(16, 16), backing->pixels.data(), 16 * 4);
    ASSERT_TRUE(backing->surface);
    element.mBacking = backing;

    element.releaseSurfaces();
    EXPECT_FALSE(backing->surface);
    EXPECT_TRUE(backing->pixels.empty());
    EXPECT_FALSE(backing->texture);
    for (auto const& layer : element.mLayers)
    {
        EXPECT_FALSE(layer.mSurface);
        // The 32 x 8 x 4 = 1024 bytes stay allocated, unlike the backing's pixels, which are
        // freed.
        EXPECT_EQ(layer.mPixels.size(), static_cast<unsigned>(kBandsWidth * kBandsHeight * 4));
        EXPECT_EQ(layer.mState, State::clean);
    }
    element.releaseSurfaces();  // again: nothing left to release
    EXPECT_FALSE(backing->surface);
}

TEST(SketchElementTest, addSketchComponentsKeepsTheSketchControlsOfTheElementsParameters)
{
    // Comes first so that it is destroyed last: the JUCE components below need the GUI set up for
    // their whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component host;
    // Element 6 drives parameters 26, 24, 25, 27, 28, 29 and 30.
    auto p24 = parameterAt(24), p26 = parameterAt(26), p31 = parameterAt(31);
    // The control gets plain pointers to its parameter and the host. Both are declared earlier and
    // so outlive it.
    auto const handle24 = std::make_shared<juce::WMKSketchControl>(p24.get(), 24, &host);
    auto const handle26 = std::make_shared<juce::WMKSketchControl>(p26.get(), 26, &host);
    // Of the right type but for parameter 31, which element 6 does not drive, so it must be left
    // out.
    auto const trimHandle = std::make_shared<juce::WMKSketchControl>(p31.get(), 31, &host);
    // The opposite case: a driven parameter, but not a sketch control.
    auto const blank24 = std::make_shared<juce::WMKBlankControl>(p24.get(), 24);
    auto const plain = std::make_shared<juce::WMKComponent>();
    std::vector<std::shared_ptr<juce::WMKComponent>> const components = {
        handle24, trimHandle, nullptr, blank24, plain, handle26};

    BandElement filter(6);
    // Read after components has taken its own share, so the increase measured below comes from the
    // element alone.
    auto const heldBefore = handle24.use_count();
    filter.addSketchComponents(components);
    filter.addSketchComponents(components);
    EXPECT_EQ(handle24.use_count(), heldBefore + 2);  // the element shares the control's ownership
    // The order is that of the components list, not of the element's parameters, where 26 comes
    // before 24. The second call appends the same controls again: duplicates are not filtered.
    std::vector<std::shared_ptr<juce::WMKSketchControl>> const expected = {handle24, handle26, handle24, handle26};
    EXPECT_EQ(filter.mSketchControls, expected);

    BandElement meter(0);  // drives no controls
    meter.addSketchComponents(components);
    EXPECT_TRUE(meter.mSketchControls.empty());
}

} // namespace sketch_element_test
