/*
 * Selects FFTW's fftwf_ or fftw_ calls at compile time from the sample type. FftPlans allocates
 * buffers here, plans on them, then runs those plans on other arrays through the execute overloads
 * that take pointers. No lock is taken here, so callers must serialise planning and destroying
 * themselves.
 */
#pragma once

#include <fftw3.h>

namespace vdsp
{

/** FFTW's float and double interfaces under one name per call, so the set-up code is written once. */
template <typename T>
struct FftwApi;

template <>
struct FftwApi<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;

    // Memory comes with the alignment FFTW's SIMD code wants and must go back through release, not
    // free or delete.
    static void* allocate(size_t bytes) { return fftwf_malloc(bytes); }
    static void release(void* p) { fftwf_free(p); }
    // Equal results for two pointers mean a plan made on one may run on the other.
    static int alignmentOf(float* p) { return fftwf_alignment_of(p); }
    static Plan plan(int n, Complex* in, Complex* out, int sign, unsigned flags) { return fftwf_plan_dft_1d(n, in, out, sign, flags); }
    static Plan planRealToComplex(int n, float* in, Complex* out, unsigned flags) { return fftwf_plan_dft_r2c_1d(n, in, out, flags); }
    static Plan planComplexToReal(int n, Complex* in, float* out, unsigned flags) { return fftwf_plan_dft_c2r_1d(n, in, out, flags); }
    static void execute(Plan p) { fftwf_execute(p); }
    static void execute(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
    static void execute(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
    static void execute(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
    static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

template <>
struct FftwApi<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;

    static void* allocate(size_t bytes) { return fftw_malloc(bytes); }
    static void release(void* p) { fftw_free(p); }
    static int alignmentOf(double* p) { return fftw_alignment_of(p); }
    static Plan plan(int n, Complex* in, Complex* out, int sign, unsigned flags) { return fftw_plan_dft_1d(n, in, out, sign, flags); }
    // Writes n/2 + 1 bins: n = 16384 gives 8193 bins, or 16386 doubles.
    static Plan planRealToComplex(int n, double* in, Complex* out, unsigned flags) { return fftw_plan_dft_r2c_1d(n, in, out, flags); }
    // Without FFTW_PRESERVE_INPUT, running this plan may overwrite the bins in its input, so they
    // must be refilled before each run.
    static Plan planComplexToReal(int n, Complex* in, double* out, unsigned flags) { return fftw_plan_dft_c2r_1d(n, in, out, flags); }
    static void execute(Plan p) { fftw_execute(p); }
    static void execute(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
    static void execute(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
    static void execute(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
    static void destroy(Plan p) { fftw_destroy_plan(p); }
};

} // namespace vdsp
