// The process's one look-and-feel: shared while anyone holds it, found by
// callers on other threads while the message thread holds it, installed as
// JUCE's default only while it lives, and fresh after the last release.

#include "tests/ui/toolkit/core/LookAndFeelTestSupport.h"
#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace look_and_feel_wrapper_test {

namespace
{

juce::WMKLookAndFeel* installedDefault()
{
    return dynamic_cast<juce::WMKLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel());
}

class LookAndFeelWrapperTest : public MessageThreadSuite
{
};

} // namespace

TEST_F(LookAndFeelWrapperTest, oneInstanceWhileHeldAndJuceDefaultOnlyWhileItLives)
{
    ASSERT_EQ(installedDefault(), nullptr) << "nothing of ours is installed before the first getShared";

    auto first = juce::WMKLookAndFeelWrapper::getShared();
    auto second = juce::WMKLookAndFeelWrapper::getShared();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(installedDefault(), &first->lookAndFeel);

    first->lookAndFeel.setTheme(1);
    first->lookAndFeel.mScalePercent = 150;
    std::weak_ptr<juce::WMKLookAndFeelWrapper> const watch = first;
    first.reset();
    EXPECT_EQ(installedDefault(), &second->lookAndFeel) << "a remaining holder keeps it installed";
    second.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(installedDefault(), nullptr);

    auto fresh = juce::WMKLookAndFeelWrapper::getShared();
    EXPECT_EQ(fresh->lookAndFeel.mTheme.load(), 2);
    EXPECT_EQ(fresh->lookAndFeel.mScalePercent.load(), 100);
    EXPECT_EQ(fresh->lookAndFeel.mPalette.find(juce::TooltipWindow::backgroundColourId), 0xfff2f2f2u);
    EXPECT_EQ(installedDefault(), &fresh->lookAndFeel);
    fresh.reset();
    EXPECT_EQ(installedDefault(), nullptr);
}

TEST_F(LookAndFeelWrapperTest, threadsCallingAtOnceFindTheInstanceTheMessageThreadHolds)
{
    auto const held = juce::WMKLookAndFeelWrapper::getShared();

    constexpr int kThreads = 8;
    std::array<std::shared_ptr<juce::WMKLookAndFeelWrapper>, kThreads> found;
    std::atomic<int> waiting{ kThreads };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Every thread waits for all the others, so the calls meet.
            waiting.fetch_sub(1, std::memory_order_acq_rel);
            while (waiting.load(std::memory_order_acquire) > 0)
                std::this_thread::yield();
            for (int i = 0; i < 200; ++i)
                found[static_cast<std::size_t>(t)] = juce::WMKLookAndFeelWrapper::getShared();
        });
    for (auto& thread : threads)
        thread.join();

    for (auto const& each : found)
        EXPECT_EQ(each.get(), held.get());
    // The threads' references come back here, so the message thread releases the last one.
    EXPECT_EQ(held.use_count(), kThreads + 1);
}

} // namespace look_and_feel_wrapper_test
