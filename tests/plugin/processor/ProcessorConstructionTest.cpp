/*
 * Checks what a processor is and answers without a running DSP host: its bus layouts, parameters
 * and starting values, replies to host queries, pass-through audio, editor creation and kept data.
 * Tests on the ProcessorTest fixture find a processor already made by SetUp, and one replaces it
 * after writing a presets file, since starting values are settled at construction. The others
 * build their own with testEngineFactory, a startup failure text and, for editors, a factory.
 * Expected numbers are mostly written out here, so a changed table or definition shows up as a
 * failure.
 */
#include "plugin/processor/ChannelLayouts.h"
#include "plugin/state/PresetFileFormat.h"
#include "tests/plugin/processor/ProcessorFixture.h"
#include "definitions/WMKParameterDefinition.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace processor_construction_test {

using CS = juce::AudioChannelSet;

TEST(ChannelLayouts, TableLookupsBothWays)
{
    // A default-constructed set is disabled and has no place in the table, hence -1.
    EXPECT_EQ(channelSetToLayoutIndex(CS()), -1);
    EXPECT_EQ(channelSetToLayoutIndex(CS::stereo()), 1);
    EXPECT_EQ(channelSetToLayoutIndex(CS::mono()), 0);
    EXPECT_EQ(channelSetToLayoutIndex(CS::create5point1()), 6);
    EXPECT_EQ(channelSetToLayoutIndex(CS::create7point1()), 16);
    // Valid indices run from 0 to 24, so 25 and -1 are the nearest misses on either side and must
    // give the disabled set.
    EXPECT_TRUE(layoutIndexToChannelSet(25).isDisabled());
    EXPECT_TRUE(layoutIndexToChannelSet(-1).isDisabled());
    // The round trip also proves that no two indices share a channel set: a repeated set would
    // come back with the same index twice, and one of the two comparisons would fail.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(channelSetToLayoutIndex(layoutIndexToChannelSet(i)), i) << i;
    // Index 1 is stereo, as looked up above, so the default is stereo on both sides.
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
    // The discrete pair has as many channels as stereo but is a different set, so matching the
    // channel count alone is not enough to be accepted.
    Case const cases[] = {
        {CS::stereo(), CS::stereo(), true},     {CS::mono(), CS::mono(), true},
        {CS::mono(), CS::stereo(), true},       {CS::stereo(), CS::mono(), false},
        {CS::create5point1(), CS::stereo(), false}, {CS::stereo(), CS::create5point1(), false},
        {CS(), CS::stereo(), false},            {CS::discreteChannels(2), CS::stereo(), false},
    };
    for (auto const& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // A disabled input is expressed as no input bus at all, not as a bus holding a disabled
        // set.
        if (!c.in.isDisabled())
            layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(processor->checkBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    // Asking about layouts must not apply them: the processor still has its stereo buses after all
    // the queries.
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
        // The host's list holds base class pointers; the assertion after the cast ends the test
        // before a null one is used.
        auto* p = dynamic_cast<juce::WMKAudioParameter*>(hostParameters[static_cast<int>(i)]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), juce::String(i));
        EXPECT_EQ(p->getName(100), juce::String(d.name));
        EXPECT_EQ(p->index, i);
        int const steps = static_cast<int>(d.steps);
        // A definition with 0 or 1 steps reports 1, and one with 2 or more reports its own count,
        // so 0 gives 1 and 3 gives 3.
        EXPECT_EQ(p->getNumSteps(), steps < 2 ? 1 : steps) << d.name;
        EXPECT_EQ(p->isAutomatable(), d.automationKind != AutomationKind::notAutomatable) << d.name;
        EXPECT_FLOAT_EQ(p->plainValue.load(), d.defaultValue) << d.name;
    }
    // The loop compares the parameters with the definitions themselves, so these fixed values
    // catch a definition that was changed by mistake. They also show that plainValue is not
    // normalised to 0..1.
    EXPECT_FLOAT_EQ(parameter(24).plainValue.load(), 125.0f);
    EXPECT_FLOAT_EQ(parameter(32).plainValue.load(), -6.0f);
    int automatable = 0;
    for (auto* p : hostParameters)
        automatable += p->isAutomatable() ? 1 : 0;
    // Three of the 48 parameters are therefore closed to automation.
    EXPECT_EQ(automatable, 45);
}

struct FavouriteCase
{
    // Doubles as the test name suffix, so it must be unique and free of spaces and punctuation.
    char const* what;
    /** Which factory preset the presets file names as favourite; empty: the one it ships with. */
    std::string (*favourite)(nlohmann::json const& product);
    /** Whether the favourite's values differ from the definitions' defaults anywhere. */
    bool differsFromDefaults;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(FavouriteCase const& c, std::ostream* os) { *os << c.what; }

class ProcessorFavourite : public ProcessorTest, public ::testing::WithParamInterface<FavouriteCase>
{
protected:
    // The temporary home lasts for the whole run, so a file left here would change the starting
    // values in later tests.
    void TearDown() override { PresetFileFormat::userPresetFile().deleteFile(); }
};

// The parameters start at the favourite preset's values. The factory file's
// favourite holds the definitions' defaults, so a second case names another
// factory preset as favourite; the processor finds its presets file in the
// user's folder here, since no bundle lies beside the test.
TEST_P(ProcessorFavourite, ParametersStartAtTheFavouritePresetsValues)
{
    auto document = PresetFileFormat::parse(
        PresetFileFormat::readText(juce::File(VARN_RESOURCES_DIR).getChildFile("WMPresets.json")));
    // A reference, so that the favourite set below lands in the document that is written out.
    auto& product = document.at("VN3X");
    if (auto const uuid = GetParam().favourite(product); !uuid.empty())
        product["favorite"] = uuid;
    auto const favourite = product.at("favorite").get<std::string>();
    // Points into the document, which must stay unmodified while the values are read.
    nlohmann::json const* values = nullptr;
    for (auto const& section : product.at("sections"))
        for (auto const& preset : section.at("presets"))
            if (preset.at("uuid") == favourite)
                values = &preset.at("values");
    ASSERT_NE(values, nullptr);
    auto const file = PresetFileFormat::userPresetFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(document.dump()));

