#include <benchmark/benchmark.h>

#include "terralux/bridge/operations.hpp"

// The fixed cost every page call pays: table lookup, JSON parse, envelope.
static void BM_DispatchVersion(benchmark::State& state) {
  for (auto _ : state) {
    auto reply = terralux::bridge::dispatch("sistema.versao", "{}");
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_DispatchVersion);

BENCHMARK_MAIN();
