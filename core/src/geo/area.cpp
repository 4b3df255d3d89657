/*
 * Computes areas of lon/lat polygons on a sphere. ringAreaM2 gives one ring's signed area in
 * square metres. areaHa and areaOperacoesM2 both subtract hole rings from each polygon's outer
 * ring: the first reports hectares with each polygon clamped at zero, the second square metres
 * using its own earth radius.
 */
#include "terralux/geo/area.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace terralux::geo {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

bool closes(const Ring& ring) {
  return ring.size() >= 2 && ring.front().lon == ring.back().lon &&
         ring.front().lat == ring.back().lat;
}

}  // namespace

// Each vertex contributes the longitude span between its two neighbours times the sine of its own
// latitude, with indices wrapping around the ring. The sign follows the winding, so callers take
// the absolute value. Fewer than three points give 0.
double ringAreaM2(const Ring& ring, double earthRadius) {
  const size_t count = ring.size();
  if (count <= 2) return 0;
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const Position& lower = ring[i];
    const Position& middle = ring[(i + 1) % count];
    const Position& upper = ring[(i + 2) % count];
    sum += (radians(upper.lon) - radians(lower.lon)) * std::sin(radians(middle.lat));
  }
  return sum * earthRadius * earthRadius / 2;
}

double areaHa(const AreaGeometry& geometry) {
  double total = 0;
  for (const Polygon& polygon : geometry.polygons) {
    if (polygon.empty()) continue;
    double area = std::abs(ringAreaM2(polygon.front()));
    for (size_t hole_idx = 1; hole_idx < polygon.size(); ++hole_idx) {
      area -= std::abs(ringAreaM2(polygon[hole_idx]));
    }
    // Holes larger than the outer ring cannot push a polygon below zero.
    total += std::max(area, 0.0);
  }
  return total / 10000;
}

double areaOperacoesM2(const AreaGeometry& geometry) {
  auto openRingArea = [](const Ring& ring) {
    if (!closes(ring)) return std::abs(ringAreaM2(ring, kOperacoesEarthRadius));
    // Drops the repeated closing point so the wrap-around sees each vertex only once.
    Ring open(ring.begin(), ring.end() - 1);
    return std::abs(ringAreaM2(open, kOperacoesEarthRadius));
  };
  double total = 0;
  for (const Polygon& polygon : geometry.polygons) {
    if (polygon.empty()) continue;
    total += openRingArea(polygon.front());
    for (size_t hole_idx = 1; hole_idx < polygon.size(); ++hole_idx) {
      total -= openRingArea(polygon[hole_idx]);
    }
  }
  // Unlike areaHa, no polygon is clamped at zero.
  return total;
}

}  // namespace terralux::geo
