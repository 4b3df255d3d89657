// Zoning hot paths: IDW over a field, raster zoning and its contour step, grid zoning.
// With TERRALUX_BENCH_INPUTS set, the inputs are also written there as JSON so the
// anchors in bench/anchors/zoning/ run on exactly the same data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>

#include "terralux/geo/area.hpp"
#include "terralux/geo/bbox.hpp"
#include "terralux/geo/contours.hpp"
#include "terralux/geo/geos.hpp"
#include "terralux/geo/grid_zoning.hpp"
#include "terralux/geo/idw.hpp"
#include "terralux/geo/raster_zoning.hpp"

namespace geo = terralux::geo;
namespace geos = terralux::geo::geos;

namespace {

// Centre of both synthetic fields; its latitude also sets how many metres one degree of longitude
// spans.
constexpr double kCentreLon = -47.9, kCentreLat = -15.8;

// A linear congruential generator. The unsigned multiply-add wraps modulo 2^32, and dividing by
// 2^32 maps the state into [0, 1). The same seed gives the same sequence on every run.
struct Lcg {
  std::uint32_t state;
  double next() {
    state = 1664525u * state + 1013904223u;
    return state / 4294967296.0;
  }
};

//! A wobbly ellipse of `vertices` positions with semi-axes in metres.
geo::AreaGeometry fieldPolygon(double eastM, double northM, int vertices = 500) {
  // At latitude -15.8° the cosine is about 0.962, so one degree of longitude spans about 107,100
  // m, against 111,320 m for latitude.
  const double metresPerLon = 111320 * std::cos(kCentreLat * std::numbers::pi / 180);
  geo::Ring ring;
  for (int vertex = 0; vertex < vertices; ++vertex) {
    const double theta = 2 * std::numbers::pi * vertex / vertices;
    // wobble stays between 0.91 and 1.09; its 7- and 13-fold terms bend the ellipse so the outline
    // is no plain conic.
    const double wobble = 1 + 0.06 * std::sin(7 * theta) + 0.03 * std::cos(13 * theta);
    ring.push_back({kCentreLon + eastM * wobble * std::cos(theta) / metresPerLon,
                    kCentreLat + northM * wobble * std::sin(theta) / 111320, {}});
  }
  ring.push_back(ring.front());
  return geo::AreaGeometry::polygon({ring});
}

//! The ~1.2 km × 0.8 km field of the IDW and contour inputs.
const geo::AreaGeometry& smallField() {
  static const geo::AreaGeometry field = fieldPolygon(600, 400);
  return field;
}
//! About 1,000 ha for grid zoning.
const geo::AreaGeometry& largeField() {
  // Semi-axes of 2000 m and 1591 m give π·2000·1591 ≈ 9.996 km², about 1,000 ha before the wobble.
  static const geo::AreaGeometry field = fieldPolygon(2000, 1591);
  return field;
}
// A third of a hectare per cell, about 3,000 cells over 1,000 ha.
constexpr double kGridHa = 1000.0 / 3000;

std::vector<geo::AmostraInterpolacao> samples(int count) {
  const geo::BBox box = *geo::bbox(smallField());
  // Seeding with the count makes each sample set repeatable, so writeInputs exports the very
  // points the benchmarks use.
  Lcg random{static_cast<std::uint32_t>(count)};
  std::vector<geo::AmostraInterpolacao> out;
  for (int sample = 0; sample < count; ++sample) {
    // Points are uniform over the field's bounding box, so some fall outside the ellipse; values
    // lie in [4, 7).
    const double lon = box.west + random.next() * (box.east - box.west);
    const double lat = box.south + random.next() * (box.north - box.south);
    out.push_back({lon, lat, 4 + 3 * random.next()});
  }
  return out;
}

//! Smooth vigour-like values on a size × size grid, and their 7 classes.
std::vector<double> smoothValues(int size) {
  std::vector<double> values;
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      // Values are row-major. x and y span 0..12 whatever the size, so a larger grid samples the
      // same surface more finely.
      const double x = 12.0 * col / size, y = 12.0 * row / size;
      values.push_back(0.5 + 0.25 * std::sin(x) * std::cos(0.7 * y) + 0.1 * std::sin(2.3 * x + 1.7 * y));
    }
  }
  return values;
}

