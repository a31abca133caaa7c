/*
 * Tests the shared instance of the drawing description, the reading of its gzipped JSON and the
 * merging of a translation pack. The pack tests point XDG_DATA_HOME at a temporary folder, write a
 * pack there and merge it into an instance of their own. Order matters: an instance tries its pack
 * once, at the first call for a language other than 0, so the pack has to be installed before
 * that. A snapshot is a shared pointer, so comparing two snapshots asks whether the document was
 * replaced, while comparing what they point to asks whether its content changed.
 */
#include "ui/toolkit/resources/WMDrawingJSON.h"

#include "definitions/ProductTables.h"
#include "tests/support/GeneratedFiles.h"
#include "tests/ui/toolkit/resources/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace drawing_description_test {

namespace
{

namespace fs = std::filesystem;
using Json = nlohmann::json;
using juce::WMDrawingJSON;

// ---- Sharing ------------------------------------------------------------------

TEST(DrawingDescriptionSharing, oneInstanceWhileHeldAndAFreshParseAfterTheLastRelease)
{
    auto first = WMDrawingJSON::getShared();
    auto second = WMDrawingJSON::getShared();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    ASSERT_TRUE(first->snapshot()->is_object()) << "the embedded description parses";

    // Held here, the old document keeps its address, so a new parse cannot reuse it.
    auto const oldDocument = first->snapshot();
    // Two holders exist, so dropping one must not end the instance. Only the second release does,
    // which shows that getShared() does not itself keep the instance alive.
    first.reset();
    EXPECT_EQ(WMDrawingJSON::getShared().get(), second.get()) << "one holder still keeps it";
    second.reset();

    auto const third = WMDrawingJSON::getShared();
    EXPECT_NE(third->snapshot().get(), oldDocument.get()) << "parsed again after every holder let go";
    EXPECT_EQ(*third->snapshot(), *oldDocument);
}

TEST(DrawingDescriptionSharing, eightThreadsCallingFirstAtOnceShareOneParse)
{
    constexpr int kThreads = 8;
    // One slot per thread, made up front, so the threads write without a lock and the vector never
    // grows under them.
    std::vector<std::shared_ptr<WMDrawingJSON>> results(kThreads);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Threads report in and then spin until go is set, so that all eight reach getShared()
            // close together; without this the first could finish before the last begins.
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            results[static_cast<std::size_t>(t)] = WMDrawingJSON::getShared();
        });
    while (ready.load() < kThreads)
        std::this_thread::yield();
    go.store(true, std::memory_order_release);
    for (auto& thread : threads)
        thread.join();

    // Every result is still held, so a second parse would have made a second instance.
    for (auto const& result : results)
    {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result.get(), results[0].get());
    }
}

// ---- Reading gzip JSON ----------------------------------------------------------

struct GzipCase
{
    const char* name;
    std::function<std::string()> bytes;
    bool parses;
};

void PrintTo(GzipCase const& c, std::ostream* os)
{
    *os << c.name;
}

std::string const kDocument = R"({"md5": "x", "bg": [1, 2]})";

class ParseGzippedJson : public testing::TestWithParam<GzipCase>
{
};

TEST_P(ParseGzippedJson, givesTheDocumentOrNull)
{
    auto const bytes = GetParam().bytes();
    auto const parsed = WMDrawingJSON::parseGzippedJson(bytes.data(), bytes.size());
    // Failure shows as a null value, not as an exception.
    if (GetParam().parses)
        EXPECT_EQ(parsed, Json::parse(kDocument));
    else
        EXPECT_TRUE(parsed.is_null()) << parsed.dump();
}

