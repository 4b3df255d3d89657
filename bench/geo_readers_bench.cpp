// Zone files of a large farm: 3,000 zones as a UTM shapefile with its .prj and as KML,
// and matching 3,000 zones with 3,000 GPS points.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "terralux/geo/casamento.hpp"
#include "terralux/geo/file_reader.hpp"
#include "terralux/geo/label_point.hpp"

namespace {

using namespace terralux::geo;

// 60 columns × 50 rows give the 3,000 zones that each read benchmark checks for.
constexpr int kSide = 60;  // 60 × 50 cells = 3,000 zones
constexpr int kRows = 50;
constexpr double kCell = 100;  // metres

const char* kUtm23SPrj =
    R"(PROJCS["SIRGAS_2000_UTM_Zone_23S",GEOGCS["GCS_SIRGAS_2000",DATUM["D_SIRGAS_2000",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",10000000.0],PARAMETER["Central_Meridian",-45.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])";

// le32 and be32 append a 32-bit value in little- or big-endian byte order, and f64 appends a
// double's bits little-endian; the shapefile header and records below mix both orders.
void le32(std::string& out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(char((v >> s) & 0xff));
}
void be32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xff));
}
void f64(std::string& out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int s = 0; s < 64; s += 8) out.push_back(char((bits >> s) & 0xff));
}

// A cell ring with 24 vertices (cells read from real files are rarely bare squares).
std::vector<std::pair<double, double>> cellRing(double x0, double y0, double side) {
  std::vector<std::pair<double, double>> ring;
  const int perEdge = 6;
  // Six points on each of four edges give 24 vertices; repeating the first point closes the ring
  // at 25 positions.
  for (int i = 0; i < perEdge; ++i) ring.push_back({x0, y0 + side * i / perEdge});  // west edge, up
  for (int i = 0; i < perEdge; ++i)
    ring.push_back({x0 + side * i / perEdge, y0 + side});  // north edge, east
  for (int i = 0; i < perEdge; ++i)
    ring.push_back({x0 + side, y0 + side - side * i / perEdge});  // east, down
  for (int i = 0; i < perEdge; ++i)
    ring.push_back({x0 + side - side * i / perEdge, y0});  // south, west
  ring.push_back(ring.front());
  return ring;  // clockwise
}

std::vector<ArquivoEntrada> utmShapefile() {
  std::string records;
  for (int cell = 0; cell < kSide * kRows; ++cell) {
    // Cells are 100 m apart from easting 500000, northing 8300000, so coordinates are projected
    // metres, described by the .prj returned with the files.
    const auto ring =
        cellRing(500000 + (cell % kSide) * kCell, 8300000 + (cell / kSide) * kCell, kCell);
    std::string content;
    // Record content is the shape type, a zeroed bounding box, one part, the point count, the
    // part's start index 0, then the points: 4 + 32 + 4 + 4 + 4 + 25·16 = 448 bytes.
    le32(content, 5);
    for (int i = 0; i < 4; ++i) f64(content, 0);
    le32(content, 1);
    le32(content, static_cast<uint32_t>(ring.size()));
    le32(content, 0);
    for (auto [x, y] : ring) {
      f64(content, x);
      f64(content, y);
    }
    be32(records, cell + 1);
    // Record lengths are counted in 16-bit words, so 448 bytes are written as 224.
    be32(records, static_cast<uint32_t>(content.size() / 2));
    records += content;
  }
  std::string shp;
  be32(shp, 9994);
  for (int i = 0; i < 5; ++i) be32(shp, 0);
  // The header written here is 100 bytes (4 + 20 + 4 + 4 + 4 + 64), and the file length counts it
  // plus the records in 16-bit words.
  be32(shp, static_cast<uint32_t>((100 + records.size()) / 2));
  le32(shp, 1000);
  le32(shp, 5);
  for (int i = 0; i < 8; ++i) f64(shp, 0);
  shp += records;

  std::string dbf;
  dbf.push_back(3);
  dbf += std::string(3, '\0');
  le32(dbf, kSide * kRows);
  // A header length of 97 is the 32-byte header, two 32-byte field descriptors and the terminator
  // byte after them. A record length of 19 is one flag byte plus the 10- and 8-character fields.
  dbf.push_back(char(32 * 3 + 1));
  dbf.push_back(0);
  dbf.push_back(1 + 10 + 8);
  dbf.push_back(0);
  dbf += std::string(20, '\0');
  // Each descriptor is 32 bytes: an 11-byte zero-padded name, the type, 4 zero bytes, the length,
  // then 15 zero bytes.
  for (auto [name, type, length] : {std::tuple{"AMOSTRA", 'C', 10}, std::tuple{"PH", 'N', 8}}) {
    std::string descriptor = name;
    descriptor.resize(11, '\0');
    descriptor.push_back(type);
    descriptor += std::string(4, '\0');
    descriptor.push_back(char(length));
    descriptor += std::string(15, '\0');
    dbf += descriptor;
  }
  dbf.push_back('\r');
  for (int cell = 0; cell < kSide * kRows; ++cell)
    dbf += fmt::format(" {:<10}{:>8.2f}", fmt::format("A{}", cell + 1), 5.0 + cell % 10 / 10.0);
  return {{"zonas.shp", shp}, {"zonas.dbf", dbf}, {"zonas.prj", kUtm23SPrj}};
}

