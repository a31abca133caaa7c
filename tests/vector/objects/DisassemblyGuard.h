#pragma once

// Which instructions of `objdump -d -w` output lie above a kernel row's
// instruction set (test support for the disassembly guard).

#include "tests/vector/objects/KernelObjects.h"

#include <optional>
#include <string>
#include <vector>

namespace kernel_objects
{

/** One disassembled instruction: its encoding class and what its text names. */
struct Instruction
{
    std::string text;
    std::string mnemonic;
    bool vex = false;
    bool evex = false;
    /** Vector length of an EVEX form in bits (embedded rounding counts as 512). */
    unsigned evexBits = 0;
    bool masked = false;
    bool zmm = false;
    bool opmask = false;
    /** xmm16 to xmm31 or ymm16 to ymm31. */
    bool upperBankXmmYmm = false;
};

/** The instruction on one line of `objdump -d -w`, or none for labels, headers and blanks. */
std::optional<Instruction> parseObjdumpLine(std::string const& line);

/** Why the row's set lacks the instruction, or an empty text when the row may use it. */
std::string aboveSet(KernelRow row, Instruction const& instruction);

/** Every instruction of the disassembly above the row's set, as "line: reason". */
std::vector<std::string> instructionsAboveSet(KernelRow row, std::vector<std::string> const& disassembly);

} // namespace kernel_objects
