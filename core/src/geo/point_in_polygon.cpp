/*
 * Tests a lon/lat point against an area geometry with the even–odd rule. Each ring containing the
 * point flips its polygon's answer, so a point in a hole counts as outside. The result is true
 * when any polygon contains the point.
 */
#include "terralux/geo/point_in_polygon.hpp"

namespace terralux::geo {

namespace {

bool insideRing(double x, double y, const Ring& ring) {
  bool inside = false;
  const size_t count = ring.size();
  for (size_t i = 0, j = count - 1; i < count; j = i++) {
    const double xi = ring[i].lon, yi = ring[i].lat;
    const double xj = ring[j].lon, yj = ring[j].lat;
    // An edge counts only when it straddles the horizontal line through y, which also keeps yj −
    // yi from being zero.
    if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
  }
  return inside;
}

bool insidePolygon(double x, double y, const Polygon& polygon) {
  bool inside = false;
  for (const Ring& ring : polygon) {
    if (!ring.empty() && insideRing(x, y, ring)) inside = !inside;
  }
  return inside;
}

}  // namespace

bool pointInPolygon(double lon, double lat, const AreaGeometry& geometry) {
  for (const Polygon& polygon : geometry.polygons) {
    if (insidePolygon(lon, lat, polygon)) return true;
  }
  return false;
}

bool pointInPolygon(double lon, double lat, const nlohmann::json& geometry) {
  auto area = parseAreaGeometry(geometry);
  return area && pointInPolygon(lon, lat, *area);
}

}  // namespace terralux::geo
