#pragma once

// The object files of the vector library, sorted into the instruction-set rows
// that the disassembly guard and the symbol test check (test support).

#include <string>
#include <vector>

namespace kernel_objects
{

/** The instruction set that a row's objects may use. */
enum class KernelRow
{
    reference, // generic code and the SSE4.1 set: nothing VEX-encoded
    avx,       // AVX alone: no AVX2, FMA3 or AVX-512
    avxfma,    // AVX and FMA3: no AVX2 or AVX-512
    avx2fma,   // AVX2 and FMA3: nothing that needs AVX-512
    avx512f    // AVX-512F, AVX2 and FMA3: no VL, BW, DQ or CD form
};

struct KernelRowInfo
{
    KernelRow row;
    char const* name;
    /** The source folder whose units belong to the row; generic units have none. */
    char const* folder;
};

/** Every row, the reference first. A new set adds its row here. */
std::vector<KernelRowInfo> const& kernelRows();

/** The row of an object file: the set folder on its path, else the reference. */
KernelRow rowOfObject(std::string const& objectPath);

char const* rowName(KernelRow row);

/** The object files of the vector library, as the build lists them. */
std::vector<std::string> vectorLibraryObjects();

/** A fixture object compiled with the reference flags, calling an inline function out of line. */
std::string fixtureReferenceObject();

/** A fixture object with AVX-512 DQ and VL forms, calling the same inline function. */
std::string fixtureWideObject();

std::string objdumpTool();
std::string nmTool();

/** The lines of a file that name something, without surrounding blanks. */
std::vector<std::string> readListFile(std::string const& path);

/**
    Runs a tool on one file and returns its standard output, line by line;
    a non-zero exit status fails the calling test.
*/
std::vector<std::string> runTool(std::string const& tool, std::string const& arguments, std::string const& file);

} // namespace kernel_objects
