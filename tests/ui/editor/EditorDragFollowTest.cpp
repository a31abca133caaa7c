// A slider dragged with real mouse events through the window, the editor
// held to two cores of software OpenGL: every frame that begins after a step
// of the pointer is read back, and the handle it draws reaches the place the
// slider settles at for that pointer within two frames. A few of the frames
// are saved under the build folder.

#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/editor/FrameCapture.h"
#include "ui/controls/WMKSlider.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace editor_drag_follow_test {

namespace
{
auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorTestEnvironment);

using frame_capture::ScopedFrameHook;
using Access = juce::EditorTestAccess;

/** Keeps the calling thread, and the threads it starts, on the first two allowed cores. */
class TwoCores
{
public:
    TwoCores()
    {
        sched_getaffinity(0, sizeof mBefore, &mBefore);
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &mBefore))
            {
                CPU_SET(cpu, &two);
                ++taken;
            }
        sched_setaffinity(0, sizeof two, &two);
    }
    ~TwoCores() { sched_setaffinity(0, sizeof mBefore, &mBefore); }
    TwoCores(TwoCores const&) = delete;
    TwoCores& operator=(TwoCores const&) = delete;

private:
    cpu_set_t mBefore{};
};

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/** One frame as the test keeps it: when it began and the brightness of each column of the slider's box. */
struct FrameProfile
{
    std::int64_t start = 0;
    std::vector<float> columns;
};

/** The shift (pixels, to a tenth) that best lays `profile` over `reference`; + when the profile lies right of it. */
float shiftAgainst(std::vector<float> const& profile, std::vector<float> const& reference)
{
    float bestShift = 0.0f;
    double bestError = std::numeric_limits<double>::max();
    auto const n = static_cast<int>(reference.size());
    for (int tenth = -300; tenth <= 300; ++tenth)
    {
        float const s = static_cast<float>(tenth) / 10.0f;
        double error = 0.0;
        for (int x = 30; x < n - 30; ++x)
        {
            float const at = static_cast<float>(x) - s;
            auto const i = static_cast<int>(std::floor(at));
            float const t = at - static_cast<float>(i);
            error += std::abs(profile[static_cast<std::size_t>(x)]
                              - ((1.0f - t) * reference[static_cast<std::size_t>(i)]
                                 + t * reference[static_cast<std::size_t>(i + 1)]));
        }
        if (error < bestError)
        {
            bestError = error;
            bestShift = s;
        }
    }
    return bestShift;
}

class EditorDragFollowTest : public frame_capture::FrameTest
{
protected:
    /** A mouse event of the left button at a point of the window. */
    void mouse(juce::Point<float> at, bool down)
    {
        auto const buttons = down ? juce::ModifierKeys::leftButtonModifier : 0;
        editor->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                            juce::ModifierKeys(buttons), juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, mouseTime += 20);
    }
};

} // namespace

TEST_F(EditorDragFollowTest, TheHandleFollowsThePointerWithinTwoFramesOnTwoCores)
{
    TwoCores const cores;
    ScopedFrameHook hook;
    openEditor();
    waitFrames(hook, 2);

    // The widest horizontal slider of the main panel.
    juce::WMKSlider* slider = nullptr;
    for (auto const& control : Access::controls(*editor))
        if (auto* s = dynamic_cast<juce::WMKSlider*>(control.get());
            s != nullptr && s->getDefinition().horizontal && s->isShowing()
            && (slider == nullptr || s->getWidth() > slider->getWidth()))
            slider = s;
    ASSERT_NE(slider, nullptr);
    SCOPED_TRACE(slider->getDefinition().name);
    auto const box = editor->getLocalArea(slider, slider->getLocalBounds()).expanded(4, 0);
    ASSERT_GT(box.getWidth(), 120);

    std::mutex mutex;
    std::vector<FrameProfile> frames;
    std::vector<gl_test::Pixels> saved;
    hook.onFrame([&](juce::WMKAudioProcessorEditor& e, int) {
        auto const& pixels = frame_capture::frameLog().pixels;
        FrameProfile profile;
        profile.start = Access::lastFrameStart(e).load();
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            float sum = 0.0f;
            for (int y = box.getY(); y < box.getBottom(); ++y)
            {
                auto const* p = pixels.at(x, y);
                sum += 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
            }
            profile.columns.push_back(sum);
        }
        std::lock_guard const lock(mutex);
        frames.push_back(std::move(profile));
        if (saved.size() < 3)
            saved.push_back(pixels);
    });
    auto const framesSoFar = [&] {
        std::lock_guard const lock(mutex);
        return frames.size();
    };

    // From a quarter of the range, so that every step to the right moves the value.
    slider->getParameter()->setValueNotifyingHost(0.25f);
    waitFor([] { return false; }, 500);

    // Press on the handle, then move the pointer right in steps of 9 pixels.
    auto const handle = editor->getLocalPoint(slider->getParentComponent(), slider->handleCentre());
    auto const startValue = slider->getParameter()->getValue();
    mouse(handle, true);
    waitFor([] { return false; }, 200);
    int const steps = 8;
    for (int step = 1; step <= steps; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        auto const eventTime = steadyNanoseconds();
        auto const before = framesSoFar();
        {
            std::lock_guard const lock(mutex);
            saved.clear();
        }
        mouse(handle + juce::Point<float>(9.0f * static_cast<float>(step), 0.0f), true);
        // The editor's own timer ticks; frames come until the handle has landed.
        auto lastCount = before;
        auto lastChange = juce::Time::getMillisecondCounter();
        ASSERT_TRUE(waitFor([&] {
            auto const count = framesSoFar();
            if (count != lastCount)
            {
                lastCount = count;
                lastChange = juce::Time::getMillisecondCounter();
            }
            return count > before && juce::Time::getMillisecondCounter() - lastChange > 400;
        })) << "the drag drew no frames";

        std::lock_guard const lock(mutex);
        auto const& landed = frames.back().columns;
        int counted = 0;
        int followedAt = 0;
        for (std::size_t i = before; i < frames.size() && followedAt == 0; ++i)
        {
            if (frames[i].start <= eventTime)
                continue; // begun before the pointer moved
            ++counted;
            if (std::abs(shiftAgainst(frames[i].columns, landed)) <= 1.0f)
                followedAt = counted;
        }
        EXPECT_GE(followedAt, 1) << "no frame showed the handle where it lands";
        EXPECT_LE(followedAt, 2) << "the handle took " << followedAt << " frames to follow the pointer";
        if (step == 4)
            for (std::size_t i = 0; i < saved.size(); ++i)
                gl_test::savePng("editor-drag-step4-frame" + std::to_string(i + 1), saved[i]);
    }
    mouse(handle + juce::Point<float>(9.0f * steps, 0.0f), false);

    // The value followed the pointer: the handle landed 72 pixels right of where it was pressed.
    auto const landedHandle = editor->getLocalPoint(slider->getParentComponent(), slider->handleCentre());
    EXPECT_GT(slider->getParameter()->getValue(), startValue);
    EXPECT_NEAR(landedHandle.x - handle.x, 9.0f * steps, 1.5f);
}

} // namespace editor_drag_follow_test
