#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// GeoJSON records shared by the geometry core: positions are [longitude, latitude] in
// WGS84 degrees; the map widget's [latitude, longitude] order never enters the core.
namespace terralux::geo {

//! One position; an altitude read from the source is carried and never used.
struct Position {
  double lon = 0;
  double lat = 0;
  std::optional<double> alt;

  friend bool operator==(const Position&, const Position&) = default;
};

//! A ring of positions; stored rings are closed, operations accept open ones unless stated.
using Ring = std::vector<Position>;
//! Outer ring first, then holes.
using Polygon = std::vector<Ring>;

//! A GeoJSON Polygon or MultiPolygon: the geometries a zone may have.
struct AreaGeometry {
  enum class Kind { Polygon, MultiPolygon };
  Kind kind = Kind::Polygon;
  //! A Polygon holds exactly one entry; a MultiPolygon any number.
  std::vector<Polygon> polygons;

  static AreaGeometry polygon(Polygon rings) { return {Kind::Polygon, {std::move(rings)}}; }
  static AreaGeometry multiPolygon(std::vector<Polygon> members) {
    return {Kind::MultiPolygon, std::move(members)};
  }
  friend bool operator==(const AreaGeometry&, const AreaGeometry&) = default;
};

//! A warning that travels with a result: `tipo` is the kind key, `mensagem` the pt-BR text.
struct Aviso {
  std::string tipo;
  std::string mensagem;
  friend bool operator==(const Aviso&, const Aviso&) = default;
};

//! [lon, lat] or [lon, lat, alt].
void to_json(nlohmann::json& out, const Position& position);
//! Throws nlohmann::json::exception unless the value is an array of at least two numbers.
void from_json(const nlohmann::json& in, Position& position);

//! {"type":"Polygon"|"MultiPolygon","coordinates":…}
void to_json(nlohmann::json& out, const AreaGeometry& geometry);

void to_json(nlohmann::json& out, const Aviso& aviso);
void from_json(const nlohmann::json& in, Aviso& aviso);

//! Reads a GeoJSON Polygon or MultiPolygon geometry object. None for any other type, for
//! null, and for coordinates that are not nested arrays of positions (each at least two
//! numbers); never throws.
std::optional<AreaGeometry> parseAreaGeometry(const nlohmann::json& geometry);

//! Reads a position ([lon, lat, …]); none unless an array whose first two elements are numbers.
std::optional<Position> parsePosition(const nlohmann::json& value);

//! `type` of a GeoJSON object, or the empty text.
std::string geoJsonType(const nlohmann::json& object);

}  // namespace terralux::geo
