// Export hot paths: the dose KMZ (3,000 zones × 15 products), the dose shapefiles, and the
// recommendation PDF for 200 zones. bench/anchors/export/run.mjs times the same inputs through
// the anchors (JSZip and Node's zlib, GDAL, jsPDF + AutoTable) and prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "terralux/export/kmz_writer.hpp"
#include "terralux/export/pdf_reports.hpp"
#include "terralux/export/shapefile_writer.hpp"
#include "terralux/export/zip_archive.hpp"
#include "terralux/text/json.hpp"

namespace ex = terralux::exporting;

namespace {

// Number of dose fields per zone; zonasGrade and campos both build the field names from it, so the
// exported columns match the zone properties.
constexpr int kProdutos = 15;

//! `n` grid cells of about 1 ha, each a closed ring of 9 positions (a cell clipped at a corner),
//! with one dose per product.
nlohmann::json zonasGrade(int n) {
  nlohmann::json zonas = nlohmann::json::array();
  // lado is the side of the smallest square grid that holds n cells: for 3,000 it is ceil(54.77) =
  // 55, so zone 2999 lands in column 29, row 54.
  const int lado = static_cast<int>(std::ceil(std::sqrt(n)));
  for (int idx = 0; idx < n; ++idx) {
    const double x = -47.5 + (idx % lado) * 0.001;
    const double y = -15.5 + (idx / lado) * 0.001;
    nlohmann::json anel = nlohmann::json::array();
    for (int v = 0; v < 8; ++v) {
      // Eight positions on a circle of radius 0.0005° centred in the 0.001° cell; repeating the
      // first one closes the ring at 9 positions.
      const double a = 2 * M_PI * v / 8;
      anel.push_back({x + 0.0005 + 0.0005 * std::cos(a), y + 0.0005 + 0.0005 * std::sin(a)});
    }
    anel.push_back(anel.front());
    nlohmann::json props = nlohmann::json::object();
    // Doses fall in 100..999 and vary by zone and product: zone 1, product 2 gives 100 + (37 + 22)
    // % 900 = 159.
    for (int p = 0; p < kProdutos; ++p) props["Produto " + std::to_string(p) + " (kg/ha)"] = 100 + (idx * 37 + p * 11) % 900;
    zonas.push_back({{"id", "z" + std::to_string(idx)},
                     {"nome", "Zona " + std::to_string(idx + 1)},
                     {"geometry", {{"type", "Polygon"}, {"coordinates", {anel}}}},
                     {"propriedades", props}});
  }
  return zonas;
}

std::vector<ex::CampoMapa> campos() {
  std::vector<ex::CampoMapa> out;
  // These names must equal the property keys built in zonasGrade, or the exporters find no doses.
  for (int p = 0; p < kProdutos; ++p) out.push_back({"Produto " + std::to_string(p) + " (kg/ha)", std::nullopt});
  return out;
}

//! Writes the inputs once so the anchors time exactly the same data.
void salvarEntradas(const nlohmann::json& zonas3000, const nlohmann::json& relatorio) {
  // Nothing is written unless TERRALUX_BENCH_INPUTS is set; files go into that directory, and
  // ofstream truncates any earlier ones.
  const char* dir = std::getenv("TERRALUX_BENCH_INPUTS");
  if (!dir) return;
  std::ofstream(std::string(dir) + "/zonas.json") << zonas3000.dump();
  std::ofstream(std::string(dir) + "/relatorio.json") << relatorio.dump();
  // The KML text is saved too, so an anchor can compress exactly what this writer produces.
  std::ofstream(std::string(dir) + "/doc.kml") << ex::kmlDoses(ex::lerZonasMapa(zonas3000), campos(), std::string("Bench"));
}

const nlohmann::json& zonas3000() {
  // Built on first use and shared by every benchmark here, so the 3,000-zone grid is generated
  // once per run.
  static const nlohmann::json zonas = zonasGrade(3000);
  return zonas;
}

nlohmann::json entradaRelatorio() {
  nlohmann::json zonas = zonasGrade(200);
  std::vector<std::string> nomes;
  // The report takes the first four dose fields, and the first of them also colours the map.
  for (int p = 0; p < 4; ++p) nomes.push_back("Produto " + std::to_string(p) + " (kg/ha)");
  nlohmann::json solo = nlohmann::json::array();
  for (int idx = 0; idx < 200; ++idx) solo.push_back({{"zona", "Zona " + std::to_string(idx + 1)}, {"ph", 5.1}, {"v", 48}, {"p", 12.5}, {"k", 0.15}});
  return {{"org", "Bench"}, {"produtor", "Produtor"}, {"fazenda", "Fazenda"}, {"nomeAnalise", "Bench"},
          {"zonas", zonas}, {"camposDose", nomes}, {"campoCor", nomes[0]}, {"analiseSolo", solo}};
}

void BM_KmzDoses3000x15(benchmark::State& state) {
  const auto zonas = ex::lerZonasMapa(zonas3000());
  const auto lista = campos();
  // Called before the timed loop, so writing the inputs never counts toward the measurement.
  salvarEntradas(zonas3000(), entradaRelatorio());
  for (auto _ : state) benchmark::DoNotOptimize(ex::kmzDoses(zonas, lista, std::string("Bench")));
}
BENCHMARK(BM_KmzDoses3000x15)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipDeflateOnlyOfTheKml(benchmark::State& state) {
  // The KML is produced once, leaving only archive building and compression in the loop; kml_bytes
  // reports its size.
  const std::string kml = ex::kmlDoses(ex::lerZonasMapa(zonas3000()), campos(), std::string("Bench"));
  state.counters["kml_bytes"] = static_cast<double>(kml.size());
  for (auto _ : state) {
    ex::ZipArchive zip;
    zip.addFile("doc.kml", kml);
    benchmark::DoNotOptimize(zip.finish());
  }
}
BENCHMARK(BM_ZipDeflateOnlyOfTheKml)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShapefilesDoses3000x15(benchmark::State& state) {
  const auto zonas = ex::lerZonasMapa(zonas3000());
  const auto lista = campos();
  for (auto _ : state) benchmark::DoNotOptimize(ex::shapefilesDoses(zonas, lista, std::string("Bench")));
}
BENCHMARK(BM_ShapefilesDoses3000x15)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bridge's whole path: the zones arrive as JSON text, as the GDAL anchor reads its GeoJSON.
void BM_ShapefilesDoses3000x15FromJson(benchmark::State& state) {
  const std::string texto = zonas3000().dump();
  const auto lista = campos();
  for (auto _ : state) {
    // Parsing and reading the zones sit inside the loop, so the time covers the whole
    // JSON-to-shapefile path.
    const auto zonas = ex::lerZonasMapa(terralux::text::parseJson(texto));
    benchmark::DoNotOptimize(ex::shapefilesDoses(zonas, lista, std::string("Bench")));
  }
}
BENCHMARK(BM_ShapefilesDoses3000x15FromJson)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShapefileOneField3000(benchmark::State& state) {
  const auto zonas = ex::lerZonasMapa(zonas3000());
  for (auto _ : state) benchmark::DoNotOptimize(ex::shapefilePoligonos(zonas, "Produto 0 (kg/ha)"));
}
BENCHMARK(BM_ShapefileOneField3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RelatorioPdf200Zonas(benchmark::State& state) {
  // The conversion to RelatorioEntrada happens once; only PDF generation is timed.
  const auto entrada = entradaRelatorio().get<ex::RelatorioEntrada>();
  for (auto _ : state) benchmark::DoNotOptimize(ex::gerarRelatorioPdf(entrada));
}
BENCHMARK(BM_RelatorioPdf200Zonas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