std::vector<std::uint8_t> classGrid(int size) {
  std::vector<std::uint8_t> labels;
  for (double value : smoothValues(size)) {
    // Classes are 0.1-wide bands from 0.15. A value of 0.5 gives 0.35/0.1 = 3.5, truncated to 3,
    // plus 1: class 4. clamp keeps every result in 1..7.
    labels.push_back(static_cast<std::uint8_t>(std::clamp(static_cast<int>((value - 0.15) / 0.1) + 1, 1, 7)));
  }
  return labels;
}

geo::Raster smoothRaster(int size) {
  geo::Raster raster;
  raster.largura = raster.altura = size;
  raster.bbox = *geo::bbox(smallField());
  raster.valores = smoothValues(size);
  return raster;
}

struct Squares {
  std::vector<geos::GeometryPtr> cells;
  double dx = 0, dy = 0;
};

//! Squares of `ha` hectares over the field's box, sharing their grid-line coordinates.
Squares squaresOver(const geo::AreaGeometry& field, double ha) {
  const geo::BBox box = *geo::bbox(field);
  // Side of a square of ha hectares, in metres: for a third of a hectare, sqrt(3333.3) ≈ 57.7 m.
  const double side = std::sqrt(ha * 10000);
  Squares out;
  out.dy = side / 111320;
  // dx is widened by the cosine of the box's middle latitude, so the squares are about as wide as
  // tall on the ground.
  out.dx = side / (111320 * std::cos((box.south + box.north) / 2 * std::numbers::pi / 180));
  // Squares step from the south-west corner by dx and dy, so the last column and row can reach
  // past the box.
  for (double x = box.west; x < box.east; x += out.dx) {
    for (double y = box.south; y < box.north; y += out.dy) {
      geo::Ring ring{{x, y, {}}, {x + out.dx, y, {}}, {x + out.dx, y + out.dy, {}}, {x, y + out.dy, {}}, {x, y, {}}};
      out.cells.push_back(geos::toGeos(geo::Polygon{ring}));
    }
  }
  return out;
}

void writeInputs() {
  const char* dir = std::getenv("TERRALUX_BENCH_INPUTS");
  if (!dir) return;
  auto write = [&](const std::string& name, const nlohmann::json& value) {
    std::ofstream(std::string(dir) + "/" + name) << value.dump();
  };
  write("field.json", smallField());
  // The large field is written with its cell size, so a grid anchor uses the same kGridHa.
  write("large_field.json", {{"geometry", largeField()}, {"haCelula", kGridHa}});
  for (int count : {50, 200, 1000}) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& sample : samples(count)) {
      list.push_back({{"lon", sample.lon}, {"lat", sample.lat}, {"valor", sample.valor}});
    }
    write("samples_" + std::to_string(count) + ".json", list);
  }
  // These are the same label grids the contour benchmark traces at 240 and 1000.
  for (int size : {240, 1000}) write("classes_" + std::to_string(size) + ".json", classGrid(size));
}

//! The IDW grid of the field at the largest resolution, and the cells inside it.
struct IdwGrid {
  geo::BBox box;
  int columns = 0, rows = 0;
  std::vector<std::uint8_t> mask;
};

IdwGrid idwGrid(int longSide) {
  IdwGrid grid;
  grid.box = *geo::bbox(smallField());
  const double width = grid.box.east - grid.box.west, height = grid.box.north - grid.box.south;
  grid.columns = longSide;
  // Rows follow the box's aspect ratio in degrees, rounded to the nearest integer; the long side
  // sets the column count.
  grid.rows = static_cast<int>(std::floor(longSide * height / width + 0.5));
  // The mask has one byte per cell, row-major; a nonzero byte marks a cell the kernel computes
  // when maskedOnly is set.
  grid.mask = geo::detail::fieldMask(smallField(), grid.box, grid.columns, grid.rows);
  return grid;
}

