// The preset list's painters on a render thread while the message thread
// changes what they draw. The render thread takes the node tree that the
// message thread collects, copies it into the scaffolds and paints every
// visible row, header and drop overlay into rasters of their sizes, as the
// render loop does; meanwhile the message thread selects presets, lays the
// list out at other widths, opens and closes sections and drags rows. Run
// under ThreadSanitizer: it must report nothing.

#include "platform/canvas/SkCanvas.h"
#include "platform/canvas/SkSurface.h"
#include "tests/plugin/state/PresetTestSupport.h"
#include "ui/presets/WMKPresetComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace preset_list_threads_test
{

namespace
{

std::string const kUserFile = R"({"VN3X": {"sections": [
    {"section": "Mine", "presets": [{"name": "A1", "uuid": "a1", "note": "warm tape"}, {"name": "A2", "uuid": "a2"},
                                    {"name": "A3", "uuid": "a3", "note": "bright"}]},
    {"section": "More", "presets": [{"name": "M1", "uuid": "m1"}, {"name": "M2", "uuid": "m2"}]}]}})";

std::string const kFactoryFile = R"({"VN3X": {"favorite": "f1", "sections": [
    {"section": "Factory", "presets": [{"name": "F1", "uuid": "f1"}, {"name": "F2", "uuid": "f2"}]}]}})";

using RenderNode = juce::WMKSkiaComponent::RenderNode;

/**
    The render side: takes the newest published node tree, copies it into the
    scaffolds and paints each visible painter into a raster of its size.
*/
class RenderThread
{
public:
    RenderThread() : mThread([this] { run(); }) {}
    ~RenderThread() { stop(); }

    /** Message thread: hands over a freshly collected tree. */
    void publish(RenderNode node)
    {
        std::lock_guard const lock(mMutex);
        mPending = std::make_unique<RenderNode>(std::move(node));
    }

    /** Message thread: waits (with a deadline) until the render thread has painted once more. */
    bool waitForPaint() const
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int const seen = frames.load(); frames.load() == seen;)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    void stop()
    {
        mDone = true;
        if (mThread.joinable())
            mThread.join();
    }

    std::atomic<int> frames{ 0 };
    std::atomic<int> painted{ 0 };
    /** The trees the render thread used; released on the message thread after the join. */
    std::vector<std::unique_ptr<RenderNode>> retired;

private:
    void run()
    {
        std::unique_ptr<RenderNode> tree;
        while (!mDone.load())
        {
            {
                std::lock_guard const lock(mMutex);
                if (mPending != nullptr)
                {
                    if (tree != nullptr)
                        retired.push_back(std::move(tree));
                    tree = std::move(mPending);
                }
            }
            if (tree != nullptr)
            {
                tree->scaffold->setNode(*tree);
                paintTree(*tree->scaffold);
            }
            frames.fetch_add(1);
        }
        retired.push_back(std::move(tree));
    }

    void paintTree(juce::WMKSkiaComponent::Scaffold& scaffold)
    {
        if (!scaffold.visible)
            return;
        auto const painter = scaffold.painter.load();
        int const w = scaffold.bounds.getWidth();
        int const h = scaffold.bounds.getHeight();
        if (painter != nullptr && w > 0 && h > 0)
        {
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            auto const surface = SkSurface::MakeRasterDirect(SkImageInfo::MakeN32Premul(w, h), pixels.data(),
                                                             static_cast<std::size_t>(w) * 4);
            painter->paint(surface->getCanvas());
            painted.fetch_add(1);
        }
        for (auto const& child : scaffold.children)
            paintTree(*child.scaffold);
    }

    std::mutex mMutex;
    std::unique_ptr<RenderNode> mPending;
    std::atomic<bool> mDone{ false };
    std::thread mThread;
};

/** A mouse event on a row: pressed at `down`, now at `at`, dragged past the threshold or not. */
juce::MouseEvent rowEvent(juce::Component& row, juce::Point<float> down, juce::Point<float> at, bool dragged)
{
    auto const now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &row, &row, now, down, now, 1, dragged);
}

} // namespace

TEST(PresetListThreads, PaintersDrawWhileTheListChanges)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PresetStoreFixture store;
    store.writeUser(kUserFile);
    store.writeFactory(kFactoryFile);
    auto& controller = store.start();
    controller.setSectionOpened(0, true);

    auto list = std::make_unique<juce::WMKPresetComponent>(store.store);
    list->layoutForWidth(404);
    juce::Component host;
    host.setBounds(0, 0, 404, 400);
    host.addAndMakeVisible(*list);

    RenderThread render;
    auto const frame = [&] {
        render.publish(juce::WMKSkiaComponent::makeRenderNode(*list, list->getLocalBounds().toFloat()));
        ASSERT_TRUE(render.waitForPaint());
    };
    frame();

    auto const entries = static_cast<unsigned>(controller.getPresets().size());
    auto& mine = *list->mHeaders[0];
    for (int i = 0; i < 120; ++i)
    {
        controller.selectPreset(static_cast<unsigned>(i) % entries, true, true);
        list->layoutForWidth(300 + (i % 7) * 17);
        if (i % 10 == 3)
            list->mHeaders[1]->toggleOpen();
        if (i % 25 == 7)
            controller.setFavouritePreset(static_cast<unsigned>(i) % entries);

        // A drag on the first section's middle row, with the drop line moving; released without a move.
        if (mine.mRows[0]->isVisible())
        {
            auto& row = *mine.mRows[1];
            juce::Point<float> const down(100.0f, 5.0f);
            row.mouseDown(rowEvent(row, down, down, false));
            for (float dy : { 12.0f, 25.0f, -14.0f, 2.0f })
            {
                row.mouseDrag(rowEvent(row, down, down.translated(0.0f, dy), true));
                frame();
            }
            row.mouseUp(rowEvent(row, down, down.translated(0.0f, 2.0f), true));
        }
        frame();
    }
    render.stop();
    EXPECT_GT(render.painted.load(), 0);
    render.retired.clear();
    list.reset();
    juce::WMKSkiaComponent::releaseHandedBack();
}

} // namespace preset_list_threads_test
