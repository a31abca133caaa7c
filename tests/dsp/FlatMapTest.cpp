/*
 * Runs the same edits on a five-slot flat map and on a std::map, which serves as the expected
 * result, and compares entries, order, size and lookups after each step. Insertions with keys
 * outside the slots are then tried on a fresh map, which must throw and keep its one entry. The
 * last test repeats reads, writes, an erase and a walk inside an allocation count that must stay
 * at zero.
 */
#include "dsp/core/QVLFlatMap.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace flat_map_test {

namespace
{

using Flat = QVLFlatMap<std::string, 5>;
using Model = std::map<int, std::string>;

// Both overloads yield the same vector type, so one comparison covers keys, values and iteration
// order.
std::vector<std::pair<int, std::string>> contents(Flat const& flat)
{
    std::vector<std::pair<int, std::string>> all;
    for (auto const& [key, value] : flat)
        all.emplace_back(key, value);
    return all;
}

std::vector<std::pair<int, std::string>> contents(Model const& model) { return {model.begin(), model.end()}; }

/** What the caller sees of a lookup: the value, or the error text. */
template <typename Map>
std::string lookUp(Map const& map, int key)
{
    // The prefix keeps a stored value from passing for an error text, and an exception of another
    // type escapes and fails the test.
    try
    {
        return "value " + map.at(key);
    }
    catch (std::out_of_range const& e)
    {
        return e.what();
    }
}

} // namespace

// The stages use the flat map as they used std::map<int, T>: after each step
// of a script both hold the same entries in the same order, and find, at and
// size agree.
TEST(FlatMap, FollowsAStandardMapThroughEveryOperation)
{
    struct Step
    {
        char const* name;
        std::function<void(Flat&)> flat;
        std::function<void(Model&)> model;
    };
    std::vector<Step> const script{
        {"emplace 3", [](Flat& m) { EXPECT_TRUE(m.emplace(3, "c").second); },
         [](Model& m) { m.emplace(3, "c"); }},
        {"emplace 0", [](Flat& m) { EXPECT_TRUE(m.emplace(0, "a").second); },
         [](Model& m) { m.emplace(0, "a"); }},
        {"emplace 3 again keeps the first",
         [](Flat& m) {
             // A duplicate key must return the entry already there, not an end iterator.
             auto const [at, inserted] = m.emplace(3, "x");
             EXPECT_FALSE(inserted);
             EXPECT_EQ(at->second, "c");
         },
         [](Model& m) { m.emplace(3, "x"); }},
        {"[] makes 4 present", [](Flat& m) { EXPECT_EQ(m[4], ""); }, [](Model& m) { m[4]; }},
        {"[] writes 1", [](Flat& m) { m[1] = "b"; }, [](Model& m) { m[1] = "b"; }},
        {"at writes 0", [](Flat& m) { m.at(0) = "A"; }, [](Model& m) { m.at(0) = "A"; }},
        {"erase 3", [](Flat& m) { EXPECT_EQ(m.erase(3), 1u); }, [](Model& m) { m.erase(3); }},
        {"erase absent 2 and outside 9", [](Flat& m) { EXPECT_EQ(m.erase(2) + m.erase(9), 0u); }, [](Model&) {}},
        {"found entry writes through", [](Flat& m) { m.find(4)->second = "d"; }, [](Model& m) { m.find(4)->second = "d"; }},
        {"erased 3 comes back fresh", [](Flat& m) { EXPECT_EQ(m[3], ""); }, [](Model& m) { m[3]; }},
    };
    // Both maps live through the whole script, so the order of steps matters: writing 0 through at
    // needs the earlier emplace, and 3 comes back empty only because it was erased.
    Flat flat;
    Model model;
    EXPECT_TRUE(flat.empty());
    for (auto const& step : script)
    {
        SCOPED_TRACE(step.name);
        step.flat(flat);
        step.model(model);
        EXPECT_EQ(contents(flat), contents(model));
        EXPECT_EQ(flat.size(), model.size());
        // Keys -1 and 5 lie just outside the slots 0 to 4 and must read as absent.
        for (int key = -1; key <= 5; ++key)
        {
            EXPECT_EQ(flat.contains(key), model.count(key) == 1) << key;
            EXPECT_EQ(flat.find(key) == flat.end(), model.find(key) == model.end()) << key;
            // The expected text is spelled out because the wording of std::map's own exception
            // depends on the standard library.
            EXPECT_EQ(lookUp(flat, key), model.count(key) == 1 ? "value " + model.at(key) : "map::at:  key not found")
                << key;
        }
    }
}

// A key outside 0 … Size-1 has no room: what would have inserted it fails with
// the map's text and changes nothing.
TEST(FlatMap, KeysWithoutRoomAreRefusedWithTheMapsText)
{
    for (int key : {-1, 5, 1000})
        for (auto const& insert : std::vector<std::function<void(Flat&)>>{[key](Flat& m) { m[key] = "z"; },
                                                                           [key](Flat& m) { m.emplace(key, "z"); }})
        {
            Flat flat;
            flat[2] = "b";
            try
            {
                insert(flat);
                // Reached only if nothing was thrown; the test carries on, so the contents are
                // still compared below.
                ADD_FAILURE() << "key " << key << " accepted";
            }
            catch (std::out_of_range const& e)
            {
                EXPECT_STREQ(e.what(), "map::at:  key not found");
            }
            EXPECT_EQ(contents(flat), (std::vector<std::pair<int, std::string>>{{2, "b"}})) << key;
        }
}

// The stages look their parameters up and write them on the audio thread.
TEST(FlatMap, LookUpsWritesAndWalksAllocateNothing)
{
    QVLFlatMap<double, 7> map;
    map[6] = 1.0;
    // Opened after construction and the first write, so neither enters the count.
    AllocationCounter::Scope scope;
    map[0] = 2.0;
    map.emplace(3, 4.0);
    map.at(6) += 1.0;
    map.erase(3);
    double sum = 0.0;
    for (auto const& [key, value] : map)
        sum += value * key;
    // 2·0 + 2·6 = 12; had key 3 survived its erase, it would add 4·3 and give 24.
    EXPECT_EQ(sum, 12.0);
    EXPECT_EQ(scope.allocations(), 0);
}

} // namespace flat_map_test