    // SetUp made its processor before the file existed, so only a new one can start from it.
    processor = makeProcessor();
    // With 48 distinct keys, the loop below reaches every parameter.
    ASSERT_EQ(values->size(), 48u);
    bool differs = false;
    for (auto const& [key, value] : values->items())
    {
        // The keys are parameter indices written as decimal text.
        auto const i = static_cast<uint32_t>(std::stoul(key));
        float const expected = value.get<float>();
        differs = differs || expected != parameterDefinitions[i].defaultValue;
        // The tolerance is relative above 1 and absolute below: 125 allows 0.0125, while 0.5
        // allows 0.0001.
        EXPECT_NEAR(parameter(i).plainValue.load(), expected, 1e-4f * std::max(1.0f, std::fabs(expected)))
            << parameterDefinitions[i].name;
    }
    // Keeps the second case meaningful: were its preset equal to the defaults, a processor that
    // ignored the file would pass too.
    EXPECT_EQ(differs, GetParam().differsFromDefaults);
}

INSTANTIATE_TEST_SUITE_P(
    FactoryPresets, ProcessorFavourite,
    ::testing::Values(FavouriteCase{"AsShipped", [](nlohmann::json const&) { return std::string(); }, false},
                      // The first preset after the default: several of its values differ from the defaults.
                      FavouriteCase{"AnotherFactoryPreset",
                                    [](nlohmann::json const& product) {
                                        return product.at("sections").at(0).at("presets").at(1).at("uuid")
                                            .get<std::string>();
                                    },
                                    true}),
    [](auto const& info) { return std::string(info.param.what); });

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
    // processBlock works in place, so the input is copied first; the comparison is exact, without
    // tolerance.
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
    // The kernel pointer is global, so it is put back before any assertion that could leave the
    // test early.
    QVLSIMD* const kernel = vQVL_currentSIMD;
    vQVL_currentSIMD = nullptr;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    processor.processBlock(buffer, midi);
    processor.reset();
    vQVL_currentSIMD = kernel;

    EXPECT_EQ(processor.getDspHost(), nullptr);
    // No engine may even be built, which a null host alone would not show.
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
    // The return type is spelled out because a body that only throws would deduce void, which
    // Factory does not accept.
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
        // The caller owns the editor. Declared after the processor, it is destroyed first, as JUCE
        // requires.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        // The throwing factory records its processor too, which proves that it was called and its
        // exception stopped inside createEditor.
        EXPECT_EQ(madeFor, c.hasEditor ? &processor : nullptr) << c.name;
        EXPECT_EQ(editor != nullptr, c.makesEditor) << c.name;
        EXPECT_EQ(editor.get(), made) << c.name;
        if (editor != nullptr)
        {
            EXPECT_EQ(editor->getAudioProcessor(), &processor) << c.name;
        }
    }
}

// The first editor parses the drawing description; later editors of the
// processor must find it kept, and a failed load must not stick.
TEST_F(ProcessorTest, KeepsTheFirstLoadedDrawingDescriptionForItsLifetime)
{
    juce::WMKAudioProcessor processor(testEngineFactory(std::make_shared<TestEngineOptions>()), "");
    EXPECT_EQ(processor.getDrawingDescription(), nullptr);
    int loads = 0;
    EXPECT_THROW(processor.keepDrawingDescription([&]() -> std::shared_ptr<void const> {
        ++loads;
        throw std::runtime_error("unreadable");
    }),
                 std::runtime_error);
    EXPECT_EQ(processor.getDrawingDescription(), nullptr);

    auto const first = std::make_shared<int const>(1);
    processor.keepDrawingDescription([&]() -> std::shared_ptr<void const> {
        ++loads;
        return first;
    });
    processor.keepDrawingDescription([&]() -> std::shared_ptr<void const> {
        ++loads;
        return std::make_shared<int const>(2);
    });
    // The failed load and the first good one count; the third loader must not run, or this would
    // be 3.
    EXPECT_EQ(loads, 2);
    // Compares addresses, so an equal copy would not pass.
    EXPECT_EQ(processor.getDrawingDescription().get(), first.get());
}

TEST_F(ProcessorTest, HostLanguageIsEnglishUntilSet)
{
    juce::WMKAudioProcessor processor(testEngineFactory(std::make_shared<TestEngineOptions>()), "");
    EXPECT_EQ(processor.getHostLanguage(), "en");
    // A tag with a region must come back whole, not cut to its language.
    processor.setHostLanguage("zh-TW");
    EXPECT_EQ(processor.getHostLanguage(), "zh-TW");
}

} // namespace processor_construction_test
