/*
 * Converts between nlohmann::json GeoJSON values and the geo types: a Position is a [lon, lat] or
 * [lon, lat, alt] array, an area geometry is a Polygon or MultiPolygon object, and an Aviso is a
 * two-key object. Parsing nests parsePosition inside parseRing inside parsePolygon inside
 * parseAreaGeometry, and each level returns nullopt as soon as any nested item fails, so partly
 * valid input yields nothing. Writing mirrors that nesting through ringsToJson. The from_json
 * overloads throw on bad input, which is how nlohmann's get<> reports failure.
 */
#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

void to_json(nlohmann::json& out, const Position& position) {
  out = nlohmann::json::array({position.lon, position.lat});
  // Altitude is written only when set, so a two-element array reads back as a Position with no
  // altitude.
  if (position.alt) out.push_back(*position.alt);
}

void from_json(const nlohmann::json& in, Position& position) {
  auto parsed = parsePosition(in);
  if (!parsed) {
    // Raised as a nlohmann type_error, so callers catching the library's JSON exceptions also
    // catch this one.
    throw nlohmann::json::type_error::create(302, "position must be an array of numbers", &in);
  }
  position = *parsed;
}

namespace {

nlohmann::json ringsToJson(const Polygon& polygon) {
  nlohmann::json rings = nlohmann::json::array();
  // Each ring becomes an array of position arrays through the Position to_json above.
  for (const Ring& ring : polygon) rings.push_back(ring);
  return rings;
}

std::optional<Ring> parseRing(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  Ring ring;
  ring.reserve(value.size());
  for (const auto& item : value) {
    auto position = parsePosition(item);
    // One bad position rejects the whole ring. Closure and minimum length are not checked here.
    if (!position) return std::nullopt;
    ring.push_back(*position);
  }
  return ring;
}

std::optional<Polygon> parsePolygon(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  Polygon polygon;
  polygon.reserve(value.size());
  for (const auto& item : value) {
    auto ring = parseRing(item);
    if (!ring) return std::nullopt;
    polygon.push_back(std::move(*ring));
  }
  return polygon;
}

}  // namespace

void to_json(nlohmann::json& out, const AreaGeometry& geometry) {
  // A Polygon kind writes only the first polygon, and writes [] when there is none.
  if (geometry.kind == AreaGeometry::Kind::Polygon) {
    out = {{"type", "Polygon"},
           {"coordinates", geometry.polygons.empty() ? nlohmann::json::array()
                                                     : ringsToJson(geometry.polygons.front())}};
    return;
  }
  nlohmann::json members = nlohmann::json::array();
  // MultiPolygon adds one array level: [[ring, ...], ...].
  for (const Polygon& polygon : geometry.polygons) members.push_back(ringsToJson(polygon));
  out = {{"type", "MultiPolygon"}, {"coordinates", std::move(members)}};
}

void to_json(nlohmann::json& out, const Aviso& aviso) {
  out = {{"tipo", aviso.tipo}, {"mensagem", aviso.mensagem}};
}

void from_json(const nlohmann::json& in, Aviso& aviso) {
  // at() throws when a key is absent, and get<std::string> throws when the value is not a string.
  aviso.tipo = in.at("tipo").get<std::string>();
  aviso.mensagem = in.at("mensagem").get<std::string>();
}

std::optional<Position> parsePosition(const nlohmann::json& value) {
  // Lon and lat must both be numbers. Elements after the third are ignored, so [10, 20, "x"] gives
  // lon 10, lat 20 and no altitude.
  if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
    return std::nullopt;
  }
  Position position{value[0].get<double>(), value[1].get<double>(), std::nullopt};
  if (value.size() > 2 && value[2].is_number()) position.alt = value[2].get<double>();
  return position;
}

std::string geoJsonType(const nlohmann::json& object) {
  if (!object.is_object()) return {};
  auto type = object.find("type");
  // Anything without a string "type" member gives an empty result, which parseAreaGeometry
  // rejects.
  if (type == object.end() || !type->is_string()) return {};
  return type->get<std::string>();
}

std::optional<AreaGeometry> parseAreaGeometry(const nlohmann::json& geometry) {
  const std::string type = geoJsonType(geometry);
  if (type != "Polygon" && type != "MultiPolygon") return std::nullopt;
  // geoJsonType has already required an object, so find is only reached on one.
  auto coordinates = geometry.find("coordinates");
  if (coordinates == geometry.end()) return std::nullopt;
  if (type == "Polygon") {
    // parsePolygon rejects non-arrays itself, so this branch needs no separate is_array check.
    auto polygon = parsePolygon(*coordinates);
    if (!polygon) return std::nullopt;
    return AreaGeometry::polygon(std::move(*polygon));
  }
  if (!coordinates->is_array()) return std::nullopt;
  std::vector<Polygon> members;
  members.reserve(coordinates->size());
  for (const auto& item : *coordinates) {
    auto polygon = parsePolygon(item);
    if (!polygon) return std::nullopt;
    members.push_back(std::move(*polygon));
  }
  return AreaGeometry::multiPolygon(std::move(members));
}

}  // namespace terralux::geo
