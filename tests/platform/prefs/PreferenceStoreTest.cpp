/*
 * Checks a preference store that keeps each domain in a JSON file of its own. A WMKPreferences
 * handle opens a domain, a PrefType binds one key to that handle, and its reads report through
 * `found` whether a usable value was there. Writes are visible to later reads in the process at
 * once, but reach the file only at synchronize() or when the handle ends. That is why many tests
 * put the handle in an inner block and look at the file after it. The last test repeats the saving
 * from two processes at once.
 */
#include "platform/prefs/WMKPreferences.h"

#include "tests/support/TemporaryConfigFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace preference_store_test {

using nlohmann::json;

char const* const kMaker = "com.example.preference-test";

struct StoredCase
{
    char const* stored; // the value's JSON text; nullptr: no such key
    // Empty means the read must give 0, or "" for the text below, and leave `found` false.
    std::optional<int> asInt;
    std::optional<std::string> asText;
};

class PreferenceStore : public ::testing::Test
{
protected:
    TemporaryConfigFolder config;
};

TEST_F(PreferenceStore, StoredValuesReadByType)
{
    // Nothing is converted between text and number, so "5" in quotes is no int. A number counts as
    // an int when it is whole and fits: 2.0 reads as 2, while 2.5, 2147483648 and 1e10 are not
    // found rather than rounded or cut.
    StoredCase const cases[] = {
        {nullptr, std::nullopt, std::nullopt},
        {"5", 5, std::nullopt},
        {"\"5\"", std::nullopt, "5"},
        {"\"\"", std::nullopt, ""},
        {"2.0", 2, std::nullopt},
        {"-7.0", -7, std::nullopt},
        {"2.5", std::nullopt, std::nullopt},
        {"3000000000", std::nullopt, std::nullopt},
        {"2147483647", 2147483647, std::nullopt},
        {"2147483648", std::nullopt, std::nullopt},
        {"-2147483648", -2147483648, std::nullopt},
        {"-2147483649", std::nullopt, std::nullopt},
        {"1e10", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt},
        {"{\"k\": 1}", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        // The second key keeps the object non-empty when "k" is missing. A stored 5 gives {"k": 5,
        // "other": 1}, and nullptr gives {"other": 1}.
        std::string const text = c.stored ? std::string("{\"k\": ") + c.stored + ", \"other\": 1}" : "{\"other\": 1}";
        config.writeDomainText(kMaker, text);
        {
            // The handle ends before the file is compared below, so a write made by its destructor
            // would show up too.
            WMKPreferences domain(kMaker, "");
            PrefType number(domain, "k");
            int const n = number.readInt();
            EXPECT_EQ(number.found, c.asInt.has_value());
            EXPECT_EQ(n, c.asInt.value_or(0));

            PrefType words(domain, "k");
            std::string const s = words.readString();
            EXPECT_EQ(words.found, c.asText.has_value());
            EXPECT_EQ(s, c.asText.value_or(""));
        }
        // Reading changes nothing in the file.
        EXPECT_EQ(config.domainText(kMaker), text);
    }
}

TEST_F(PreferenceStore, FileThatIsNoObjectReadsAsEmpty)
{
    // The last text holds the key but lacks the closing brace; nothing is salvaged from it.
    for (char const* text : {"", "not json", "[1, 2]", "5", "{\"k\": 5"})
    {
        SCOPED_TRACE(text);
        config.writeDomainText(kMaker, text);
        WMKPreferences domain(kMaker, "");
        PrefType entry(domain, "k");
        EXPECT_EQ(entry.readInt(), 0);
        EXPECT_FALSE(entry.found);
    }
}

TEST_F(PreferenceStore, SuffixNamesTheDomainAndItsFile)
{
    // An empty suffix adds nothing, not even the dot that otherwise joins the two parts.
    WMKPreferences maker(kMaker, "");
    EXPECT_EQ(maker.applicationId, kMaker);
    WMKPreferences product(kMaker, "0047");
    EXPECT_EQ(product.applicationId, std::string(kMaker) + ".0047");

    PrefType entry(product, "k");
    EXPECT_EQ(entry.applicationId, product.applicationId);
    EXPECT_EQ(entry.key, "k");
    EXPECT_FALSE(entry.found);
    // Both handles are alive here, so a value leaking from the suffixed domain into the plain one
    // would be found below.
    entry.writeInt(1);
    {
        PrefType inMaker(maker, "k");
        inMaker.readInt();
        EXPECT_FALSE(inMaker.found);
    }
}

TEST_F(PreferenceStore, WriteIsFoundAtOnceAndSavedWhenTheHandleEnds)
{
    {
        WMKPreferences domain(kMaker, "0047");
        PrefType entry(domain, "count");
        entry.writeInt(12);
        EXPECT_TRUE(entry.found);
        // The PrefType is gone at the end of this statement; the value must outlive it, because
        // the save comes with the end of the handle.
        PrefType(domain, "name").writeString("Ünïcode text");

        // Every later read in the process sees the values, through any handle ...
        WMKPreferences other(kMaker, "0047");
        PrefType again(other, "count");
        EXPECT_EQ(again.readInt(), 12);
        EXPECT_TRUE(again.found);
        // ... while the file has them only once the handle has ended.
        EXPECT_FALSE(config.domainText(std::string(kMaker) + ".0047").has_value());
    }
    json const saved = config.domain(std::string(kMaker) + ".0047");
    // The type needs its own check: nlohmann::json compares numbers by value, so a stored 12.0
    // would also equal 12.
    EXPECT_TRUE(saved["count"].is_number_integer());
    EXPECT_EQ(saved["count"], 12);
    EXPECT_EQ(saved["name"], "Ünïcode text");

    WMKPreferences reopened(kMaker, "0047");
    PrefType count(reopened, "count");
    EXPECT_EQ(count.readInt(), 12);
    PrefType name(reopened, "name");
    EXPECT_EQ(name.readString(), "Ünïcode text");
    EXPECT_TRUE(name.found);
}

TEST_F(PreferenceStore, SaveKeepsOtherKeysAndChangesOnlyItsOwn)
{
    config.writeDomain(kMaker, {{"kept", "yes"}, {"changed", 1}});
    {
        WMKPreferences domain(kMaker, "");
        PrefType(domain, "changed").writeInt(2);
        PrefType(domain, "added").writeString("new");
        // Another program saves a key meanwhile; the save reads the file again.
        config.writeDomain(kMaker, {{"kept", "yes"}, {"changed", 1}, {"meanwhile", 3}});
    }
    // The inner parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(config.domain(kMaker),
              (json{{"kept", "yes"}, {"changed", 2}, {"added", "new"}, {"meanwhile", 3}}));
}

