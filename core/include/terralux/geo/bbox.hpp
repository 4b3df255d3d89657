#pragma once

#include <optional>
#include <vector>

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! [west, south, east, north] = min lon, min lat, max lon, max lat.
struct BBox {
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;

  friend bool operator==(const BBox&, const BBox&) = default;
};

//! As the JSON array [west, south, east, north].
void to_json(nlohmann::json& out, const BBox& box);

//! Box over every position of the geometry (every member of a MultiPolygon); none when it
//! has no position.
std::optional<BBox> bbox(const AreaGeometry& geometry);
//! Box over all positions of several geometries (for instance every zone of a map).
std::optional<BBox> bbox(const std::vector<AreaGeometry>& geometries);

//! Box over a GeoJSON geometry object of any type (GeometryCollection members included), or
//! over a JSON array of such objects; positions are arrays whose first two elements are numbers.
std::optional<BBox> bbox(const nlohmann::json& geometryOrList);

}  // namespace terralux::geo
