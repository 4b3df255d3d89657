/*
 * Benchmarks the per-zone recommendation computation in two ways: by a direct call, and through
 * the bridge's dispatch with a JSON body. It also times the evaluation of a single formula.
 * Laudos, zone pairs and product lists are built before each timed loop, so the loops measure only
 * the work itself. The bridge variant also pays for parsing and encoding JSON on the same inputs.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "terralux/agro/formula.hpp"
#include "terralux/agro/recommendation.hpp"
#include "terralux/bridge/operations.hpp"
#include "terralux/text/json.hpp"

namespace {

using namespace terralux::agro;

//! One sample per zone, surface and subsoil rows, values varying so every branch is taken.
Laudo laudoOf(int samples) {
  Laudo laudo;
  for (int sample_idx = 0; sample_idx < samples; ++sample_idx) {
    // f cycles through 0, 1/17, …, 16/17, so sample 5 gets vPercent 30 + 40·5/17 ≈ 41.8, and
    // sample 17 starts over at the lowest values.
    double f = (sample_idx % 17) / 17.0;
    AmostraLaudo surface;
    surface.id = "A" + std::to_string(sample_idx);
    surface.profundidade = {0, 20};
    surface.parametros.valores = {{"vPercent", 30 + 40 * f}, {"t", 6 + 4 * f},
                                  {"k", 0.05 + 0.2 * f},     {"pMehlich", 5 + 15 * f},
                                  {"b", 0.1 + 0.3 * f},      {"argilaPercent", 20 + 40 * f}};
    // Copying the surface row keeps its id, so both depth rows belong to one sample; only the
    // depth and the parameter map are replaced.
    AmostraLaudo subsoil = surface;
    subsoil.profundidade = {20, 40};
    subsoil.parametros.valores = {{"mPercent", 10 + 30 * f}, {"ca", 0.2 + 0.6 * f}};
    laudo.amostras.push_back(surface);
    laudo.amostras.push_back(subsoil);
  }
  return laudo;
}

std::vector<Produto> productsWithFormulas() {
  std::vector<Produto> produtos = produtosPadrao();
  for (const auto& formula : formulasExemplo()) {
    // Each example formula becomes a custom-type product that refers to it by formula id;
    // anexarExpressoes then gets the whole list together with the formulas.
    produtos.push_back({"p-" + formula.id,
                        formula.nome,
                        "kg/ha",
                        kTipoPersonalizada,
                        {},
                        formula.id,
                        std::nullopt});
  }
  return anexarExpressoes(produtos, formulasExemplo());
}

// 2,000 zones × (15 default products + 3 custom formulas), maintenance with a yield.
void BM_RecomendacoesPorZona(benchmark::State& state) {
  const int zones = static_cast<int>(state.range(0));
  Laudo laudo = laudoOf(zones);
  std::vector<ParZona> pares;
  for (int zone_idx = 0; zone_idx < zones; ++zone_idx) {
    // Zone z<i> is paired with sample A<i>, the id laudoOf gives it, so every zone finds its
    // sample.
    pares.push_back({"z" + std::to_string(zone_idx), "A" + std::to_string(zone_idx)});
  }
  auto produtos = productsWithFormulas();
  for (auto _ : state) {
    auto results = recomendacoesPorZona(laudo, pares, produtos, 3.6);
    benchmark::DoNotOptimize(results);
  }
  // Items are zone-product pairs: the zone count times the product count, per iteration.
  state.SetItemsProcessed(state.iterations() * zones * static_cast<int64_t>(produtos.size()));
}
BENCHMARK(BM_RecomendacoesPorZona)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same call as the page makes it: JSON in, JSON out through the bridge.
void BM_RecomendacoesPorZonaBridge(benchmark::State& state) {
  const int zones = static_cast<int>(state.range(0));
  nlohmann::json pares = nlohmann::json::array();
  for (int zone_idx = 0; zone_idx < zones; ++zone_idx) {
    pares.push_back({{"zonaId", "z" + std::to_string(zone_idx)},
                     {"identificacao", "A" + std::to_string(zone_idx)}});
  }
  // The body is serialised once, outside the loop, so each iteration pays only for what dispatch
  // does with it.
  std::string body = terralux::text::dumpJson({{"laudo", laudoOf(zones)},
                                               {"pares", pares},
                                               {"produtos", productsWithFormulas()},
                                               {"produtividade", 3.6}});
  for (auto _ : state) {
    auto reply = terralux::bridge::dispatch("agro.recomendacoesPorZona", body);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_RecomendacoesPorZonaBridge)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_AvaliarFormula(benchmark::State& state) {
  const Variaveis variables{{"V", 50}, {"T", 8}};
  const std::string expression = formulasExemplo()[1].expressao;
  for (auto _ : state) benchmark::DoNotOptimize(avaliarFormula(expression, variables));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AvaliarFormula);

}  // namespace

BENCHMARK_MAIN();