void runKernel(benchmark::State& state, const IdwGrid& grid, bool maskedOnly) {
  const auto list = samples(static_cast<int>(state.range(0)));
  std::vector<double> lons, lats, values;
  for (const auto& sample : list) {
    lons.push_back(sample.lon);
    lats.push_back(sample.lat);
    values.push_back(sample.valor);
  }
  const double dx = (grid.box.east - grid.box.west) / grid.columns;
  const double dy = (grid.box.north - grid.box.south) / grid.rows;
  const geo::detail::IdwSamples idwSamples{lons.data(), lats.data(), values.data(), values.size()};
  // The centres of the cells to compute, row by row, as interpolation lists them.
  std::vector<std::vector<double>> rowXs(grid.rows);
  std::int64_t cells = 0;
  for (int row = 0; row < grid.rows; ++row) {
    for (int col = 0; col < grid.columns; ++col) {
      // Skipped cells leave no entry, so a row of rowXs can be shorter than the column count, or
      // empty.
      if (maskedOnly && !grid.mask[static_cast<size_t>(row) * grid.columns + col]) continue;
      // Cell centres sit half a step in from the west edge. Rows count from the north, matching
      // the y computed in the loop.
      rowXs[row].push_back(grid.box.west + (col + 0.5) * dx);
      ++cells;
    }
  }
  std::vector<double> means;
  for (auto _ : state) {
    for (int row = 0; row < grid.rows; ++row) {
      const double y = grid.box.north - (row + 0.5) * dy;
      geo::detail::idwRow(y, rowXs[row], idwSamples, 2, means);
      benchmark::DoNotOptimize(means.data());
    }
  }
  // Pairs per iteration are computed cells times sample count; kIsIterationInvariantRate
  // multiplies this by the iterations and divides by the elapsed time.
  state.counters["pairs_per_s"] = benchmark::Counter(static_cast<double>(cells) * state.range(0),
                                                     benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cells"] = static_cast<double>(cells);
}

}  // namespace

static void BM_IdwKernel(benchmark::State& state) {
  // Static, so the 240-column grid and its mask are built once and shared by all three sample
  // counts.
  static const IdwGrid grid = idwGrid(240);
  runKernel(state, grid, true);
}
BENCHMARK(BM_IdwKernel)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every cell of a 960 × 960 grid, as gdal_grid computes it, for pairs per second.
static void BM_IdwKernel960(benchmark::State& state) {
  static const IdwGrid grid = [] {
    IdwGrid square = idwGrid(960);
    // Rows are forced to 960 whatever the field's aspect ratio. The mask built for the rounded row
    // count is never read here, because maskedOnly is false.
    square.rows = 960;
    return square;
  }();
  runKernel(state, grid, false);
}
BENCHMARK(BM_IdwKernel960)->Arg(1000)->Unit(benchmark::kMillisecond);

static void BM_FieldMask(benchmark::State& state) {
  // The grid is built outside the loop, so only the mask computation is timed.
  const IdwGrid grid = idwGrid(240);
  for (auto _ : state) {
    benchmark::DoNotOptimize(geo::detail::fieldMask(smallField(), grid.box, grid.columns, grid.rows));
  }
}
BENCHMARK(BM_FieldMask)->Unit(benchmark::kMillisecond);

static void BM_Interpolar(benchmark::State& state) {
  const auto list = samples(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(geo::interpolar(list, smallField(), {240.0, 2.0, {}, {}}));
  }
}
BENCHMARK(BM_Interpolar)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

