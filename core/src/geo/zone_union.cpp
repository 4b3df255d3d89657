/*
 * Unites zone areas through GEOS. Each area is converted, and all of them are gathered into one
 * geometry collection and unary-unioned. If the union fails, it is tried once more after
 * MakeValid, and any GeosError gives none. uniaoZonas does the same for GeoJSON features and
 * returns a Feature with empty properties.
 */
#include "terralux/geo/zone_union.hpp"

#include "terralux/geo/geos.hpp"

namespace terralux::geo {

namespace {

geos::GeometryPtr collectionOf(std::vector<geos::GeometryPtr>& parts) {
  std::vector<GEOSGeometry*> raw;
  raw.reserve(parts.size());
  // release hands each part over to the new collection. The smart pointers in parts are left empty
  // and must not be used afterwards.
  for (auto& part : parts) raw.push_back(part.release());
  return geos::checked(GEOSGeom_createCollection_r(geos::context(), GEOS_GEOMETRYCOLLECTION,
                                                   raw.data(), static_cast<unsigned>(raw.size())),
                       "coleção");
}

}  // namespace

std::optional<AreaGeometry> uniteAreas(const std::vector<AreaGeometry>& areas) {
  auto handle = geos::context();
  try {
    std::vector<geos::GeometryPtr> parts;
    parts.reserve(areas.size());
    for (const AreaGeometry& area : areas) parts.push_back(geos::toGeos(area));
    auto collection = collectionOf(parts);
    // The raw result stays unowned until checked wraps it below, on both the first path and the
    // retry path.
    GEOSGeometry* united = GEOSUnaryUnion_r(handle, collection.get());
    if (!united) {
      // Self-intersecting zones make the overlay fail; repair them and try once more.
      auto repaired = geos::checked(GEOSMakeValid_r(handle, collection.get()), "reparo");
      united = GEOSUnaryUnion_r(handle, repaired.get());
    }
    auto result = geos::checked(united, "união");
    return geos::areaFromGeos(result.get());
  } catch (const geos::GeosError&) {
    return std::nullopt;
  }
}

std::optional<nlohmann::json> uniaoZonas(const std::vector<nlohmann::json>& features) {
  if (features.empty()) return std::nullopt;
  // A single feature is returned as given, without parsing its geometry or clearing its
  // properties.
  if (features.size() == 1) return features.front();
  std::vector<AreaGeometry> areas;
  for (const auto& feature : features) {
    // Non-objects, features without geometry and features whose geometry is not an area are left
    // out of the union.
    if (!feature.is_object() || !feature.contains("geometry")) continue;
    if (auto area = parseAreaGeometry(feature["geometry"])) areas.push_back(std::move(*area));
  }
  if (areas.empty()) return std::nullopt;
  auto united = uniteAreas(areas);
  if (!united) return std::nullopt;
  return nlohmann::json{
      {"type", "Feature"}, {"properties", nlohmann::json::object()}, {"geometry", *united}};
}

}  // namespace terralux::geo
