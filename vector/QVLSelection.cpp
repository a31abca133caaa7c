#include "vector/QVLSelection.h"

#include "vector/QVLAVX.h"
#include "vector/QVLAVX2FMA.h"
#include "vector/QVLAVX512F.h"
#include "vector/QVLAVXFMA.h"
#include "vector/QVLCPUDetect.h"
#include "vector/QVLSSE41.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

QVLSIMD* vQVL_currentSIMD = nullptr;

QVLSIMD::~QVLSIMD() = default;

namespace
{

// A plain array, not a std::string: the start-up step runs before any
// dynamically initialised object of the image has been constructed.
constinit char gStartupFailure[128] = {};

void recordStartupFailure(char const* text)
{
    std::snprintf(gStartupFailure, sizeof gStartupFailure, "%s", text);
}

// Creating a set runs none of its kernels.
std::unique_ptr<QVLSIMD> createKernel(QVLKernelChoice choice)
{
    switch (choice)
    {
    case QVLKernelChoice::None:
        return nullptr;
    case QVLKernelChoice::SSE41:
        return std::make_unique<QVLSSE41>();
    case QVLKernelChoice::AVX:
        return std::make_unique<QVLAVX>();
    case QVLKernelChoice::AVXFMA:
        return std::make_unique<QVLAVXFMA>();
    case QVLKernelChoice::AVX2FMA:
        return std::make_unique<QVLAVX2FMA>();
    case QVLKernelChoice::AVX512F:
        return std::make_unique<QVLAVX512F>();
    }
    return nullptr;
}

// The earliest initialiser, not the last one: ELF gives no way to run after
// every other static initialiser of the image, so the kernel is installed
// before all of them and none can meet a null pointer. It lives in the unit
// that defines vQVL_currentSIMD because the linker keeps an object file of a
// static library only when something references it; every user of the kernel
// references the pointer, and so pulls this initialiser in.
//
// No exit handler deletes the kernel: the object is stateless and holds no
// resource, so leaving it alive costs nothing, while deleting it would leave
// a thread still running at exit calling through freed memory.
__attribute__((constructor(101))) void installKernelAtLoad()
{
    vQVL_installStartupKernel();
}

} // namespace

QVLKernelChoice vQVL_kernelChoice(int level, bool fma)
{
    if (level >= 9 && fma)
        return QVLKernelChoice::AVX512F;
    if (level >= 8)
        return fma ? QVLKernelChoice::AVX2FMA : QVLKernelChoice::AVX;
    if (level == 7)
        return fma ? QVLKernelChoice::AVXFMA : QVLKernelChoice::AVX;
    if (level >= 5)
        return QVLKernelChoice::SSE41;
    return QVLKernelChoice::None;
}

std::unique_ptr<QVLSIMD> vQVL_selectSIMD()
{
    auto choice = vQVL_kernelChoice(QVLCPUDetect::instrset_detect(), QVLCPUDetect::hasFMA3());
    if (choice == QVLKernelChoice::None)
        throw std::runtime_error("vQVL: CPU does not support SSE3");
    return createKernel(choice);
}

std::unique_ptr<QVLSIMD> GetSIMDFor(int level, bool fma)
{
    return createKernel(vQVL_kernelChoice(level, fma));
}

bool vQVL_vSSETestInit(int level, bool fma)
{
    if (vQVL_kernelChoice(level, fma) == QVLKernelChoice::None)
        return false;
    if (QVLCPUDetect::instrset_detect() < level)
        return false;
    if (fma && ! QVLCPUDetect::hasFMA3())
        return false;

    // Created before the old one is deleted, so a failed allocation leaves the
    // current kernel in place instead of a dangling pointer.
    auto replacement = createKernel(vQVL_kernelChoice(level, fma));
    delete vQVL_currentSIMD;
    vQVL_currentSIMD = replacement.release();
    return true;
}

bool vQVL_wrapperReset()
{
    return vQVL_vSSETestInit(QVLCPUDetect::instrset_detect(), QVLCPUDetect::hasFMA3());
}

void vQVL_vInit()
{
}

// An exception escaping a static initialiser would end the host process, so
// the failure is recorded instead and the plug-in can start in pass-through.
void vQVL_installStartupKernel()
{
    try
    {
        vQVL_currentSIMD = vQVL_selectSIMD().release();
        recordStartupFailure("");
    }
    catch (std::exception const& e)
    {
        vQVL_currentSIMD = nullptr;
        recordStartupFailure(e.what());
    }
    catch (...)
    {
        vQVL_currentSIMD = nullptr;
        recordStartupFailure("vQVL: kernel selection failed");
    }
}

char const* vQVL_startupFailure()
{
    return gStartupFailure;
}