TEST_F(PreferenceStore, HandleWithoutWritesWritesNothing)
{
    {
        WMKPreferences domain(kMaker, "");
        PrefType entry(domain, "k");
        entry.readInt();
        entry.readString();
    }
    // Not even the folder may appear when there were only reads.
    EXPECT_FALSE(std::filesystem::exists(config.folder() + "/Quillfern"));
}

TEST_F(PreferenceStore, LongTextIsReadWhole)
{
    std::string text;
    while (text.size() < 10000)
        text += "préférence-";
    // In UTF-8 the repeated piece takes 13 bytes, so the loop stops at 770 * 13 = 10010. Cutting
    // to 10000 leaves 3 bytes of the last piece, the third being the first half of an "é".
    // Overwriting it with 'x' keeps the text valid UTF-8, which JSON requires.
    text.resize(10000);
    text.back() = 'x';
    {
        WMKPreferences domain(kMaker, "");
        PrefType(domain, "long").writeString(text);
    }
    WMKPreferences domain(kMaker, "");
    PrefType entry(domain, "long");
    EXPECT_EQ(entry.readString(), text);
    EXPECT_TRUE(entry.found);
}

TEST_F(PreferenceStore, WithoutXdgConfigHomeTheFolderIsUnderHome)
{
    unsetenv("XDG_CONFIG_HOME");
    {
        WMKPreferences domain(kMaker, "");
        PrefType(domain, "k").writeInt(4);
    }
    EXPECT_TRUE(std::filesystem::exists(config.folder() + "/.config/Quillfern/" + kMaker + ".json"));
}

