#pragma once

#include <initializer_list>
#include <utility>

#include "terralux/geo/geojson.hpp"

// Small shapes for the geometry tests, written as (lon, lat) pairs.
namespace terralux::geo::testing {

inline Ring ring(std::initializer_list<std::pair<double, double>> points) {
  Ring out;
  for (auto [lon, lat] : points) out.push_back({lon, lat, std::nullopt});
  return out;
}

//! Closed axis-aligned rectangle from (x0, y0) to (x1, y1), counter-clockwise.
inline Ring box(double x0, double y0, double x1, double y1) {
  return ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

inline AreaGeometry polygon(std::initializer_list<Ring> rings) {
  return AreaGeometry::polygon(Polygon(rings));
}

//! An L: the unit square's 3 × 3 block minus its upper-right 2 × 2 block.
inline AreaGeometry lShape() {
  return polygon({ring({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}})});
}

}  // namespace terralux::geo::testing
