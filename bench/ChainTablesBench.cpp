// Unpacking of the constant chain tables: the ten hiss curves and fourteen
// magnitude responses inflated from their stored delta records, as the first
// engine build does once. Figures: the time for all of them in milliseconds,
// and against plainly reading the same stored bytes, timed in the same run.

#include "bench/BenchSupport.h"

#include "product/tables/StoredDeltaRecords.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace chain_tables_bench {

namespace
{

template <std::size_t N>
void unpackAll(std::array<QVLStoredDeltaRecord, N> const& records, std::vector<double>& destination)
{
    std::size_t const length = destination.size() / N;
    for (std::size_t k = 0; k < N; ++k)
        unpackStoredRecord(records[k], std::span(destination).subspan(k * length, length));
    benchsupport::keep(destination.back());
}

template <std::size_t N>
std::uint64_t byteSum(std::array<QVLStoredDeltaRecord, N> const& records)
{
    std::uint64_t sum = 0;
    for (auto const& record : records)
        for (auto byte : record.bytes)
            sum += byte;
    return sum;
}

void BM_unpackChainTables(benchmark::State& state)
{
    std::vector<double> hiss(10 * 1025), tape(10 * 8192), tube(4 * 8192);
    auto unpack = [&] {
        unpackAll(hissCurveRecords, hiss);
        unpackAll(tapeResponseRecords, tape);
        unpackAll(tubeResponseRecords, tube);
    };
    auto read = [] {
        benchsupport::keep(byteSum(hissCurveRecords) + byteSum(tapeResponseRecords) + byteSum(tubeResponseRecords));
    };
    for (auto _ : state)
        unpack();

    double const unpackNs = benchsupport::nanosecondsPerCall(unpack, 5);
    double const readNs = benchsupport::nanosecondsPerCall(read, 200);
    state.counters["unpack_ms"] = unpackNs / 1e6;
    state.counters["vs_plain_read"] = unpackNs / readNs;
}

BENCHMARK(BM_unpackChainTables)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace chain_tables_bench
