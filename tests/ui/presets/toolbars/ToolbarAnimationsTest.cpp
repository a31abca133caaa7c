// The rows' animation step (every button visited, the strip reporting
// nothing) and the MIDI-learn button's pulse, frame by frame as the UI tick
// and the render thread's painting take turns.

#include "tests/ui/presets/toolbars/ToolbarsTestSupport.h"
#include "ui/presets/WMKMainToolbar.h"
#include "ui/presets/WMKTaskButtons.h"
#include "ui/presets/WMKToolbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace toolbar_animations_test {

namespace
{

using namespace toolbars_test_support;

class ToolbarAnimationsTest : public ToolbarsTest
{
};

using Buttons = std::map<int, std::shared_ptr<juce::WMKTextButton>>;

/** Lets every button's records run out, as a first tick and frame do, so that an idle step reports nothing. */
void settle(Buttons const& buttons)
{
    for (auto const& [id, button] : buttons)
    {
        button->updateAnimations(false);
        button->setBounds(0, 0, 20, 20);
        paintOnce(*button);
        button->updateAnimations(false);
    }
}

} // namespace

TEST_F(ToolbarAnimationsTest, EveryButtonIsSteppedEvenAfterOneReportedAChange)
{
    juce::WMKMainToolbar main(0);
    juce::WMKBannerToolbar banner;
    juce::WMKTaskButtons strip;
    for (auto const* buttons : { &main.mButtons, &banner.mButtons, &strip.mButtons })
        settle(*buttons);
    EXPECT_FALSE(main.updateAnimations(false));
    EXPECT_FALSE(banner.updateAnimations(false));

    struct Row
    {
        juce::WMKComponent* row;
        Buttons* buttons;
        bool reports;
    };
    for (auto const& [row, buttons, reports] :
         { Row{ &main, &main.mButtons, true }, Row{ &banner, &banner.mButtons, true }, Row{ &strip, &strip.mButtons, false } })
    {
        for (auto const& [id, button] : *buttons)
            button->mRepaintPending = true;
        EXPECT_EQ(row->updateAnimations(false), reports);
        // Each button took its pending repaint, the later ones too.
        for (auto const& [id, button] : *buttons)
            EXPECT_FALSE(button->mRepaintPending) << id;
        for (auto const& [id, button] : *buttons)
            button->scaffold->dirty.store(false);
        // force reaches every button as well.
        row->updateAnimations(true);
        for (auto const& [id, button] : *buttons)
            EXPECT_TRUE(button->scaffold->dirty.load()) << id;
    }
}

TEST_F(ToolbarAnimationsTest, TheMidiLearnButtonPulsesOncePerSecondUntilStopped)
{
    juce::WMKBannerToolbar banner;
    auto& button = *banner.mButtons.at(19);
    button.setBounds(0, 0, 19, 22);
    settle(banner.mButtons);
    auto& pulse = button.mPainter->animations.at(1);
    // One UI tick, then one painted frame.
    auto const frame = [&] {
        banner.updateAnimations(false);
        float const alpha = button.mPainter->mData.staged().blinkAlpha;
        paintOnce(button);
        return alpha;
    };

    pulse.start();
    // The frames at which a pass begins: where the record's progress starts over.
    std::vector<int> passStarts{ 0 };
    std::vector<float> alphas;
    float lastProgress = 0.0f;
    for (int n = 0; n < 6 * 60 + 1; ++n)
    {
        float const progress = pulse.progress.load();
        if (n > 0 && progress < lastProgress)
            passStarts.push_back(n);
        lastProgress = progress;
        alphas.push_back(frame());
    }
    ASSERT_GE(passStarts.size(), 6u);
    for (std::size_t i = 0; i + 1 < passStarts.size(); ++i)
    {
        int const begin = passStarts[i], end = passStarts[i + 1];
        SCOPED_TRACE("pass from frame " + std::to_string(begin));
        // 60 steps of 1/60 add up to a hair under 1 in float; that still ends the pass.
        EXPECT_EQ(end - begin, 60);
        EXPECT_NEAR(alphas[static_cast<std::size_t>(begin)], 1.0f, 0.002f);
        EXPECT_NEAR(alphas[static_cast<std::size_t>(end - 1)], 1.0f, 0.002f);
        auto const lowest = std::min_element(alphas.begin() + begin, alphas.begin() + end);
        EXPECT_NEAR(*lowest, 0.35f, 0.002f);
        EXPECT_NEAR(static_cast<int>(lowest - alphas.begin()) - begin, 30, 1);
    }
    EXPECT_TRUE(pulse.running.load());

    // Stopped half-way through a cycle, it ends at full opacity.
    for (int n = 0; n < 30; ++n)
        frame();
    ASSERT_NEAR(button.mPainter->mData.staged().blinkAlpha, 0.35f, 0.01f);
    pulse.finish();
    paintOnce(button);
    banner.updateAnimations(false);
    EXPECT_FALSE(pulse.running.load());
    EXPECT_EQ(button.mPainter->mData.staged().blinkAlpha, 1.0f);
    for (int n = 0; n < 90; ++n)
        EXPECT_EQ(frame(), 1.0f);
}

} // namespace toolbar_animations_test