// Bytes after the end of the gzip stream are ignored, but the stream itself must be whole. It ends
// with a 4-byte CRC and a 4-byte length, so size - 6 changes a byte of the CRC while the text
// still inflates correctly: the checksum has to be verified. Comments in the JSON are refused, and
// so is empty text.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ParseGzippedJson,
    testing::Values(
        GzipCase{"gzipJson", [] { return gzipped(kDocument); }, true},
        GzipCase{"gzipJsonThenTrailingBytes", [] { return gzipped(kDocument) + "trailing"; }, true},
        GzipCase{"empty", [] { return std::string(); }, false},
        GzipCase{"garbage", [] { return std::string("\x1f\x8b garbage, not deflate data at all"); }, false},
        GzipCase{"plainJson", [] { return kDocument; }, false},
        GzipCase{"cutShort", [] { auto g = gzipped(kDocument); return g.substr(0, g.size() / 2); }, false},
        GzipCase{"corruptChecksum", [] { auto g = gzipped(kDocument); g[g.size() - 6] ^= 0x55; return g; }, false},
        GzipCase{"gzipNotJson", [] { return gzipped("{\"bg\": ["); }, false},
        GzipCase{"gzipJsonWithComment", [] { return gzipped("/* note */ " + kDocument); }, false},
        GzipCase{"gzipEmptyText", [] { return gzipped(""); }, false}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ParseGzippedJsonLimits, nullBytesGiveNull)
{
    // The size is not 0, so the pointer itself has to be checked.
    EXPECT_TRUE(WMDrawingJSON::parseGzippedJson(nullptr, 10).is_null());
}

// ---- Translation pack -------------------------------------------------------------

/** A temporary XDG_DATA_HOME where a test installs its translation pack. */
class TranslationPack : public testing::Test
{
protected:
    void install(std::string const& bytes) const
    {
        fs::path const path = mData.path() / "Quillfern" / translationPackPath;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // a merge reads the file. Truncating lets a second install replace the first.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Declared before mDataHome, whose initialiser uses its path; members are destroyed in
    // reverse, so the folder outlives the environment setting.
    TemporaryFolder const mData{"varn-pack"};
    ScopedEnvironment const mDataHome{"XDG_DATA_HOME", mData.path().string()};
};

// One well-formed item: verbs 0, 1 and 1 take a point each and 5 takes none, three in all. Several
// refused packs below change one member of it, so that member alone explains the refusal.
Json const kKoreanLabels = Json::parse(R"({"clump-labels": {"ko": [
    {"default": {"fill": ["f", 4278190080]}, "sk_pts": [[1, 2], [3, 4], [5, 6]], "sk_verbs": [0, 1, 1, 5],
     "bounds": [0, 0, 826, 410]}]}})");

TEST_F(TranslationPack, addsALanguageBesideEnglishAndKeepsEarlierSnapshots)
{
    install(gzipped(kKoreanLabels.dump()));
    WMDrawingJSON description;
    auto const before = description.snapshot();
    ASSERT_TRUE(before->at("clump-labels").contains("en"));

    description.mergeTranslationsFor(1);

    auto const after = description.snapshot();
    EXPECT_EQ(after->at("clump-labels").at("ko"), kKoreanLabels["clump-labels"]["ko"]);
    EXPECT_EQ(after->at("clump-labels").at("en"), before->at("clump-labels").at("en"));
    EXPECT_EQ(after->at("bg"), before->at("bg"));
    EXPECT_FALSE(before->at("clump-labels").contains("ko")) << "a snapshot taken before reads the old document";
}

TEST_F(TranslationPack, aListReplacesTheShippedOne)
{
    Json const pack = {{"bg", Json::array({kKoreanLabels["clump-labels"]["ko"][0]})}};
    install(gzipped(pack.dump()));
    WMDrawingJSON description;
    // If the shipped list were equal to the pack's, the last check would pass without any merge.
    ASSERT_NE(description.snapshot()->at("bg"), pack["bg"]);
    description.mergeTranslationsFor(3);
    EXPECT_EQ(description.snapshot()->at("bg"), pack["bg"]);
}

TEST_F(TranslationPack, englishNeverMergesEvenWithAPackInstalled)
{
    install(gzipped(kKoreanLabels.dump()));
    WMDrawingJSON description;
    auto const before = description.snapshot();
    description.mergeTranslationsFor(0);
    // This compares pointers: not even an equal copy may take the document's place.
    EXPECT_EQ(description.snapshot(), before);
    // The pack was good and the once flag untouched: another language merges it.
    description.mergeTranslationsFor(2);
    EXPECT_TRUE(description.snapshot()->at("clump-labels").contains("ko"));
}

