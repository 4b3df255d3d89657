/*
 * Warns when a GeoJSON feature collection holds a position outside the WGS84 longitude and
 * latitude ranges. verificarCoordenadas walks the features and skips any without an object
 * geometry or a coordinates member. It hands the coordinates to findOutOfRange, which searches
 * nested arrays depth first and tests each position with outOfRange. The first failure returns the
 * warning; otherwise nothing is returned.
 */
#include "terralux/geo/coordinate_check.hpp"

#include <cmath>

namespace terralux::geo {

namespace {

bool outOfRange(double lon, double lat) {
  return std::isnan(lon) || std::isnan(lat) || lon < -180 || lon > 180 || lat < -90 || lat > 90;
}

// Depth first; true at the first out-of-range position.
bool findOutOfRange(const nlohmann::json& value, int depth) {
  if (!value.is_array() || depth > 8) return false;
  // An array whose first two items are numbers is treated as a position and not searched further.
  // For example, [200, 10] fails on longitude, while extra items such as altitude are ignored.
  if (value.size() >= 2 && value[0].is_number() && value[1].is_number()) {
    return outOfRange(value[0].get<double>(), value[1].get<double>());
  }
  for (const auto& item : value) {
    if (findOutOfRange(item, depth + 1)) return true;
  }
  return false;
}

}  // namespace

std::optional<Aviso> verificarCoordenadas(const nlohmann::json& featureCollection) {
  if (!featureCollection.is_object()) return std::nullopt;
  auto features = featureCollection.find("features");
  if (features == featureCollection.end() || !features->is_array()) return std::nullopt;
  for (const auto& feature : *features) {
    if (!feature.is_object()) continue;
    auto geometry = feature.find("geometry");
    if (geometry == feature.end() || !geometry->is_object()) continue;
    if (geoJsonType(*geometry) == "GeometryCollection") continue;
    auto coordinates = geometry->find("coordinates");
    if (coordinates == geometry->end()) continue;
    if (findOutOfRange(*coordinates, 0)) {
      return Aviso{
          kAvisoForaDeWgs84,
          "As coordenadas não parecem estar em WGS84 (lon/lat). O arquivo pode estar em um "
          "sistema projetado (ex.: UTM). Inclua o arquivo .prj correspondente ou reprojete "
          "para WGS84 antes de importar."};
    }
  }
  return std::nullopt;
}

}  // namespace terralux::geo
