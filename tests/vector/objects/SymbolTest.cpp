/*
 * Checks that no text symbol of the vector library is defined by two kernel rows, and first that
 * the means of finding one work. The parser and the clash table are tried on literal input, then
 * two fixture objects go through the real nm tool and must yield one clash. The library test takes
 * the same path and expects none, so its silence means something.
 */
#include "tests/vector/objects/KernelObjects.h"
#include "tests/vector/objects/SymbolClashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace symbol_test {

using namespace kernel_objects;

TEST(SymbolTest, TakesStrongAndWeakTextSymbolsOnly)
{
    std::vector<std::string> const nmLines {
        "_ZNK8QVLSSE4112getAlignmentEv T 0000000000000000 000000000000000b",
        "_ZN5sse414walkIfLj4ELj2EEEvjb W 0000000000000000 0000000000000040",
        "_ZL6helperv t 0000000000000010 0000000000000005",
        "_ZTV8QVLSSE41 V 0000000000000000 0000000000000498",
        "_ZGVZ1fvE1x u 0000000000000000 0000000000000008",
        "memcpy U",
        "resolver i 0000000000000020 0000000000000008",
        "",
        "k.o:",
    };
    // The t line is local to its object, V and u mark data, and U is undefined. The blank line and
    // "k.o:" lack a type word, so parsing drops them.
    EXPECT_EQ(textSymbols(nmLines),
              (std::vector<std::string> {"_ZNK8QVLSSE4112getAlignmentEv", "_ZN5sse414walkIfLj4ELj2EEEvjb", "resolver"}));
}

TEST(SymbolTest, ASymbolClashesOnlyAcrossRows)
{
    SymbolClashes table;
    table.add(KernelRow::reference, "generic.o", {"_Z5sharedv", "_Z7genericv"});
    table.add(KernelRow::reference, "sse41.o", {"_Z5sharedv", "_Z9referencev"});
    table.add(KernelRow::avx2fma, "a.o", {"_ZN7avx2fma4walkEv"});
    table.add(KernelRow::avx512f, "b.o", {"_ZN7avx512f4walkEv", "_Z7genericv"});

    // _Z5sharedv occurs twice, but within the reference row, so its map holds one row. _Z7genericv
    // is in the reference and avx512f rows and is the single clash.
    auto const clashes = table.clashes();
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_NE(clashes[0].find("generic()"), std::string::npos) << clashes[0];
    EXPECT_NE(clashes[0].find("reference in generic.o"), std::string::npos) << clashes[0];
    EXPECT_NE(clashes[0].find("avx512f in b.o"), std::string::npos) << clashes[0];
}

std::vector<std::string> definedTextSymbols(std::string const& object)
{
    return textSymbols(runTool(nmTool(), "--defined-only -P", object));
}

TEST(SymbolTest, FindsTheInlineFunctionThatTwoFixtureRowsDefine)
{
    SymbolClashes table;
    table.add(KernelRow::reference, "reference fixture", definedTextSymbols(fixtureReferenceObject()));
    table.add(KernelRow::avx512f, "wide fixture", definedTextSymbols(fixtureWideObject()));

    auto const clashes = table.clashes();
    ASSERT_EQ(clashes.size(), 1u);
    // rfind with position 0 matches at the start alone, so this asks for the demangled name as the
    // line's prefix.
    EXPECT_EQ(clashes[0].rfind("fixtureTruncate(float)", 0), 0u) << clashes[0];
}

TEST(SymbolTest, NoTwoRowsOfTheVectorLibraryDefineTheSameTextSymbol)
{
    auto const objects = vectorLibraryObjects();
    // With no objects the loop would find no clash and prove nothing.
    ASSERT_FALSE(objects.empty());

    SymbolClashes table;
    std::vector<std::string> all;
    for (auto const& object : objects)
    {
        auto const symbols = definedTextSymbols(object);
        table.add(rowOfObject(object), object, symbols);
        all.insert(all.end(), symbols.begin(), symbols.end());
    }
    // The listing is real: the reference set's own methods are in it.
    EXPECT_NE(std::find(all.begin(), all.end(), "_ZNK8QVLSSE4112getAlignmentEv"), all.end());
    for (auto const& clash : table.clashes())
        ADD_FAILURE() << clash;
}

} // namespace symbol_test