TEST_F(PreferenceStore, FailedSaveThrowsNothingAndKeepsTheValueInTheProcess)
{
    // The configuration folder is a file, so nothing can be saved under it.
    std::string const blocked = config.folder() + "/blocked";
    // The temporary stream closes at the end of the statement, so the file is in place before a
    // handle tries to save.
    std::ofstream(blocked) << "a file";
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    {
        WMKPreferences domain(kMaker, "");
        PrefType(domain, "k").writeInt(9);
    }
    // The first handle's end has already tried to save and failed. The value is found through a
    // second handle, so it is not tied to the one that wrote it.
    WMKPreferences domain(kMaker, "");
    PrefType entry(domain, "k");
    EXPECT_EQ(entry.readInt(), 9);
    EXPECT_TRUE(entry.found);
}

TEST_F(PreferenceStore, SynchronizeSavesWhatWasWrittenSoFarAndTheEndOnlyWhatCameLater)
{
    {
        WMKPreferences domain(kMaker, "");
        EXPECT_TRUE(domain.synchronize()) << "nothing waiting";
        EXPECT_FALSE(config.domainText(kMaker).has_value()) << "and nothing written";

        PrefType(domain, "k").writeString("1");
        EXPECT_TRUE(domain.synchronize());
        EXPECT_EQ(config.domain(kMaker), (json{{"k", "1"}}));

        // Saved keys are read from the file again: another program's change shows ...
        config.writeDomain(kMaker, {{"k", "2"}});
        EXPECT_EQ(PrefType(domain, "k").readString(), "2");
        // Written after synchronize(), so this is the one key still waiting when the handle ends.
        PrefType(domain, "later").writeInt(3);
    }
    // ... and the handle's end does not put the synchronized value back.
    EXPECT_EQ(config.domain(kMaker), (json{{"k", "2"}, {"later", 3}}));
}

TEST_F(PreferenceStore, SynchronizeReportsASaveThatFailedThoughTheValueStillReads)
{
    std::string const blocked = config.folder() + "/blocked";
    std::ofstream(blocked) << "a file";
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    WMKPreferences domain(kMaker, "");
    PrefType(domain, "k").writeString("9");
    EXPECT_FALSE(domain.synchronize());
    // A failed save must not count the key as done, or this second call would have nothing to do
    // and return true.
    EXPECT_FALSE(domain.synchronize()) << "the key is still waiting";
    // Read back alone, the store would look as if it worked.
    EXPECT_EQ(PrefType(domain, "k").readString(), "9");
}

// Each child process saves its own keys, one handle per key, as fast as it can.
[[noreturn]] void writeKeysInChild(int startPipe, char prefix, int count)
{
    char go = 0;
    // No byte is ever sent. read() returns 0 only once every copy of the pipe's write end is
    // closed, which makes the closing the start signal for both children.
    bool const started = read(startPipe, &go, 1) == 0;
    for (int i = 0; started && i < count; ++i)
    {
        WMKPreferences domain(kMaker, "");
        PrefType(domain, prefix + std::to_string(i)).writeInt(i);
    }
    // _exit skips the exit handlers and stream buffers the child inherited from the test runner,
    // which exit() would run and flush a second time.
    _exit(started ? 0 : 1);
}

TEST_F(PreferenceStore, TwoProcessesSavingOneDomainKeepEachOthersKeys)
{
    constexpr int kKeys = 150;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c)
    {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0)
        {
            // Without this the child would hold a write end itself, and its read would never see
            // the end of the pipe.
            close(start[1]);
            writeKeysInChild(start[0], c == 0 ? 'a' : 'b', kKeys);
        }
    }
    close(start[0]);
    close(start[1]); // both start now
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    json const saved = config.domain(kMaker);
    // value() below throws on anything but an object, so stop here if the file is damaged. Its
    // default of -1 equals no saved number, so a lost key fails by name.
    ASSERT_TRUE(saved.is_object());
    for (char prefix : {'a', 'b'})
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(saved.value(prefix + std::to_string(i), -1), i) << prefix << i;
}

} // namespace preference_store_test
