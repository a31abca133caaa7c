/*
 * Runs the processor's state through a save and a restore and checks what survives, for complete,
 * older, partial and unreadable input. The tests either take a block the processor saved or build
 * a small XML tree by hand, hand the bytes to setStateInformation, and then look at parameters,
 * plugin state and MIDI bindings. The bindings get extra attention because they travel on: from
 * text to a map, through the midiMapChanged signal, and into the map the audio thread reads. That
 * last step depends on which thread restored, so the final test does it from a second thread.
 */
#include "plugin/MidiMapJson.h"
#include "tests/plugin/processor/ProcessorFixture.h"

#include <nlohmann/json.hpp>

#include <thread>

namespace processor_state_test {

namespace
{
juce::MemoryBlock saveState(juce::WMKAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// Turns the tree into JUCE's binary chunk first, so a hand-built state enters through the same
// call a host uses.
void loadState(juce::WMKAudioProcessor& p, juce::XmlElement const& root)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(root, block);
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Gives null when the bytes do not carry JUCE's XML chunk, hence the null check before the first
// use of the result.
std::unique_ptr<juce::XmlElement> decode(juce::MemoryBlock const& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}
} // namespace

TEST_F(ProcessorTest, SavedStateHoldsValuesLocksAndMidiMapAndMovesToASecondInstance)
{
    parameter(1).setValue(0.8f);
    parameter(24).setValue(0.3f);
    processor->getPluginState().setLastPresetRecorded("abc");
    MidiMap map{{{MidiMessageType::controlChange, 7}, 1}};
    processor->getPluginState().setMidiMap(map);

    auto const block = saveState(*processor);
    auto const root = decode(block);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->hasTagName("MYPLUGINSETTINGS"));
    // The count comes first because the loop then asks for names by index. Together they fix the
    // order as well: _0 to _47, with no other attribute on the root.
    ASSERT_EQ(root->getNumAttributes(), 48);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(root->getAttributeName(i), "_" + juce::String(i));
    ASSERT_EQ(root->getNumChildElements(), 1);
    auto const* state = root->getChildByName("PluginState");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getStringAttribute("InstantiationVersion"), "3.15.0");
    // The inner pair is message type and number, the last value the parameter index: controller 7
    // bound to parameter 1 becomes [[1,7],1].
    EXPECT_EQ(state->getStringAttribute("MidiMap"), "[[[1,7],1]]");
    // The indices are text keys and sort as text, so "10" and "11" come right after "1", and "9"
    // ends the object although the highest index is 47.
    auto const locks = state->getStringAttribute("ParameterLockStates");
    EXPECT_TRUE(locks.startsWith("{\"0\":false,\"1\":false,\"10\":false,\"11\":false")) << locks;
    EXPECT_TRUE(locks.endsWith("\"8\":false,\"9\":false}")) << locks;

    // Values are compared exactly, not within a tolerance, so a float must come back from its
    // stored text without any rounding difference.
    auto second = makeProcessor();
    second->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    for (uint32_t i = 0; i < 48; ++i)
        EXPECT_EQ(second->getHostParameters()[i]->getValue(), parameter(i).getValue()) << i;
    EXPECT_EQ(second->getPluginState().getLastPresetRecorded(), "abc");
    EXPECT_EQ(second->getPluginState().getMidiMap(), map);
}

TEST_F(ProcessorTest, InstantiationVersionOfOlderStates)
{
    struct Case
    {
        char const* stored; // nullptr: attribute absent
        char const* restored;
    };
    // An absent and an empty version both become 3.6.4, not the 3.15.0 that a fresh instance
    // saves; a version that is present stays as stored.
    for (auto const& c : {Case{nullptr, "3.6.4"}, Case{"", "3.6.4"}, Case{"3.9.0", "3.9.0"}})
    {
        juce::XmlElement root("MYPLUGINSETTINGS");
        auto* state = root.createNewChildElement("PluginState");
        if (c.stored != nullptr)
            state->setAttribute("InstantiationVersion", c.stored);
        loadState(*processor, root);
        EXPECT_EQ(processor->getPluginState().copyStateElement().getStringAttribute("InstantiationVersion"),
                  c.restored);
    }
}

TEST_F(ProcessorTest, RestoreReplacesTheWholeStateAndKeepsMissingParameters)
{
    // Planted only in the live state. If a restore merged attributes instead of replacing the
    // element, this one would still be there afterwards.
    processor->getPluginState().getStateElement().setAttribute("AdvancedPaneOpen", "1");
    float const kept = parameter(5).getValue();
    juce::XmlElement root("MYPLUGINSETTINGS");
    root.createNewChildElement("PluginState");
    for (int i = 0; i < 48; ++i)
        if (i != 5)
            root.setAttribute("_" + juce::String(i), 0.0);
    // Overwrites the 0.0 the loop stored under the same name. Text that does not parse is expected
    // to leave parameter 1 at plain -100.
    root.setAttribute("_1", "not a number");
    root.setAttribute("_2", 1.0);
    loadState(*processor, root);
    EXPECT_FALSE(processor->getPluginState().copyStateElement().hasAttribute("AdvancedPaneOpen"));
    EXPECT_EQ(parameter(5).getValue(), kept);
    EXPECT_FLOAT_EQ(parameter(1).plainValue.load(), -100.0f);
    EXPECT_FLOAT_EQ(parameter(2).getValue(), 1.0f);
}

