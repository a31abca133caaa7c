/*
 * Tests the disassembly guard in three stages and then applies it to the library. A table of
 * objdump lines checks the parser and the row rules together, a few odd lines check what the
 * parser rejects or ignores, and two fixture objects check the path through the real objdump. The
 * parameterised test then disassembles the library's objects row by row and fails on any
 * instruction above the row's set. Wherever an empty list of findings means success, the
 * instructions are counted too, so that an empty disassembly cannot pass.
 */
#include "tests/vector/objects/DisassemblyGuard.h"
#include "tests/vector/objects/KernelObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace disassembly_guard_test {

using namespace kernel_objects;

// One expectation: the guard's answer for one line under one row. The same line may appear under
// several rows with different answers, as vfmadd231ps does: refused for avx with "FMA3", allowed
// for avxfma and avx2fma.
struct RuleCase
{
    KernelRow row;
    // The tabs are part of the format, since the parser cuts the line at them. The bytes must fit
    // the text too, because VEX, EVEX and the vector length are read from the bytes and the
    // registers from the text.
    char const* line;
    /** A part of the reason the guard must give, or empty where the row may use the instruction. */
    char const* reason;
};

// Lines as `objdump -d -w` prints them.
std::vector<RuleCase> const ruleCases {
    {KernelRow::reference, "   0:\t0f 28 06             \tmovaps (%rsi),%xmm0", ""},
    {KernelRow::reference, "  e3:\t66 0f 38 14 d1       \tblendvps %xmm0,%xmm1,%xmm2", ""},
    {KernelRow::reference, "   3:\tc5 f8 28 06          \tvmovaps (%rsi),%xmm0", "VEX"},
    {KernelRow::reference, "  be:\tc5 f8 77             \tvzeroupper", "VEX"},
    {KernelRow::reference, "  c1:\tc4 e2 60 f2 c8       \tandn   %eax,%ebx,%ecx", "VEX"},
    {KernelRow::reference, "  10:\t62 f1 6c 48 58 d9    \tvaddps %zmm1,%zmm2,%zmm3", "EVEX"},
    {KernelRow::reference, "   7:\t64 c5 f8 28 06       \tvmovaps %fs:(%rsi),%xmm0", "VEX"},

    {KernelRow::avx2fma, "   b:\tc4 e2 6d b8 d9       \tvfmadd231ps %ymm1,%ymm2,%ymm3", ""},
    {KernelRow::avx2fma, "  80:\tc4 e2 6d 92 04 88    \tvgatherdps %ymm2,(%rax,%ymm1,4),%ymm0", ""},
    {KernelRow::avx2fma, "  c6:\tc4 e3 6d 4a d9 00    \tvblendvps %ymm0,%ymm1,%ymm2,%ymm3", ""},
    {KernelRow::avx2fma, "  10:\t62 f1 6c 48 58 d9    \tvaddps %zmm1,%zmm2,%zmm3", "EVEX"},
    {KernelRow::avx2fma, "  86:\tc5 f8 93 c1          \tkmovw  %k1,%eax", "opmask"},
    {KernelRow::avx2fma, "  22:\t62 b1 6e 08 58 d9    \tvaddss %xmm17,%xmm2,%xmm3", "EVEX"},

    {KernelRow::avx, "   0:\tc4 e3 7d 04 d1 b1    \tvpermilps $0xb1,%ymm1,%ymm2", ""},
    {KernelRow::avx, "   6:\tc4 e3 75 06 c1 01    \tvperm2f128 $0x1,%ymm1,%ymm1,%ymm0", ""},
    {KernelRow::avx, "   c:\tc4 e3 7d 05 c1 05    \tvpermilpd $0x5,%ymm1,%ymm0", ""},
    {KernelRow::avx, "  12:\tc4 e2 7d 17 c1       \tvptest %ymm1,%ymm0", ""},
    {KernelRow::avx, "  17:\tc4 e2 7d 18 07       \tvbroadcastss (%rdi),%ymm0", ""},
    {KernelRow::avx, "  1c:\tc4 e2 7d 19 47 08    \tvbroadcastsd 0x8(%rdi),%ymm0", ""},
    {KernelRow::avx, "  22:\tc5 e9 fe d9          \tvpaddd %xmm1,%xmm2,%xmm3", ""},
    {KernelRow::avx, "  26:\tc4 e2 69 40 d9       \tvpmulld %xmm1,%xmm2,%xmm3", ""},
    {KernelRow::avx, "  2b:\tc5 ec 58 d9          \tvaddps %ymm1,%ymm2,%ymm3", ""},
    {KernelRow::avx, "  2f:\tc5 ed fe d9          \tvpaddd %ymm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avx, "  33:\tc5 ed ef d9          \tvpxor  %ymm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avx, "  37:\tc4 e2 79 58 c8       \tvpbroadcastd %xmm0,%xmm1", "AVX2"},
    {KernelRow::avx, "  3c:\tc4 e2 7d 18 c8       \tvbroadcastss %xmm0,%ymm1", "AVX2"},
    {KernelRow::avx, "  41:\tc4 e2 7d 19 c8       \tvbroadcastsd %xmm0,%ymm1", "AVX2"},
    {KernelRow::avx, "  46:\tc4 e3 6d 46 d9 01    \tvperm2i128 $0x1,%ymm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avx, "  4c:\tc4 e3 fd 00 d1 1b    \tvpermq $0x1b,%ymm1,%ymm2", "AVX2"},
    {KernelRow::avx, "  52:\tc4 e2 6d 16 d9       \tvpermps %ymm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avx, "  57:\tc4 e3 fd 01 d1 1b    \tvpermpd $0x1b,%ymm1,%ymm2", "AVX2"},
    {KernelRow::avx, "  5d:\tc4 e3 6d 38 d9 01    \tvinserti128 $0x1,%xmm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avx, "  63:\tc4 e3 7d 39 ca 01    \tvextracti128 $0x1,%ymm1,%xmm2", "AVX2"},
    {KernelRow::avx, "  69:\tc4 e3 69 02 d9 03    \tvpblendd $0x3,%xmm1,%xmm2,%xmm3", "AVX2"},
    {KernelRow::avx, "  6f:\tc4 e2 71 8c 17       \tvpmaskmovd (%rdi),%xmm1,%xmm2", "AVX2"},
    {KernelRow::avx, "  74:\tc4 e2 69 47 d9       \tvpsllvd %xmm1,%xmm2,%xmm3", "AVX2"},
    {KernelRow::avx, "  79:\tc4 e2 69 46 d9       \tvpsravd %xmm1,%xmm2,%xmm3", "AVX2"},
    {KernelRow::avx, "  7e:\tc4 e2 6d 92 04 88    \tvgatherdps %ymm2,(%rax,%ymm1,4),%ymm0", "AVX2"},
    {KernelRow::avx, "  84:\tc4 e2 6d b8 d9       \tvfmadd231ps %ymm1,%ymm2,%ymm3", "FMA3"},
    {KernelRow::avx, "  89:\tc4 e2 e9 af d9       \tvfnmsub213sd %xmm1,%xmm2,%xmm3", "FMA3"},
    {KernelRow::avx, "  8e:\tc4 e2 6d 96 d9       \tvfmaddsub132ps %ymm1,%ymm2,%ymm3", "FMA3"},
    {KernelRow::avx, "  93:\t62 f1 6c 48 58 d9    \tvaddps %zmm1,%zmm2,%zmm3", "EVEX"},
    {KernelRow::avx, "  99:\t62 b1 6e 08 58 d9    \tvaddss %xmm17,%xmm2,%xmm3", "EVEX"},
    {KernelRow::avx, "  9f:\tc5 f8 93 c1          \tkmovw  %k1,%eax", "opmask"},

    {KernelRow::avxfma, "   0:\tc4 e3 7d 04 d1 b1    \tvpermilps $0xb1,%ymm1,%ymm2", ""},
    {KernelRow::avxfma, "   6:\tc4 e3 75 06 c1 01    \tvperm2f128 $0x1,%ymm1,%ymm1,%ymm0", ""},
    {KernelRow::avxfma, "   c:\tc4 e3 7d 05 c1 05    \tvpermilpd $0x5,%ymm1,%ymm0", ""},
    {KernelRow::avxfma, "  12:\tc4 e2 7d 17 c1       \tvptest %ymm1,%ymm0", ""},
    {KernelRow::avxfma, "  17:\tc4 e2 7d 18 07       \tvbroadcastss (%rdi),%ymm0", ""},
    {KernelRow::avxfma, "  1c:\tc4 e2 7d 19 47 08    \tvbroadcastsd 0x8(%rdi),%ymm0", ""},
    {KernelRow::avxfma, "  22:\tc5 e9 fe d9          \tvpaddd %xmm1,%xmm2,%xmm3", ""},
    {KernelRow::avxfma, "  26:\tc4 e2 69 40 d9       \tvpmulld %xmm1,%xmm2,%xmm3", ""},
    {KernelRow::avxfma, "  2b:\tc5 ec 58 d9          \tvaddps %ymm1,%ymm2,%ymm3", ""},
    {KernelRow::avxfma, "  2f:\tc5 ed fe d9          \tvpaddd %ymm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avxfma, "  33:\tc5 ed ef d9          \tvpxor  %ymm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avxfma, "  37:\tc4 e2 79 58 c8       \tvpbroadcastd %xmm0,%xmm1", "AVX2"},
    {KernelRow::avxfma, "  3c:\tc4 e2 7d 18 c8       \tvbroadcastss %xmm0,%ymm1", "AVX2"},
    {KernelRow::avxfma, "  41:\tc4 e2 7d 19 c8       \tvbroadcastsd %xmm0,%ymm1", "AVX2"},
    {KernelRow::avxfma, "  46:\tc4 e3 6d 46 d9 01    \tvperm2i128 $0x1,%ymm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avxfma, "  4c:\tc4 e3 fd 00 d1 1b    \tvpermq $0x1b,%ymm1,%ymm2", "AVX2"},
    {KernelRow::avxfma, "  52:\tc4 e2 6d 16 d9       \tvpermps %ymm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avxfma, "  57:\tc4 e3 fd 01 d1 1b    \tvpermpd $0x1b,%ymm1,%ymm2", "AVX2"},
    {KernelRow::avxfma, "  5d:\tc4 e3 6d 38 d9 01    \tvinserti128 $0x1,%xmm1,%ymm2,%ymm3", "AVX2"},
    {KernelRow::avxfma, "  63:\tc4 e3 7d 39 ca 01    \tvextracti128 $0x1,%ymm1,%xmm2", "AVX2"},
    {KernelRow::avxfma, "  69:\tc4 e3 69 02 d9 03    \tvpblendd $0x3,%xmm1,%xmm2,%xmm3", "AVX2"},
    {KernelRow::avxfma, "  6f:\tc4 e2 71 8c 17       \tvpmaskmovd (%rdi),%xmm1,%xmm2", "AVX2"},
    {KernelRow::avxfma, "  74:\tc4 e2 69 47 d9       \tvpsllvd %xmm1,%xmm2,%xmm3", "AVX2"},
    {KernelRow::avxfma, "  79:\tc4 e2 69 46 d9       \tvpsravd %xmm1,%xmm2,%xmm3", "AVX2"},
    {KernelRow::avxfma, "  7e:\tc4 e2 6d 92 04 88    \tvgatherdps %ymm2,(%rax,%ymm1,4),%ymm0", "AVX2"},
    {KernelRow::avxfma, "  84:\tc4 e2 6d b8 d9       \tvfmadd231ps %ymm1,%ymm2,%ymm3", ""},
    {KernelRow::avxfma, "  89:\tc4 e2 e9 af d9       \tvfnmsub213sd %xmm1,%xmm2,%xmm3", ""},
    {KernelRow::avxfma, "  8e:\tc4 e2 6d 96 d9       \tvfmaddsub132ps %ymm1,%ymm2,%ymm3", ""},
    {KernelRow::avxfma, "  93:\t62 f1 6c 48 58 d9    \tvaddps %zmm1,%zmm2,%zmm3", "EVEX"},
    {KernelRow::avxfma, "  99:\t62 b1 6e 08 58 d9    \tvaddss %xmm17,%xmm2,%xmm3", "EVEX"},
    {KernelRow::avxfma, "  9f:\tc5 f8 93 c1          \tkmovw  %k1,%eax", "opmask"},

    {KernelRow::avx512f, "  10:\t62 f1 6c 48 58 d9    \tvaddps %zmm1,%zmm2,%zmm3", ""},
    {KernelRow::avx512f, "  2e:\t62 f1 6c 18 58 d9    \tvaddps {rn-sae},%zmm1,%zmm2,%zmm3", ""},
    {KernelRow::avx512f, "  34:\t62 f1 74 58 58 00    \tvaddps (%rax){1to16},%zmm1,%zmm0", ""},
    {KernelRow::avx512f, "  3a:\t62 e1 fd 48 5a 00    \tvcvtpd2ps (%rax),%ymm16", ""},
    {KernelRow::avx512f, "  22:\t62 b1 6e 08 58 d9    \tvaddss %xmm17,%xmm2,%xmm3", ""},
    {KernelRow::avx512f, "  28:\t62 f1 6e 09 58 d9    \tvaddss %xmm1,%xmm2,%xmm3{%k1}", ""},
    {KernelRow::avx512f, "  b2:\t62 e1 76 00 2a c8    \tvcvtsi2ss %eax,%xmm17,%xmm17", ""},
    {KernelRow::avx512f, "  b8:\t62 e1 7d 08 7e c8    \tvmovd  %xmm17,%eax", ""},
    {KernelRow::avx512f, "  d7:\t62 b1 7e 08 2c c0    \tvcvttss2si %xmm16,%eax", ""},
    {KernelRow::avx512f, "  46:\t62 f1 6d 48 db d9    \tvpandd %zmm1,%zmm2,%zmm3", ""},
    {KernelRow::avx512f, "  59:\t62 f3 fd 48 1b ca 01 \tvextractf64x4 $0x1,%zmm1,%ymm2", ""},
    {KernelRow::avx512f, "  66:\t62 f2 6d 48 40 d9    \tvpmulld %zmm1,%zmm2,%zmm3", ""},
    {KernelRow::avx512f, "  79:\t62 f2 7d 49 92 04 88 \tvgatherdps (%rax,%zmm1,4),%zmm0{%k1}", ""},
    {KernelRow::avx512f, "  9e:\t62 f1 6c 48 c2 c9 01 \tvcmpltps %zmm1,%zmm2,%k1", ""},
    {KernelRow::avx512f, "  86:\tc5 f8 93 c1          \tkmovw  %k1,%eax", ""},
    {KernelRow::avx512f, "  8e:\tc5 f8 98 c9          \tkortestw %k1,%k1", ""},
    {KernelRow::avx512f, "  d0:\t62 f3 7d 48 25 c0 ff \tvpternlogd $0xff,%zmm0,%zmm0,%zmm0", ""},
    {KernelRow::avx512f, "  dd:\t62 f2 7d 48 7c c0    \tvpbroadcastd %eax,%zmm0", ""},
    {KernelRow::avx512f, "  cc:\tc5 f0 57 c9          \tvxorps %xmm1,%xmm1,%xmm1", ""},
    {KernelRow::avx512f, "  16:\t62 b1 6c 28 58 d9    \tvaddps %ymm17,%ymm2,%ymm3", "xmm16-ymm31"},
    {KernelRow::avx512f, "  ac:\t62 e2 7d 28 18 c0    \tvbroadcastss %xmm0,%ymm16", "xmm16-ymm31"},
    {KernelRow::avx512f, "  1c:\t62 f1 6c 29 58 d9    \tvaddps %ymm1,%ymm2,%ymm3{%k1}", "masked"},
    {KernelRow::avx512f, "  a5:\t62 f1 6c 28 c2 c9 01 \tvcmpltps %ymm1,%ymm2,%k1", "masked"},
    {KernelRow::avx512f, "  4c:\t62 f1 6d 08 db d9    \tvpandd %xmm1,%xmm2,%xmm3", "VL"},
    {KernelRow::avx512f, "  40:\t62 f1 6c 48 54 d9    \tvandps %zmm1,%zmm2,%zmm3", "512-bit"},
    {KernelRow::avx512f, "  92:\t62 f1 6d 48 fd d9    \tvpaddw %zmm1,%zmm2,%zmm3", "512-bit"},
    {KernelRow::avx512f, "  52:\t62 f3 7d 48 1b ca 01 \tvextractf32x8 $0x1,%zmm1,%ymm2", "BW, DQ or CD"},
    {KernelRow::avx512f, "  60:\t62 f2 ed 48 40 d9    \tvpmullq %zmm1,%zmm2,%zmm3", "BW, DQ or CD"},
    {KernelRow::avx512f, "  6c:\t62 f2 7e 48 38 c1    \tvpmovm2d %k1,%zmm0", "BW, DQ or CD"},
    {KernelRow::avx512f, "  72:\t62 f3 7d 48 66 c9 01 \tvfpclassps $0x1,%zmm1,%k1", "BW, DQ or CD"},
    {KernelRow::avx512f, "  98:\t62 f2 7d 48 c4 d1    \tvpconflictd %zmm1,%zmm2", "BW, DQ or CD"},
    {KernelRow::avx512f, "  8a:\tc5 f9 93 c1          \tkmovb  %k1,%eax", "opmask instruction"},
};

// Runs each table line through parsing and judging, so a failure may come from either. For vaddps
// %ymm17,%ymm2,%ymm3 under avx512f, the byte 0x28 gives 256 bits and the name gives an upper-bank
// register, and the reason must contain "xmm16-ymm31".
TEST(DisassemblyGuard, FindsEveryFormAboveTheRowsSetAndNothingElse)
{
    for (auto const& c : ruleCases)
    {
        // Puts the row and the line into the message of any failure in this round, as the checks
        // below do not name them.
        SCOPED_TRACE(std::string(rowName(c.row)) + ": " + c.line);
        auto const instruction = parseObjdumpLine(c.line);
        // Fatal because the next step dereferences the optional. It ends the whole test, so later
        // table lines are not tried once one fails to parse.
        ASSERT_TRUE(instruction.has_value());
        auto const reason = aboveSet(c.row, *instruction);
        // The empty case needs its own branch: find with an empty text succeeds at position 0 for
        // any reason, so the search would accept a wrongly refused instruction.
        if (std::string(c.reason).empty())
            EXPECT_EQ(reason, "");
        else
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// Covers both sides of the parser: lines it must reject, and text within a valid line that it must
// not mistake for a mnemonic or a register.
TEST(DisassemblyGuard, ReadsOnlyInstructionLines)
{
    // The first four have no tab and the fifth has one, so they fall short of three fields. The
    // last has three fields and an address, and is rejected only because its byte field is empty.
    for (char const* line : {"", "k.o:     file format elf64-x86-64", "Disassembly of section .text:",
                             "0000000000000000 <_ZN6sse414walkEv>:", "  \t...", "  12:\t\t"})
        EXPECT_FALSE(parseObjdumpLine(line).has_value()) << line;

    // The prefix appears twice, as the byte 3e and as the word "notrack", and each is skipped by
    // its own code. The byte after it is ff, so the form is not VEX.
    auto const jump = parseObjdumpLine("  4f:\t3e ff e0             \tnotrack jmp *%rax");
    ASSERT_TRUE(jump.has_value());
    EXPECT_EQ(jump->mnemonic, "jmp");
    EXPECT_FALSE(jump->vex);

    // A symbol named in objdump's commentary is no register of the instruction.
    auto const call = parseObjdumpLine("  20:\te8 00 00 00 00       \tcall   25 <f+0x25>  # <%zmm0>");
    // The text is cut at its first '<', right after "call   25 ", so the %zmm0 further on is never
    // looked at.
    ASSERT_TRUE(call.has_value());
    EXPECT_FALSE(call->zmm);
}

// With -w objdump does not wrap long lines, so the bytes and text of an instruction stay together
// as parseObjdumpLine needs. If the tool fails, runTool records a test failure and still returns
// the lines it read.
std::vector<std::string> disassemble(std::string const& object)
{
    return runTool(objdumpTool(), "-d -w", object);
}

// Counts with the same parser that the guard uses, so a change in objdump's format that made the
// guard skip lines would lower this count as well.
std::size_t instructionCount(std::vector<std::string> const& disassembly)
{
    std::size_t count = 0;
    for (auto const& line : disassembly)
        count += parseObjdumpLine(line).has_value() ? 1 : 0;
    return count;
}

// Checks the guard on real compiled code: the wide fixture must give findings in all five rows,
// and the reference fixture none in its own. Without the first half, a guard that never finds
// anything would go unnoticed.
TEST(DisassemblyGuard, FindsTheWideFixturesFormsInEveryNarrowerRow)
{
    auto const wide = disassemble(fixtureWideObject());
    // Fatal, since the searches below would only fail with less helpful messages if nothing had
    // been disassembled.
    ASSERT_GT(instructionCount(wide), 0u);

    // Puts the findings into one text, so a single search tells whether any of them carries the
    // wanted reason.
    auto joined = [](std::vector<std::string> const& lines) {
        std::string all;
        for (auto const& line : lines)
            all += line + "\n";
        return all;
    };
    // The fixture has to hold at least two kinds of violation for this row: a 512-bit form that
    // needs BW or DQ, and a shorter EVEX form that needs VL.
    auto const asAvx512F = joined(instructionsAboveSet(KernelRow::avx512f, wide));
    EXPECT_NE(asAvx512F.find("512-bit form of AVX-512BW or DQ"), std::string::npos) << asAvx512F;
    // This ending is shared by the three reasons for short EVEX forms, so it does not matter which
    // of them applies.
    EXPECT_NE(asAvx512F.find("(AVX-512VL)"), std::string::npos) << asAvx512F;
    // The reasons of each row end in the name of its set, so these searches also show that the
    // right rule function was chosen. "in the AVX set" occurs in neither "in the AVX2 set" nor "in
    // the AVX-with-FMA set".
    EXPECT_NE(joined(instructionsAboveSet(KernelRow::avx2fma, wide)).find("in the AVX2 set"), std::string::npos);
    EXPECT_NE(joined(instructionsAboveSet(KernelRow::avxfma, wide)).find("in the AVX-with-FMA set"), std::string::npos);
    EXPECT_NE(joined(instructionsAboveSet(KernelRow::avx, wide)).find("in the AVX set"), std::string::npos);
    EXPECT_NE(joined(instructionsAboveSet(KernelRow::reference, wide)).find("EVEX form"), std::string::npos);

    // The counter-check: code built for the reference row must bring no findings. The count before
    // it shows that there was something to judge.
    auto const reference = disassemble(fixtureReferenceObject());
    ASSERT_GT(instructionCount(reference), 0u);
    EXPECT_TRUE(instructionsAboveSet(KernelRow::reference, reference).empty());
}

// Holds no state of its own. It exists so that the test below is instantiated once per row, with
// the row's entry as the parameter.
class RowObjects : public ::testing::TestWithParam<KernelRowInfo>
{
};

// Goes through the complete object list in each instance and keeps the objects of its own row. An
// object is disassembled only in the instance that it belongs to.
TEST_P(RowObjects, UseNoInstructionAboveTheRowsSet)
{
    auto const row = GetParam().row;
    int objectsInRow = 0;
    for (auto const& object : vectorLibraryObjects())
    {
        // Objects outside the rows' folders are counted as reference, so ordinary library code is
        // held to the strictest rule: no VEX and no EVEX.
        if (rowOfObject(object) != row)
            continue;
        SCOPED_TRACE(object);
        ++objectsInRow;
        auto const disassembly = disassemble(object);
        // Not fatal, so the remaining objects are still examined after an empty one.
        EXPECT_GT(instructionCount(disassembly), 0u) << "nothing disassembled";
        auto const found = instructionsAboveSet(row, disassembly);
        // Prints at most ten findings per object, to keep the log readable when a wrong target
        // flag affects a whole file. With 250 findings there are ten lines here, and the check
        // below reports the size 250.
        for (std::size_t k = 0; k < std::min<std::size_t>(found.size(), 10); ++k)
            ADD_FAILURE() << rowName(row) << " object: " << found[k];
        EXPECT_EQ(found.size(), 0u) << "instructions above the set";
    }
    // With no object in the row the loop checks nothing and would pass. This catches a set left
    // out of the build or a folder name that no longer matches kernelRows.
    EXPECT_GT(objectsInRow, 0) << "no objects in the row " << GetParam().name;
}

// The row's name becomes the end of the test name, as in
// VectorLibrary/RowObjects.UseNoInstructionAboveTheRowsSet/avx2fma. GoogleTest accepts only
// letters, digits and underscores there and needs the names to be unique, which a new entry in
// kernelRows must respect.
INSTANTIATE_TEST_SUITE_P(VectorLibrary, RowObjects, ::testing::ValuesIn(kernelRows()),
                         [](::testing::TestParamInfo<KernelRowInfo> const& info) { return std::string(info.param.name); });

} // namespace disassembly_guard_test