std::string kmlOfZones() {
  std::string kml =
      "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Folder>";
  for (int cell = 0; cell < kSide * kRows; ++cell) {
    const auto ring =
        cellRing(-47.5 + (cell % kSide) * 0.001, -15.5 + (cell / kSide) * 0.001, 0.001);
    kml += fmt::format(
        "<Placemark id=\"z{0}\"><name>Zona {0}</name><ExtendedData><Data "
        "name=\"amostra\"><value>A{0}</value>"
        "</Data></ExtendedData><Polygon><outerBoundaryIs><LinearRing><coordinates>",
        cell + 1);
    // Writing the ring backwards turns the clockwise cells into counter-clockwise KML rings.
    for (auto it = ring.rbegin(); it != ring.rend(); ++it)
      kml += fmt::format("{:.6f},{:.6f},0 ", it->first, it->second);
    kml += "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>";
  }
  return kml + "</Folder></Document></kml>";
}

void BM_ReadUtmShapefileWithPrj(benchmark::State& state) {
  const auto files = utmShapefile();
  for (auto _ : state) {
    auto lista = lerArquivosZonas(files);
    // A wrong count marks the run as failed, rather than timing a reader that dropped zones.
    if (lista.zonas.size() != kSide * kRows) state.SkipWithError("wrong zone count");
    benchmark::DoNotOptimize(lista);
  }
}
BENCHMARK(BM_ReadUtmShapefileWithPrj)->Unit(benchmark::kMillisecond);

void BM_ReadKml(benchmark::State& state) {
  const std::vector<ArquivoEntrada> files{{"zonas.kml", kmlOfZones()}};
  for (auto _ : state) {
    auto lista = lerArquivosZonas(files);
    if (lista.zonas.size() != kSide * kRows) state.SkipWithError("wrong zone count");
    benchmark::DoNotOptimize(lista);
  }
}
BENCHMARK(BM_ReadKml)->Unit(benchmark::kMillisecond);

void BM_MatchByPoints(benchmark::State& state) {
  const auto zonas = lerArquivosZonas({{"zonas.kml", kmlOfZones()}}).zonas;
  std::vector<PontoColeta> pontos;
  std::vector<std::string> ids;
  for (int cell = 0; cell < kSide * kRows; ++cell) {
    // Points shuffled across the farm so zone order does not favour them.
    const int target = (cell * 7919) % (kSide * kRows);
    // The point sits 0.0004° east and 0.0006° north of its target cell's corner, inside the 0.001°
    // cell, and carries that cell's sample id.
    pontos.push_back({{-47.5 + (target % kSide) * 0.001 + 0.0004,
                       -15.5 + (target / kSide) * 0.001 + 0.0006, std::nullopt},
                      {{"amostra", fmt::format("A{}", target + 1)}}});
    // ids lists A1..A3000 in order, so every id has exactly one point to match.
    ids.push_back(fmt::format("A{}", cell + 1));
  }
  for (auto _ : state) {
    auto result = casarPorPontos(zonas, pontos, ids, "amostra");
    if (result.mapa.size() != kSide * kRows) state.SkipWithError("wrong match count");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_MatchByPoints)->Unit(benchmark::kMillisecond);

void BM_LabelPoints(benchmark::State& state) {
  const auto zonas = lerArquivosZonas({{"zonas.kml", kmlOfZones()}}).zonas;
  for (auto _ : state) {
    // Each iteration computes the label point of every zone: 3,000 calls.
    for (const auto& zona : zonas) benchmark::DoNotOptimize(labelPoint(zona.geometry));
  }
}
BENCHMARK(BM_LabelPoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
