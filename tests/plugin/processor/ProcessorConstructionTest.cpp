#include "plugin/processor/ChannelLayouts.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "product/definitions/WMKParameterDefinition.h"

#include <memory>
#include <stdexcept>

using CS = juce::AudioChannelSet;

TEST(ChannelLayouts, TableLookupsBothWays)
{
    EXPECT_EQ(channelSetToLayoutIndex(CS()), -1);
    EXPECT_EQ(channelSetToLayoutIndex(CS::stereo()), 1);
    EXPECT_EQ(channelSetToLayoutIndex(CS::mono()), 0);
    EXPECT_EQ(channelSetToLayoutIndex(CS::create5point1()), 6);
    EXPECT_EQ(channelSetToLayoutIndex(CS::create7point1()), 16);
    EXPECT_TRUE(layoutIndexToChannelSet(25).isDisabled());
    EXPECT_TRUE(layoutIndexToChannelSet(-1).isDisabled());
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(channelSetToLayoutIndex(layoutIndexToChannelSet(i)), i) << i;
    EXPECT_EQ(defaultBusLayout(), std::make_pair(1, 1));
}

TEST_F(ProcessorTest, AcceptsExactlyMonoMonoMonoStereoAndStereoStereo)
{
    struct Case
    {
        CS in;
        CS out;
        bool accepted;
    };
    Case const cases[] = {
        {CS::stereo(), CS::stereo(), true},     {CS::mono(), CS::mono(), true},
        {CS::mono(), CS::stereo(), true},       {CS::stereo(), CS::mono(), false},
        {CS::create5point1(), CS::stereo(), false}, {CS::stereo(), CS::create5point1(), false},
        {CS(), CS::stereo(), false},            {CS::discreteChannels(2), CS::stereo(), false},
    };
    for (auto const& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        if (!c.in.isDisabled())
            layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(processor->checkBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    EXPECT_EQ(processor->getMainBusNumInputChannels(), 2);
    EXPECT_EQ(processor->getMainBusNumOutputChannels(), 2);
}

TEST_F(ProcessorTest, FortyEightParametersFollowTheirDefinitionsAndStartAtTheirDefaults)
{
    auto const& hostParameters = processor->getParameters();
    ASSERT_EQ(hostParameters.size(), 48);
    for (uint32_t i = 0; i < 48; ++i)
    {
        auto const& d = parameterDefinitions[i];
        auto* p = dynamic_cast<juce::WMKAudioParameter*>(hostParameters[static_cast<int>(i)]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), juce::String(i));
        EXPECT_EQ(p->getName(100), juce::String(d.name));
        EXPECT_EQ(p->index, i);
        int const steps = static_cast<int>(d.steps);
        EXPECT_EQ(p->getNumSteps(), steps < 2 ? 1 : steps) << d.name;
        EXPECT_EQ(p->isAutomatable(), d.automationKind != AutomationKind::notAutomatable) << d.name;
        EXPECT_FLOAT_EQ(p->plainValue.load(), d.defaultValue) << d.name;
    }
    EXPECT_FLOAT_EQ(parameter(24).plainValue.load(), 125.0f);
    EXPECT_FLOAT_EQ(parameter(32).plainValue.load(), -6.0f);
    int automatable = 0;
    for (auto* p : hostParameters)
        automatable += p->isAutomatable() ? 1 : 0;
    EXPECT_EQ(automatable, 45);
}

TEST_F(ProcessorTest, PlainAnswersToTheHost)
{
    EXPECT_EQ(processor->getName(), "Varn");
    auto const names = processor->getAlternateDisplayNames();
    ASSERT_EQ(names.size(), 8);
    EXPECT_EQ(names[0], "Qvl Varn 3");
    EXPECT_EQ(names[7], "V");
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getProgramName(0), "");
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
}

TEST_F(ProcessorTest, BeforePreparationAudioPassesThrough)
{
    auto buffer = sineBlock(kBlock);
    auto const expected = buffer;
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            ASSERT_EQ(buffer.getSample(c, i), expected.getSample(c, i));
    EXPECT_EQ(processor->getDspHost(), nullptr);
}

// With no usable vector kernel the processor must not touch the vector
// library at all: with the kernel pointer cleared, any vector call would crash.
TEST(ProcessorStartupFailure, PassesAudioThroughWithoutDspHostOrVectorCall)
{
    auto options = std::make_shared<TestEngineOptions>();
    juce::WMKAudioProcessor processor(testEngineFactory(options), "vQVL: CPU does not support SSE3");
    EXPECT_EQ(processor.getStartupFailure(), "vQVL: CPU does not support SSE3");

    auto buffer = sineBlock(256);
    auto const expected = buffer;
    juce::MidiBuffer midi;
    midi.addEvent(controlChange(7, 100), 10);
    QVLSIMD* const kernel = vQVL_currentSIMD;
    vQVL_currentSIMD = nullptr;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    processor.processBlock(buffer, midi);
    processor.reset();
    vQVL_currentSIMD = kernel;

    EXPECT_EQ(processor.getDspHost(), nullptr);
    EXPECT_EQ(options->built.load(), 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(buffer.getSample(c, i), expected.getSample(c, i));
}

namespace
{
/** An editor without content, standing in for the product's. */
class BlankEditor : public juce::AudioProcessorEditor
{
public:
    explicit BlankEditor(juce::AudioProcessor& processor) : AudioProcessorEditor(processor) {}
};
} // namespace

// The processor has an editor exactly when it was handed a factory; the editor
// is the factory's, made for this processor, and a factory that throws leaves
// the host without an editor instead of reaching it.
TEST(ProcessorEditorFactory, TheEditorComesFromTheFactoryHandedIn)
{
    using Factory = juce::WMKAudioProcessor::EditorFactory;
    juce::AudioProcessor* madeFor = nullptr;
    juce::AudioProcessorEditor* made = nullptr;
    Factory const blank = [&](juce::WMKAudioProcessor& p) {
        madeFor = &p;
        made = new BlankEditor(p);
        return made;
    };
    Factory const throwing = [&](juce::WMKAudioProcessor& p) -> juce::AudioProcessorEditor* {
        madeFor = &p;
        throw std::runtime_error("no window");
    };
    struct Case
    {
        char const* name;
        Factory factory;
        bool hasEditor;
        bool makesEditor;
    };
    Case const cases[] = {
        {"no factory", Factory{}, false, false},
        {"factory", blank, true, true},
        {"throwing factory", throwing, true, false},
    };
    for (auto const& c : cases)
    {
        madeFor = nullptr;
        made = nullptr;
        juce::WMKAudioProcessor processor(testEngineFactory(std::make_shared<TestEngineOptions>()), "", c.factory);
        EXPECT_EQ(processor.hasEditor(), c.hasEditor) << c.name;
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        EXPECT_EQ(madeFor, c.hasEditor ? &processor : nullptr) << c.name;
        EXPECT_EQ(editor != nullptr, c.makesEditor) << c.name;
        EXPECT_EQ(editor.get(), made) << c.name;
        if (editor != nullptr)
        {
            EXPECT_EQ(editor->getAudioProcessor(), &processor) << c.name;
        }
    }
}
