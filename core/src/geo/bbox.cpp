/*
 * Computes lon/lat bounding boxes from parsed geometries or from raw GeoJSON. Extent accumulates
 * positions into an optional box that stays empty until the first position arrives, so every bbox
 * overload returns nullopt when it finds none.
 */
#include "terralux/geo/bbox.hpp"

#include <algorithm>

namespace terralux::geo {

namespace {

struct Extent {
  std::optional<BBox> box;

  void add(double lon, double lat) {
    if (!box) {
      box = BBox{lon, lat, lon, lat};
      return;
    }
    box->west = std::min(box->west, lon);
    box->south = std::min(box->south, lat);
    box->east = std::max(box->east, lon);
    box->north = std::max(box->north, lat);
  }

  void add(const AreaGeometry& geometry) {
    for (const Polygon& polygon : geometry.polygons) {
      for (const Ring& ring : polygon) {
        for (const Position& position : ring) add(position.lon, position.lat);
      }
    }
  }

  // Depth first over nested coordinate arrays; an array starting with two numbers is a position.
  void addCoordinates(const nlohmann::json& value, int depth) {
    // Depth is capped at 8, so excessively nested input stops recursing. Entries after the first
    // two numbers, such as altitude, are ignored.
    if (!value.is_array() || depth > 8) return;
    if (value.size() >= 2 && value[0].is_number() && value[1].is_number()) {
      add(value[0].get<double>(), value[1].get<double>());
      return;
    }
    for (const auto& item : value) addCoordinates(item, depth + 1);
  }

  void addGeometry(const nlohmann::json& geometry, int depth) {
    // Collections recurse through geometries under their own depth limit, while each geometry's
    // coordinates restart at depth 0. An object without coordinates adds nothing.
    if (!geometry.is_object() || depth > 8) return;
    if (geoJsonType(geometry) == "GeometryCollection") {
      auto members = geometry.find("geometries");
      if (members != geometry.end() && members->is_array()) {
        for (const auto& member : *members) addGeometry(member, depth + 1);
      }
      return;
    }
    auto coordinates = geometry.find("coordinates");
    if (coordinates != geometry.end()) addCoordinates(*coordinates, 0);
  }
};

}  // namespace

void to_json(nlohmann::json& out, const BBox& box) {
  // Serialised as [west, south, east, north].
  out = nlohmann::json::array({box.west, box.south, box.east, box.north});
}

std::optional<BBox> bbox(const AreaGeometry& geometry) {
  Extent extent;
  extent.add(geometry);
  return extent.box;
}

std::optional<BBox> bbox(const std::vector<AreaGeometry>& geometries) {
  Extent extent;
  for (const AreaGeometry& geometry : geometries) extent.add(geometry);
  return extent.box;
}

// An array is read as a list of geometries and anything else as one geometry; entries that are not
// objects are skipped.
std::optional<BBox> bbox(const nlohmann::json& geometryOrList) {
  Extent extent;
  if (geometryOrList.is_array()) {
    for (const auto& geometry : geometryOrList) extent.addGeometry(geometry, 0);
  } else {
    extent.addGeometry(geometryOrList, 0);
  }
  return extent.box;
}

}  // namespace terralux::geo
