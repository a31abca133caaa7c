/*
 * Supplies the tests with the objects to examine and the means to examine them. Object paths come
 * from list files named by build macros, a path's folder decides its row, and the binutils
 * programs are run through a pipe with their output returned line by line.
 */
#include "tests/vector/objects/KernelObjects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace kernel_objects
{

std::vector<KernelRowInfo> const& kernelRows()
{
    static std::vector<KernelRowInfo> const rows {
        {KernelRow::reference, "reference", "sse41"},
        {KernelRow::avx, "avx", "avx"},
        {KernelRow::avxfma, "avxfma", "avxfma"},
        {KernelRow::avx2fma, "avx2fma", "avx2fma"},
        {KernelRow::avx512f, "avx512f", "avx512f"},
    };
    return rows;
}

// The slashes make the folder match whole: "/avx/" does not occur in a path through "/avx2fma/".
// Any path without a listed folder counts as reference.
KernelRow rowOfObject(std::string const& objectPath)
{
    for (auto const& info : kernelRows())
        if (objectPath.find(std::string("/") + info.folder + "/") != std::string::npos)
            return info.row;
    return KernelRow::reference;
}

char const* rowName(KernelRow row)
{
    for (auto const& info : kernelRows())
        if (info.row == row)
            return info.name;
    return "?";
}

std::vector<std::string> vectorLibraryObjects()
{
    return readListFile(VARN_KERNEL_OBJECTS_LIST);
}

std::string fixtureReferenceObject()
{
    auto const objects = readListFile(VARN_KERNEL_FIXTURE_REFERENCE_LIST);
    return objects.empty() ? std::string() : objects.front();
}

std::string fixtureWideObject()
{
    auto const objects = readListFile(VARN_KERNEL_FIXTURE_WIDE_LIST);
    return objects.empty() ? std::string() : objects.front();
}

std::string objdumpTool()
{
    return VARN_OBJDUMP;
}

std::string nmTool()
{
    return VARN_NM;
}

// Trims blanks and carriage returns and drops empty lines. A file that cannot be opened gives an
// empty list.
std::vector<std::string> readListFile(std::string const& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        auto const first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        auto const last = line.find_last_not_of(" \t\r");
        lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
}

std::vector<std::string> runTool(std::string const& tool, std::string const& arguments, std::string const& file)
{
    // The paths come from our own build folder; quoting keeps them one word.
    std::string const command = "'" + tool + "' " + arguments + " '" + file + "'";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        ADD_FAILURE() << "could not start: " << command;
        return lines;
    }
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    {
        // fgets returns at most 4095 characters, so a longer line arrives in pieces and is
        // collected until its newline.
        line += buffer;
        if (! line.empty() && line.back() == '\n')
        {
            line.pop_back();
            lines.push_back(std::move(line));
            // Brings the moved-from string back to a known empty state.
            line.clear();
        }
    }
    // Keeps a last line that has no newline.
    if (! line.empty())
        lines.push_back(line);
    int const status = ::pclose(pipe);
    // Records a failure without stopping, so the caller still gets the lines read so far.
    if (status == -1 || ! WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << command << " failed with status " << status;
    return lines;
}

} // namespace kernel_objects
