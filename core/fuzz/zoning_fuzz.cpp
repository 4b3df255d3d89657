// Zoning inputs: label grids for the contour tracer, small rasters for raster zoning and
// JSON for the zoning bridge operations. Traced outlines must be valid polygons and one
// class's zones must not overlap another's; the operations answer or refuse, never fail
// inside.
#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terralux/bridge/operations.hpp"
#include "terralux/error.hpp"
#include "terralux/geo/contours.hpp"
#include "terralux/geo/geos.hpp"
#include "terralux/geo/raster_zoning.hpp"

namespace geo = terralux::geo;

namespace {

// Fuzz entry that lets the first byte pick one of three zoning checks and passes the rest on. The
// grid check traces class outlines from a byte-built label grid, demands correct ring orientation,
// turns each class into a closed multipolygon and asks GEOS that each is valid and that no two
// classes share area. The raster check builds a small NDVI raster inside a fixed bounding box and
// applies the same zone check to zonearRaster's output, accepting a UserError. The operation check
// sends raw bytes as JSON to a bridge operation and accepts only 200 or 400 replies.
geo::AreaGeometry asGeometry(const std::vector<geo::GridPolygon>& polygons) {
  std::vector<geo::Polygon> members;
  for (const geo::GridPolygon& traced : polygons) {
    geo::Polygon polygon;
    auto add = [&](const geo::GridRing& ring) {
      geo::Ring out;
      for (const geo::GridPoint& point : ring) out.push_back({point.x, point.y, {}});
      // Traced rings are open; repeating the first point closes them, as GEOS rings require.
      out.push_back(out.front());
      polygon.push_back(std::move(out));
    };
    add(traced.outer);
    for (const geo::GridRing& hole : traced.holes) add(hole);
    members.push_back(std::move(polygon));
  }
  return geo::AreaGeometry::multiPolygon(std::move(members));
}

// Aborting, rather than throwing, turns a broken rule into a crash the fuzzer records, and prints
// which condition failed.
#define require(condition) \
  do {                        \
    if (!(condition)) {       \
      std::fprintf(stderr, "zoning_fuzz: %s (line %d)\n", #condition, __LINE__); \
      std::abort();           \
    }                         \
  } while (0)

//! Each class valid on its own (after GEOS repair when `repair`, as raster zoning does with
//! simplified outlines), and no two classes sharing area.
void checkZones(const std::vector<geo::AreaGeometry>& zones, bool repair) {
  GEOSContextHandle_t ctx = geo::geos::context();
  std::vector<geo::geos::GeometryPtr> shapes;
  for (const geo::AreaGeometry& zone : zones) {
    shapes.push_back(geo::geos::toGeos(zone));
    // Only invalid shapes are repaired; the repaired shape replaces the original before the
    // validity check.
    if (repair && GEOSisValid_r(ctx, shapes.back().get()) != 1) {
      shapes.back() = geo::geos::checked(GEOSMakeValid_r(ctx, shapes.back().get()), "repair");
    }
    require(GEOSisValid_r(ctx, shapes.back().get()) == 1);
  }
  for (size_t a = 0; a < shapes.size(); ++a) {
    for (size_t b = a + 1; b < shapes.size(); ++b) {
      // Every pair is compared once, so the cost grows with the square of the class count.
      GEOSGeometry* common = GEOSIntersection_r(ctx, shapes[a].get(), shapes[b].get());
      require(common != nullptr);
      double area = 0;
      GEOSArea_r(ctx, common, &area);
      GEOSGeom_destroy_r(ctx, common);
      require(area < 1e-9);
    }
  }
}

void traceGrid(const uint8_t* data, size_t size) {
  if (size < 4) return;
  // Byte 50 gives width 1 + 50 % 48 = 3; byte 9 gives classes 1 + 9 % 7 = 3.
  const int width = 1 + data[0] % 48, height = 1 + data[1] % 48, classes = 1 + data[2] % 7;
  // Raster zoning simplifies by 0.4 cells; wider tolerances may cut across a third class.
  const double tolerance = (data[3] % 2) * 0.4;
  std::vector<std::uint8_t> labels(static_cast<size_t>(width) * height, 0);
  // Cells past the end of the input keep label 0.
  for (size_t cell = 0; cell < labels.size() && cell + 4 < size; ++cell) {
    // Labels run from 0 to classes, so with 3 classes each byte becomes 0, 1, 2 or 3.
    labels[cell] = data[cell + 4] % (classes + 1);
  }
  const auto traced = geo::traceClassOutlines(labels, width, height, classes, {tolerance, 0});
  require(traced.size() == static_cast<size_t>(classes));
  std::vector<geo::AreaGeometry> zones;
  for (const auto& polygons : traced) {
    for (const geo::GridPolygon& polygon : polygons) {
      require(polygon.outer.size() >= 3 && geo::signedArea(polygon.outer) > 0);
      for (const geo::GridRing& hole : polygon.holes) require(geo::signedArea(hole) < 0);
    }
    // A class with no traced polygon adds no zone.
    if (!polygons.empty()) zones.push_back(asGeometry(polygons));
  }
  checkZones(zones, tolerance > 0);
}

void zoneRaster(const uint8_t* data, size_t size) {
  if (size < 4) return;
  geo::Raster raster;
  raster.largura = 1 + data[0] % 40;
  raster.altura = 1 + data[1] % 40;
  // Byte 120 gives a box 0.0001 × 21 = 0.0021 wide and 0.0001 × 3 = 0.0003 tall.
  raster.bbox = {-47.0, -23.0, -47.0 + 0.0001 * (1 + data[2] % 50), -23.0 + 0.0001 * (1 + data[2] / 50)};
  for (int cell = 0; cell < raster.largura * raster.altura; ++cell) {
    const size_t at = 4 + static_cast<size_t>(cell);
    // When the input runs out, values repeat from the start of the data.
    const std::uint8_t byte = at < size ? data[at] : data[cell % size];
    // Byte 255 is a missing value; any other byte maps into [-1, 1], so 0 gives -1 and 254 gives
    // 1.
    raster.valores.push_back(byte == 255 ? std::nan("") : byte / 127.0 - 1.0);
  }
  // Byte 20 gives 20 % 9 = 2 for the first option and 20 / 9 × 0.01 = 0.02 for the second.
  const geo::OpcoesZoneamento opcoes{static_cast<double>(data[3] % 9), (data[3] / 9) * 0.01};
  try {
    const auto result = geo::zonearRaster(raster, opcoes, geo::Validade::Ndvi);
    std::vector<geo::AreaGeometry> zones;
    for (const auto& zona : result.zonas) zones.push_back(zona.geometria);
    checkZones(zones, false);
  } catch (const terralux::UserError&) {
  }
}

void callOperation(const uint8_t* data, size_t size) {
  if (size < 1) return;
  static constexpr std::array<std::string_view, 5> kOperations = {
      "geo.zonearRaster", "geo.interpolar", "geo.zonearInterpolacao", "geo.estimarCelulasGrade",
      "geo.zonearGrade"};
  const auto reply = terralux::bridge::dispatch(
      kOperations[data[0] % kOperations.size()],
      std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  // Any other status, such as 500 for an internal failure, aborts.
  require(reply.status == 200 || reply.status == 400);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 3) {
    case 0: traceGrid(data + 1, size - 1); break;
    case 1: zoneRaster(data + 1, size - 1); break;
    default: callOperation(data + 1, size - 1); break;
  }
  return 0;
}