TEST_F(TranslationPack, noPackInstalledLeavesTheDocument)
{
    WMDrawingJSON description;
    auto const before = description.snapshot();
    description.mergeTranslationsFor(1);
    EXPECT_EQ(description.snapshot(), before);
}

// No expected result is stored, since every row must end the same way, with the whole pack
// refused.
struct RefusedPack
{
    const char* name;
    std::function<std::string()> bytes;
};

void PrintTo(RefusedPack const& c, std::ostream* os)
{
    *os << c.name;
}

// TranslationPack already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class RefusedTranslationPack : public TranslationPack, public testing::WithParamInterface<RefusedPack>
{
};

TEST_P(RefusedTranslationPack, leavesTheDocumentAndIsNotTriedAgain)
{
    install(GetParam().bytes());
    WMDrawingJSON description;
    auto const before = description.snapshot();

    description.mergeTranslationsFor(1);
    EXPECT_EQ(description.snapshot(), before) << "the document is not replaced";

    // A good pack installed now is not looked at: the merge ran once, for this instance.
    install(gzipped(kKoreanLabels.dump()));
    description.mergeTranslationsFor(1);
    description.mergeTranslationsFor(4);
    EXPECT_EQ(description.snapshot(), before);
}

/** An item with one member changed. */
std::string packWithItemMember(const char* key, Json const& value)
{
    // Works on a copy, and adds the key if the item lacks it, as with "dark".
    Json pack = kKoreanLabels;
    pack["clump-labels"]["ko"][0][key] = value;
    return gzipped(pack.dump());
}

// One bad member refuses the whole pack, even in a dark style beside a good default;
// WMDrawingData, by contrast, ignores members it cannot read. 4294967296 is 2^32, one more than
// the largest 32-bit colour.
INSTANTIATE_TEST_SUITE_P(
    Packs, RefusedTranslationPack,
    testing::Values(
        RefusedPack{"zeroBytes", [] { return std::string(); }},
        RefusedPack{"notGzip", [] { return kKoreanLabels.dump(); }},
        RefusedPack{"topLevelNotAnObject", [] { return gzipped(R"([{"clump-labels": {}}])"); }},
        RefusedPack{"languageNotAList", [] { return gzipped(R"({"clump-labels": {"ko": "x"}})"); }},
        RefusedPack{"itemWithoutDefault", [] { return gzipped(R"({"bg": [{"dark": {}}]})"); }},
        RefusedPack{"pointOfOneNumber", [] { return packWithItemMember("sk_pts", Json::parse("[[1, 2], [3]]")); }},
        RefusedPack{"pointsWithoutVerbs",
                    [] {
                        Json pack = kKoreanLabels;
                        pack["clump-labels"]["ko"][0].erase("sk_verbs");
                        return gzipped(pack.dump());
                    }},
        RefusedPack{"threeBounds", [] { return packWithItemMember("bounds", Json::parse("[0, 0, 826]")); }},
        RefusedPack{"colourAbove32Bits",
                    [] { return packWithItemMember("dark", Json::parse(R"({"fill": ["f", 4294967296]})")); }},
        RefusedPack{"fillOfAnotherKind",
                    [] { return packWithItemMember("dark", Json::parse(R"({"fill": ["r", 0]})")); }},
        RefusedPack{"shadowWithoutRectangle",
                    [] { return packWithItemMember("dark", Json::parse(R"({"shadow": [4, 0.3, [1, 2], 0]})")); }},
        RefusedPack{"choiceNotAnObject", [] { return gzipped(R"({"param-string-translations": {"3": {"0": []}}})"); }},
        RefusedPack{"md5NotAString", [] { return gzipped(R"({"md5": 5})"); }},
        // Objects merge into objects only: "bg" is a list in the description.
        RefusedPack{"objectOntoAList", [] { return gzipped(R"({"bg": {"0": {"default": {}}}})"); }},
        RefusedPack{"inflatesPast64MiB",
                    [] {
                        // The wrapping adds 11 characters to maxTextBytes letters, so the text is
                        // over the limit yet valid JSON, and only its size can get it refused.
                        std::string text = R"({"md5": ")" + std::string(WMDrawingJSON::maxTextBytes, 'a') + R"("})";
                        return gzipped(text, 1);
                    }}),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace

} // namespace drawing_description_test