TEST_F(ProcessorTest, GarbageStateBytesChangeNothing)
{
    parameter(1).setValue(0.75f);
    auto const before = saveState(*processor);
    // The last string begins with the four bytes that open a JUCE XML chunk but stops before a
    // complete header, so matching the opening alone is not enough.
    for (juce::String const garbage : {"", "garbage bytes", "VC2!\x01\x02"})
        processor->setStateInformation(garbage.toRawUTF8(), static_cast<int>(garbage.getNumBytesAsUTF8()));
    // A well-formed chunk under the wrong root tag. Were the tag ignored, _1 would pull parameter
    // 1 from 0.75 down to 0.
    juce::XmlElement other("OTHER");
    other.setAttribute("_1", 0.0);
    loadState(*processor, other);
    EXPECT_EQ(saveState(*processor), before);
}

// Bindings from a saved state must never reach a parameter lookup unless
// they name a known message type and one of the 48 parameters; numbers that
// do not fit into an int end the reading like any other bad element.
TEST(MidiMapText, ReadsTolerantlyAndDropsBindingsOutsideTheTable)
{
    struct Case
    {
        char const* text;
        MidiMap expected;
    };
    auto const cc = [](int n, int index) { return MidiMap::value_type{{MidiMessageType::controlChange, n}, index}; };
    // Two outcomes need telling apart. An unknown type (3) or an index outside 0 to 47 drops that
    // binding and reading goes on, so controller 10 still arrives. A malformed element such as 5
    // or 1e30 stops the reading but keeps what came before it. For a repeated key the later index
    // wins, and an object's values are read like array elements.
    Case const cases[] = {
        {"[[[0,-1],3],[[1,7],11],[[2,60],16]]",
         {{{MidiMessageType::pitchBend, -1}, 3}, cc(7, 11), {{MidiMessageType::note, 60}, 16}}},
        {"[[[1,7],3],[[1,7],4]]", {cc(7, 4)}},
        {"[[[1,7],3],5,[[2,60],9]]", {cc(7, 3)}},
        {"not json", {}},
        {"", {}},
        {"[[[3,7],3],[[1,8],48],[[1,9],-1],[[1,10],2]]", {cc(10, 2)}},
        {"[[[1,7],3],[[1,1e30],4],[[1,9],5]]", {cc(7, 3)}},
        {"[[[1,7],1e30],[[1,9],5]]", {}},
        {"{\"a\":[[1,7],3]}", {cc(7, 3)}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(midiMapFromJson(c.text), c.expected) << c.text;
    EXPECT_EQ(midiMapToJson({}), "[]");
    // Works as a round trip because the first row lists its bindings by ascending type, the order
    // the writer is expected to produce.
    EXPECT_EQ(midiMapToJson(cases[0].expected), cases[0].text);
}

TEST_F(ProcessorTest, RestoredBindingsReachTheAudioThreadWithoutBadEntries)
{
    juce::XmlElement root("MYPLUGINSETTINGS");
    root.createNewChildElement("PluginState")
        ->setAttribute("MidiMap", "[[[3,1],1],[[1,2],48],[[1,3],-1],[[1,4],43],[[1,5],1],[[1,6],1e30]]");
    int announcements = 0;
    struct Counter : WMKSignals::Trackable
    {
        int* count;
        void bump() { ++*count; }
    } counter;
    counter.count = &announcements;
    processor->midiMapChanged.connect(&counter, &Counter::bump);
    loadState(*processor, root);
    // One restore announces once, however many bindings it brings. No message loop has to run
    // here, since the test thread is the message thread.
    EXPECT_EQ(announcements, 1);

    prepare();
    // Of six entries two remain: type 3, index 48 and index -1 are dropped, and 1e30 ends the
    // reading.
    MidiMap const expected{{{MidiMessageType::controlChange, 4}, 43}, {{MidiMessageType::controlChange, 5}, 1}};
    EXPECT_EQ(processor->audioMidiMap, expected);
    // The unreadable text is kept and saved again unchanged.
    auto const saved = decode(saveState(*processor));
    EXPECT_EQ(saved->getChildByName("PluginState")->getStringAttribute("MidiMap"),
              "[[[3,1],1],[[1,2],48],[[1,3],-1],[[1,4],43],[[1,5],1],[[1,6],1e30]]");
}

// A host may restore on its own thread: the bindings then reach the audio
// thread and the editor's signal from the message thread, never from the
// restoring thread (whose posts would make the ring to the audio thread
// multi-producer).
TEST_F(ProcessorTest, ARestoreOffTheMessageThreadAnnouncesOnTheMessageThread)
{
    // Preparing comes before the restore, so the bindings have to reach a processor that is
    // already set up.
    prepare();
    juce::XmlElement root("MYPLUGINSETTINGS");
    root.createNewChildElement("PluginState")->setAttribute("MidiMap", "[[[1,7],1]]");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(root, block);

    struct Recorder : WMKSignals::Trackable
    {
        // A default-constructed id stands for no thread, which lets the test tell "not announced
        // yet" from an announcement on either thread.
        std::thread::id where;
        void announced() { where = std::this_thread::get_id(); }
    } recorder;
    processor->midiMapChanged.connect(&recorder, &Recorder::announced);

    std::thread host([&] { processor->setStateInformation(block.getData(), static_cast<int>(block.getSize())); });
    // Joining first makes it safe to read the recorder and ensures the restore has finished, so an
    // id still unset means the host thread announced nothing.
    host.join();
    EXPECT_EQ(recorder.where, std::thread::id());
    runMessageLoop();
    EXPECT_EQ(recorder.where, std::this_thread::get_id());

    // A block has to run before the check, giving the audio side its turn to take over the posted
    // bindings.
    auto buffer = sineBlock(kBlock);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    EXPECT_EQ(processor->audioMidiMap, (MidiMap{{{MidiMessageType::controlChange, 7}, 1}}));
}

} // namespace processor_state_test
