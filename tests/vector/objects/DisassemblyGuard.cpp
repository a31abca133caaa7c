/*
 * Decides, for one line of objdump output at a time, whether its instruction goes beyond what a
 * kernel row may use. The parser cuts a line at its tabs, takes the encoding class from the raw
 * bytes, and the mnemonic and register flags from the text. A rule function per row then turns
 * that record into a reason, where an empty text means the instruction is allowed. The rules run
 * in a fixed order and the first match supplies the reason. Nothing is kept between lines except
 * constant name tables.
 */
#include "tests/vector/objects/DisassemblyGuard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string_view>

namespace kernel_objects
{

namespace disassembly_guard_detail
{

// Keeps empty parts, so n separators give n + 1 parts: "a  b" cut at spaces gives "a", "" and "b",
// and an empty text gives one empty part. Callers have to skip the empties that objdump's padding
// produces.
std::vector<std::string> splitOn(std::string const& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true)
    {
        auto const end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// All or nothing: one word that is not exactly two hex digits empties the result, which
// parseObjdumpLine takes to mean that the line holds no instruction.
std::vector<unsigned> parseBytes(std::string const& field)
{
    std::vector<unsigned> bytes;
    for (auto const& word : splitOn(field, ' '))
    {
        if (word.empty())
            continue;
        // The casts matter because std::isxdigit is undefined for a negative char.
        if (word.size() != 2 || ! std::isxdigit(static_cast<unsigned char>(word[0]))
            || ! std::isxdigit(static_cast<unsigned char>(word[1])))
            return {};
        bytes.push_back(static_cast<unsigned>(std::strtoul(word.c_str(), nullptr, 16)));
    }
    return bytes;
}

// Prefixes that objdump prints before a mnemonic.
bool isPrefixWord(std::string_view word)
{
    static std::set<std::string_view> const prefixes {"lock", "rep", "repz", "repe", "repnz", "repne", "notrack", "bnd",
                                                      "data16", "addr32", "cs", "ds", "es", "fs", "gs", "ss", "{vex}",
                                                      "{vex3}", "{evex}", "xacquire", "xrelease"};
    // rfind with position 0 is a prefix test, so "rex" and "rex.W" both count.
    return prefixes.count(word) != 0 || word.rfind("rex", 0) == 0;
}

// Segment overrides and the address-size prefix may precede a VEX or EVEX
// form; in 64-bit mode a leading c4, c5 or 62 is always one.
void classifyEncoding(std::vector<unsigned> const& bytes, Instruction& instruction)
{
    // For 64 c5 f8 28 06 the loop steps over the fs override 64 and finds c5 at index 1, so the
    // form still counts as VEX.
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == 0x26 || bytes[i] == 0x2e || bytes[i] == 0x36 || bytes[i] == 0x3e
                                || bytes[i] == 0x64 || bytes[i] == 0x65 || bytes[i] == 0x67))
        ++i;
    if (i >= bytes.size())
        return;
    instruction.vex = bytes[i] == 0xc4 || bytes[i] == 0xc5;
    // The length test guarantees that the reads at i + 3 and i + 5 stay in range: 62, three
    // payload bytes, the opcode, then ModRM.
    instruction.evex = bytes[i] == 0x62 && i + 5 < bytes.size();
    if (! instruction.evex)
        return;
    unsigned const p2 = bytes[i + 3];
    unsigned const modrm = bytes[i + 5];
    // With register operands (ModRM mod 3) the broadcast bit 0x10 means embedded rounding, and the
    // length bits then hold the rounding mode. In 62 f1 6c 18 58 d9, p2 is 0x18 and d9 >> 6 is 3,
    // so the form counts as 512 bits. With a memory operand the same bit means broadcast and the
    // length bits stay valid.
    bool const embeddedRounding = (p2 & 0x10) != 0 && (modrm >> 6) == 3;
    // Bits 5 and 6 of p2 choose the length: 0x08 gives 128, 0x28 gives 256 and 0x48 gives 512.
    instruction.evexBits = embeddedRounding ? 512 : 128u << ((p2 >> 5) & 3);
}

// Flags are only ever set here, so they describe the operands taken together. The caller passes
// the text without objdump's commentary, since a symbol name there could look like a register.
void classifyRegisters(std::string const& text, Instruction& instruction)
{
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
    {
        std::size_t end = at + 1;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
            ++end;
        // The name stops at the first character that is not alphanumeric, so "%xmm3{%k1}" yields
        // "xmm3" and, on the next round, "k1".
        std::string const name = text.substr(at + 1, end - at - 1);
        if (name.rfind("zmm", 0) == 0)
            instruction.zmm = true;
        else if (name.size() == 2 && name[0] == 'k' && name[1] >= '0' && name[1] <= '7')
            instruction.opmask = true;
        else if ((name.rfind("xmm", 0) == 0 || name.rfind("ymm", 0) == 0) && std::atoi(name.c_str() + 3) >= 16)
            instruction.upperBankXmmYmm = true;
    }
    // A write mask appears in braces. A bare %k1, such as the destination of a compare, sets
    // opmask but not masked.
    instruction.masked = text.find("{%k") != std::string::npos;
}

// The size test has to come first, as the subtraction would otherwise wrap around for a text
// shorter than the ending.
bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Forms that act on one element (or move one between a register and a
// general register), whose EVEX encodings AVX-512F has at every length.
bool isElementForm(std::string_view m)
{
    // These two end in "ss" and "sd" but fill a whole vector, so they must be turned away before
    // the suffix loop.
    if (m == "vbroadcastss" || m == "vbroadcastsd")
        return false;
    for (auto stem : {"ss", "sd", "ssl", "ssq", "sdl", "sdq", "si", "sil", "siq", "usi", "usil", "usiq"})
        if (endsWith(m, stem))
            return true;
    // Single-element moves whose names carry none of the suffixes above.
    return m == "vmovd" || m == "vmovq" || m == "vextractps" || m == "vinsertps";
}

// Opmask instructions of AVX-512F; the byte, doubleword and quadword forms
// and kadd/ktest are BW or DQ.
bool isFoundationMaskInstruction(std::string_view m)
{
    static std::set<std::string_view> const foundation {"kmovw", "kandw", "kandnw", "korw", "kxorw", "kxnorw", "knotw",
                                                        "kortestw", "kshiftlw", "kshiftrw", "kunpckbw"};
    return foundation.count(m) != 0;
}

// Mnemonics of AVX-512 BW, DQ and CD at any length: what a wrong target flag
// or a wrong intrinsic brings in.
bool isBeyondFoundation(std::string_view m)
{
    // Matched by exact name, whatever the encoding or length: "vpmullq" is found here, while
    // "vpmulld" is not.
    static std::set<std::string_view> const beyond {
        // DQ
        "vextractf32x8", "vextracti32x8", "vinsertf32x8", "vinserti32x8", "vextractf64x2", "vextracti64x2",
        "vinsertf64x2", "vinserti64x2", "vbroadcastf32x8", "vbroadcasti32x8", "vbroadcastf64x2", "vbroadcasti64x2",
        "vbroadcastf32x2", "vbroadcasti32x2", "vpmullq", "vpmovm2d", "vpmovm2q", "vpmovd2m", "vpmovq2m",
        "vfpclassps", "vfpclasspd", "vfpclassss", "vfpclasssd", "vrangeps", "vrangepd", "vrangess", "vrangesd",
        "vreduceps", "vreducepd", "vreducess", "vreducesd", "vcvtqq2ps", "vcvtqq2pd", "vcvtuqq2ps", "vcvtuqq2pd",
        "vcvtps2qq", "vcvtpd2qq", "vcvtps2uqq", "vcvtpd2uqq", "vcvttps2qq", "vcvttpd2qq", "vcvttps2uqq",
        "vcvttpd2uqq",
        // BW
        "vpmovm2b", "vpmovm2w", "vpmovb2m", "vpmovw2m", "vmovdqu8", "vmovdqu16", "vpermw", "vpermi2w", "vpermt2w",
        "vpblendmb", "vpblendmw", "vpmovwb", "vpmovswb", "vpmovuswb", "vdbpsadbw", "vpcmpb", "vpcmpub", "vpcmpw",
        "vpcmpuw", "vptestmb", "vptestmw", "vptestnmb", "vptestnmw", "vpsllvw", "vpsrlvw", "vpsravw",
        // CD
        "vpconflictd", "vpconflictq", "vplzcntd", "vplzcntq", "vpbroadcastmb2q", "vpbroadcastmw2d"};
    return beyond.count(m) != 0;
}

// Forms that AVX-512F has on xmm and ymm (VEX) but whose 512-bit forms are
// DQ (float bit operations) or BW (byte and word integer operations).
bool isBeyondFoundationOnZmm(std::string_view m)
{
    // The names alone prove nothing, so the caller asks only once it knows the form is 512 bits
    // wide. "vxorps" on xmm registers never gets this far.
    static std::set<std::string_view> const beyond {
        "vandps", "vandpd", "vandnps", "vandnpd", "vorps", "vorpd", "vxorps", "vxorpd",
        "vpaddb", "vpaddw", "vpaddsb", "vpaddsw", "vpaddusb", "vpaddusw", "vpsubb", "vpsubw", "vpsubsb", "vpsubsw",
        "vpsubusb", "vpsubusw", "vpmullw", "vpmulhw", "vpmulhuw", "vpmulhrsw", "vpminsb", "vpminsw", "vpminub",
        "vpminuw", "vpmaxsb", "vpmaxsw", "vpmaxub", "vpmaxuw", "vpabsb", "vpabsw", "vpavgb", "vpavgw", "vpcmpeqb",
        "vpcmpeqw", "vpcmpgtb", "vpcmpgtw", "vpsllw", "vpsrlw", "vpsraw", "vpslldq", "vpsrldq", "vpshufb",
        "vpshufhw", "vpshuflw", "vpunpcklbw", "vpunpckhbw", "vpunpcklwd", "vpunpckhwd", "vpacksswb", "vpackuswb",
        "vpackssdw", "vpackusdw", "vpmaddubsw", "vpmaddwd", "vpsadbw", "vpalignr", "vpmovsxbw", "vpmovzxbw",
        "vpbroadcastb", "vpbroadcastw", "vpinsrb", "vpinsrw", "vpextrb", "vpextrw"};
    return beyond.count(m) != 0;
}

// Looks at the encoding alone, so a VEX-coded general-register instruction such as andn is
// reported as well.
std::string aboveReference(Instruction const& instruction)
{
    if (instruction.evex)
        return "EVEX form in the reference set";
    if (instruction.vex)
        return "VEX form in the reference set";
    return {};
}

// VEX forms pass the first test, yet kmovw is VEX-coded too (c5 f8 93 c1), so the register flags
// have to be checked separately.
std::string aboveAvx2Fma(Instruction const& instruction)
{
    if (instruction.evex)
        return "EVEX form in the AVX2 set";
    if (instruction.zmm)
        return "zmm register in the AVX2 set";
    if (instruction.opmask)
        return "opmask register in the AVX2 set";
    if (instruction.upperBankXmmYmm)
        return "xmm16-ymm31 register in the AVX2 set";
    return {};
}

// substr clamps its count, so a text shorter than the start simply compares unequal.
bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// AVX2's integer and whole-vector forms: any vp… form on ymm registers but
// AVX's own permutes and test, register-source broadcasts, the lane-crossing
// permutes, the integer inserts, extracts, blends and masked moves, the
// variable shifts and the gathers.
bool isAvx2Instruction(Instruction const& instruction)
{
    std::string_view const m = instruction.mnemonic;
    std::string_view const text = instruction.text;
    // Instruction::text still holds objdump's commentary, so it is cut off again before searching
    // for registers. Without '#' or '<' the whole text remains.
    std::string_view const operands = text.substr(0, text.find_first_of("#<"));
    bool const onYmm = operands.find("%ymm") != std::string_view::npos;
    // These begin with "vp" and work on ymm registers, yet belong to AVX itself.
    static std::set<std::string_view> const avxOwnOnYmm {"vpermilps", "vpermilpd", "vperm2f128", "vptest"};
    if (startsWith(m, "vp") && onYmm && avxOwnOnYmm.count(m) == 0)
        return true;
    if (startsWith(m, "vpbroadcast"))
        return true;
    // npos is the largest value, which makes one comparison enough. With "%xmm0,%ymm1" there is no
    // '(' and the test holds; with "(%rdi),%ymm0" there is no "%xmm" and it fails. AVX has only
    // the memory form.
    if ((m == "vbroadcastss" || m == "vbroadcastsd") && operands.find("%xmm") < operands.find('('))
        return true;
    // Listed by name so that they are found without a ymm operand too, as with vpblendd on xmm
    // registers.
    static std::set<std::string_view> const avx2Only {"vperm2i128", "vpermq", "vpermd", "vpermps", "vpermpd",
                                                       "vinserti128", "vextracti128", "vpblendd"};
    if (avx2Only.count(m) != 0)
        return true;
    // Stems cover the element-size variants, on xmm registers as well: "vpsllv" matches vpsllvd
    // and vpsllvq.
    for (auto stem : {"vpmaskmov", "vpsllv", "vpsrlv", "vpsrav", "vgather", "vpgather"})
        if (startsWith(m, stem))
            return true;
    return false;
}

// The operand order and element type follow the stem, and "vfmadd" also covers the alternating
// vfmaddsub forms.
bool isFma3Instruction(std::string_view m)
{
    for (auto stem : {"vfmadd", "vfmsub", "vfnmadd", "vfnmsub"})
        if (startsWith(m, stem))
            return true;
    return false;
}

// Serves both AVX rows, which differ only in the last test. A zmm addition is reported as an EVEX
// form, because the encoding is tested before the registers.
std::string aboveAvx(Instruction const& instruction, bool withFma)
{
    char const* const set = withFma ? "the AVX-with-FMA set" : "the AVX set";
    if (instruction.evex)
        return std::string("EVEX form in ") + set;
    if (instruction.zmm)
        return std::string("zmm register in ") + set;
    if (instruction.opmask)
        return std::string("opmask register in ") + set;
    if (instruction.upperBankXmmYmm)
        return std::string("xmm16-ymm31 register in ") + set;
    if (isAvx2Instruction(instruction))
        return std::string("AVX2 instruction in ") + set;
    if (! withFma && isFma3Instruction(instruction.mnemonic))
        return std::string("FMA3 instruction in ") + set;
    return {};
}

std::string aboveAvx512F(Instruction const& instruction)
{
    std::string_view const m = instruction.mnemonic;
    // kmovb %k1,%eax stops here, while kmovw is in the foundation list and goes on.
    if (! m.empty() && m[0] == 'k' && instruction.opmask && ! isFoundationMaskInstruction(m))
        return "opmask instruction of AVX-512BW or DQ";
    if (isBeyondFoundation(m))
        return "instruction of AVX-512BW, DQ or CD";
    // Either sign is enough, because a 512-bit form need not name a zmm register: vcvtpd2ps
    // (%rax),%ymm16 shows its width only in the encoding.
    bool const wide = instruction.zmm || instruction.evexBits == 512;
    if (wide && isBeyondFoundationOnZmm(m))
        return "512-bit form of AVX-512BW or DQ";
    // Below 512 bits, an EVEX form needs AVX-512VL unless it acts on one element. So vaddss
    // %xmm17,%xmm2,%xmm3 passes and vaddps %ymm17,%ymm2,%ymm3 does not. VEX forms never enter this
    // branch.
    if (instruction.evex && instruction.evexBits != 512 && ! isElementForm(m))
    {
        if (instruction.upperBankXmmYmm)
            return "packed form on xmm16-ymm31 (AVX-512VL)";
        // opmask is tested as well because a ymm compare writes a bare %k1 without any braces.
        if (instruction.masked || instruction.opmask)
            return "masked xmm or ymm form (AVX-512VL)";
        return "EVEX xmm or ymm form (AVX-512VL)";
    }
    return {};
}

} // namespace disassembly_guard_detail

std::optional<Instruction> parseObjdumpLine(std::string const& line)
{
    using namespace disassembly_guard_detail;
    auto const fields = splitOn(line, '\t');
    // An instruction line has an address ending in ':', the bytes and the text, parted by tabs.
    // Labels and headers have too few fields.
    if (fields.size() < 3 || fields[0].empty() || fields[0].back() != ':')
        return std::nullopt;
    auto const bytes = parseBytes(fields[1]);
    if (bytes.empty())
        return std::nullopt;

    Instruction instruction;
    instruction.text = fields[2];
    // Further tab-separated fields are joined back with a space, so no operand is lost.
    for (std::size_t k = 3; k < fields.size(); ++k)
        instruction.text += " " + fields[k];
    // What follows '#' or '<' is objdump's commentary, not operands.
    auto const commentary = instruction.text.find_first_of("#<");
    std::string const operands = instruction.text.substr(0, commentary);

    // Takes the first word that is no prefix: "notrack jmp *%rax" gives "jmp". The mnemonic stays
    // empty if there is none.
    for (auto const& word : splitOn(operands, ' '))
    {
        if (word.empty() || isPrefixWord(word))
            continue;
        instruction.mnemonic = word;
        break;
    }
    classifyEncoding(bytes, instruction);
    classifyRegisters(operands, instruction);
    return instruction;
}

std::string aboveSet(KernelRow row, Instruction const& instruction)
{
    using namespace disassembly_guard_detail;
    switch (row)
    {
        case KernelRow::reference: return aboveReference(instruction);
        case KernelRow::avx: return aboveAvx(instruction, false);
        case KernelRow::avxfma: return aboveAvx(instruction, true);
        case KernelRow::avx2fma: return aboveAvx2Fma(instruction);
        case KernelRow::avx512f: return aboveAvx512F(instruction);
    }
    // A row without a case gets a non-empty reason, so its instructions are reported rather than
    // let through.
    return "unknown row";
}

// Lines that do not parse are skipped silently, so an empty result is only meaningful if the
// caller also checks that instructions were read.
std::vector<std::string> instructionsAboveSet(KernelRow row, std::vector<std::string> const& disassembly)
{
    std::vector<std::string> found;
    for (auto const& line : disassembly)
        if (auto const instruction = parseObjdumpLine(line))
            if (auto const reason = aboveSet(row, *instruction); ! reason.empty())
                found.push_back(line + ": " + reason);
    return found;
}

} // namespace kernel_objects