static void BM_ZonearRaster(benchmark::State& state) {
  const geo::Raster raster = smoothRaster(240);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        geo::zonearRaster(raster, {static_cast<double>(state.range(0)), 0.5}, geo::Validade::Ndvi));
  }
}
BENCHMARK(BM_ZonearRaster)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

// The contour step alone: every class outline of a 7-class grid in one pass.
static void BM_Contours(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const auto labels = classGrid(size);
  for (auto _ : state) benchmark::DoNotOptimize(geo::traceClassOutlines(labels, size, size, 7));
  // Counts size² cells per iteration as a rate, so 1000 reports a million cells per iteration.
  state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(size) * size,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Contours)->Arg(240)->Arg(1000)->Unit(benchmark::kMillisecond);

// Clipping ~3,800 squares of a third of a hectare to a 1,000 ha field.
static void BM_GridClip(benchmark::State& state) {
  auto handle = geos::context();
  const Squares squares = squaresOver(largeField(), kGridHa);
  const auto boundary = geos::toGeos(largeField());
  for (auto _ : state) {
    // Preparing inside the loop puts the preparation cost into each iteration.
    geos::PreparedPtr prepared(GEOSPrepare_r(handle, boundary.get()));
    int kept = 0;
    for (const auto& cell : squares.cells) {
      // Squares wholly inside count without clipping; only squares crossing the boundary pay for
      // an intersection, and squares that miss the field are dropped.
      if (GEOSPreparedContains_r(handle, prepared.get(), cell.get()) == 1) {
        ++kept;
      } else if (GEOSPreparedIntersects_r(handle, prepared.get(), cell.get()) == 1) {
        geos::GeometryPtr piece(GEOSIntersection_r(handle, cell.get(), boundary.get()));
        // A null intersection result is not counted.
        kept += piece != nullptr;
      }
    }
    benchmark::DoNotOptimize(kept);
  }
  state.counters["squares"] = static_cast<double>(squares.cells.size());
}
BENCHMARK(BM_GridClip)->Unit(benchmark::kMillisecond);

// Dissolving 2,000 adjacent squares (a 50 × 40 block) into one polygon.
static void BM_CoverageUnion2000(benchmark::State& state) {
  auto handle = geos::context();
  Squares squares;
  for (int col = 0; col < 50; ++col) {
    for (int row = 0; row < 40; ++row) {
      const double x = -47.9 + col * 0.0005, y = -15.8 + row * 0.0005;
      geo::Ring ring{{x, y, {}}, {x + 0.0005, y, {}}, {x + 0.0005, y + 0.0005, {}}, {x, y + 0.0005, {}}, {x, y, {}}};
      squares.cells.push_back(geos::toGeos(geo::Polygon{ring}));
    }
  }
  for (auto _ : state) {
    std::vector<GEOSGeometry*> members;
    // Members are cloned because the GEOS collection takes ownership of the geometries handed to
    // it. GeometryPtr frees the collection each iteration, so cloning is part of the timed work.
    for (const auto& cell : squares.cells) members.push_back(GEOSGeom_clone_r(handle, cell.get()));
    geos::GeometryPtr collection(GEOSGeom_createCollection_r(handle, GEOS_GEOMETRYCOLLECTION, members.data(),
                                                             static_cast<unsigned>(members.size())));
    geos::GeometryPtr dissolved(GEOSCoverageUnion_r(handle, collection.get()));
    benchmark::DoNotOptimize(dissolved.get());
  }
}
BENCHMARK(BM_CoverageUnion2000)->Unit(benchmark::kMillisecond);

static void BM_ZonearGrade(benchmark::State& state) {
  size_t cells = 0;
  // cells keeps the size from the last iteration, for the counter.
  for (auto _ : state) cells = geo::zonearGrade(largeField(), kGridHa).size();
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_ZonearGrade)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // This runs before flag parsing, so the inputs are written whenever the variable is set,
  // whichever benchmarks are selected.
  writeInputs();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
