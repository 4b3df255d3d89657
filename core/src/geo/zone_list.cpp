/*
 * Turns GeoJSON text or values into a list of zones. The input is first wrapped as a
 * FeatureCollection and its coordinates are checked. Each feature whose geometry is an area
 * becomes a Zona with an id, an optional name and flat properties. Polygons and MultiPolygons
 * count as areas, and so do lines closed into rings. Features that are not areas are skipped with
 * a warning. The coordinate warning and the conversion warnings are gathered in order into the
 * ListaZonas, next to the normalised collection. The to_json/from_json pairs carry Zona and
 * ListaZonas through nlohmann::json, and Zona's from_json accepts only Polygon or MultiPolygon
 * geometry.
 */
#include "terralux/geo/zone_list.hpp"

#include <fmt/format.h>

#include "terralux/error.hpp"
#include "terralux/geo/coordinate_check.hpp"
#include "terralux/text/json.hpp"
#include "terralux/text/plain_number.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::geo {

namespace {

//! Positions of a line; none when any element is not a position.
std::optional<Ring> parseLine(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  Ring line;
  // One slot more than the input, so closeLine can append the closing position without a
  // reallocation.
  line.reserve(value.size() + 1);
  for (const auto& item : value) {
    auto position = parsePosition(item);
    if (!position) return std::nullopt;
    line.push_back(*position);
  }
  return line;
}

// A digitised boundary often arrives as an unclosed line: close it so it can be a ring.
void closeLine(Ring& line) {
  // Only lines of three or more positions with differing ends are closed. Shorter lines stay as
  // they are and fail the size check in areaOf.
  if (line.size() >= 3 &&
      (line.front().lon != line.back().lon || line.front().lat != line.back().lat)) {
    line.push_back(line.front());
  }
}

// Polygon and MultiPolygon go straight to parseAreaGeometry. LineString and MultiLineString are
// closed into rings, and every other type, or a geometry without "coordinates", gives none.
std::optional<AreaGeometry> areaOf(const nlohmann::json& geometry) {
  const std::string type = geoJsonType(geometry);
  if (type == "Polygon" || type == "MultiPolygon") return parseAreaGeometry(geometry);
  const auto coordinates = geometry.find("coordinates");
  if (coordinates == geometry.end()) return std::nullopt;
  if (type == "LineString") {
    auto line = parseLine(*coordinates);
    if (!line) return std::nullopt;
    closeLine(*line);
    // A ring needs four positions after closing. Three distinct points become four and pass. A
    // two-point line stays at two and fails, and so does an already closed A,B,A line, which stays
    // at three.
    if (line->size() < 4) return std::nullopt;
    return AreaGeometry::polygon({std::move(*line)});
  }
  if (type == "MultiLineString") {
    if (!coordinates->is_array()) return std::nullopt;
    std::vector<Polygon> members;
    for (const auto& item : *coordinates) {
      auto line = parseLine(item);
      if (!line) return std::nullopt;
      closeLine(*line);
      // Members too short to be rings are dropped quietly. A member that is not a line at all
      // rejects the whole geometry at the check above.
      if (line->size() >= 4) members.push_back({std::move(*line)});
    }
    if (members.empty()) return std::nullopt;
    return AreaGeometry::multiPolygon(std::move(members));
  }
  return std::nullopt;
}

std::string ignoredTypeName(const nlohmann::json* geometry) {
  // Used only in the skipped-feature warning. A missing or null geometry is reported as "nula",
  // and an object with no type as "desconhecida".
  if (!geometry || geometry->is_null()) return "nula";
  const std::string type = geoJsonType(*geometry);
  return type.empty() ? "desconhecida" : type;
}

bool blank(const nlohmann::json& value) {
  // Only null and strings that are empty after trimming count as blank. 0, false and empty arrays
  // are values.
  return value.is_null() || (value.is_string() && text::aparar(value.get<std::string>()).empty());
}

std::optional<std::string> firstProperty(const nlohmann::json& properties,
                                         std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    auto found = properties.find(key);
    // The order of the keys sets the priority: the first key with a non-blank value wins,
    // converted to text.
    if (found != properties.end() && !blank(*found)) return textoDaPropriedade(*found);
  }
  return std::nullopt;
}

nlohmann::json copyProperties(const nlohmann::json* source) {
  nlohmann::json properties = nlohmann::json::object();
  if (!source || !source->is_object()) return properties;
  for (const auto& [key, value] : source->items()) {
    // Scalars are kept as they are. Arrays and objects become their JSON text, so every property
    // stays one level deep. A missing or non-object source gives an empty object.
    if (value.is_null() || value.is_string() || value.is_number() || value.is_boolean()) {
      properties[key] = value;
    } else {
      properties[key] = textoDaPropriedade(value);
    }
  }
  return properties;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

// Numbers go through numeroSimples, so 3.0 becomes "3". Booleans and null become their JSON words,
// and arrays and objects their compact JSON text.
std::string textoDaPropriedade(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return text::numeroSimples(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_null()) return "null";
  return text::dumpJson(value);
}

void to_json(nlohmann::json& out, const Zona& zona) {
  out = {{"id", zona.id}, {"geometry", zona.geometry}, {"propriedades", zona.propriedades}};
  if (zona.nome) out["nome"] = *zona.nome;
}

void from_json(const nlohmann::json& in, Zona& zona) {
  if (!in.is_object()) throw UserError("Zona inválida: esperado um objeto.");
  // The id is required and must not be null. Any other type is turned into text, so a numeric id 7
  // is stored as "7".
  const nlohmann::json* id = member(in, "id");
  if (!id || id->is_null()) throw UserError("Zona inválida: falta o campo \"id\".");
  zona.id = textoDaPropriedade(*id);
  const nlohmann::json* nome = member(in, "nome");
  zona.nome = nome && !nome->is_null() ? std::optional(textoDaPropriedade(*nome)) : std::nullopt;
  const nlohmann::json* geometry = member(in, "geometry");
  // Unlike zonasDeColecao, no LineString closing happens here. A stored zone must already hold a
  // Polygon or MultiPolygon.
  auto area = geometry ? parseAreaGeometry(*geometry) : std::nullopt;
  if (!area) {
    throw UserError(fmt::format(
        "Zona \"{}\" inválida: a geometria deve ser um Polygon ou MultiPolygon.", zona.id));
  }
  zona.geometry = std::move(*area);
  zona.propriedades = copyProperties(member(in, "propriedades"));
}

void to_json(nlohmann::json& out, const ListaZonas& lista) {
  out = {{"zonas", lista.zonas},
         {"featureCollection", lista.featureCollection},
         {"avisos", lista.avisos}};
}

void from_json(const nlohmann::json& in, ListaZonas& lista) {
  // "zonas" is required and at() throws when it is missing. The collection and the warnings
  // default to empty.
  lista.zonas = in.at("zonas").get<std::vector<Zona>>();
  lista.featureCollection = in.value("featureCollection", nlohmann::json::object());
  lista.avisos = in.value("avisos", std::vector<Aviso>{});
}

ZonasDeColecao zonasDeColecao(const nlohmann::json& featureCollection) {
  ZonasDeColecao result;
  const nlohmann::json* features = member(featureCollection, "features");
  // A missing, non-array or empty features list gives a single warning and no zones.
  if (!features || !features->is_array() || features->empty()) {
    result.avisos.push_back(
        {kAvisoSemFeicoes, "O arquivo de geometria não contém nenhuma feição."});
    return result;
  }
  size_t n = 0;
  for (const auto& feature : *features) {
    // n counts every feature, skipped ones included. Warning numbers and provisional ids therefore
    // follow the feature's position, starting at 1.
    ++n;
    const nlohmann::json* geometry = member(feature, "geometry");
    std::optional<AreaGeometry> area;
    if (geometry && geometry->is_object()) area = areaOf(*geometry);
    if (!area) {
      result.avisos.push_back(
          {kAvisoGeometriaIgnorada,
           fmt::format("Feição {} ignorada: geometria do tipo \"{}\" não é uma área (zona).", n,
                       ignoredTypeName(geometry && geometry->is_object() ? geometry : nullptr))});
      continue;
    }
    Zona zona;
    zona.geometry = std::move(*area);
    zona.propriedades = copyProperties(member(feature, "properties"));

    // For example, the third feature with no id of its own gets "zona-3".
    const std::string provisional = fmt::format("zona-{}", n);
    const nlohmann::json* ownId = member(feature, "id");
    // Precedence is the feature's own id, then the listed property keys (already flattened by
    // copyProperties), then the provisional id.
    if (ownId && !ownId->is_null()) {
      zona.id = textoDaPropriedade(*ownId);
    } else if (auto fromProperties = firstProperty(
                   zona.propriedades, {"id", "ID", "AMOSTRA", "amostra", "ZONA", "zona"})) {
      zona.id = *fromProperties;
    } else {
      zona.id = provisional;
    }

    zona.nome = firstProperty(zona.propriedades, {"nome", "name", "NOME", "NAME", "Name"});
    // The default name "Zona n" is given only when the zone fell back to the provisional id. A
    // zone with a real id and no name keeps nome empty.
    if (!zona.nome && zona.id == provisional) zona.nome = fmt::format("Zona {}", n);
    result.zonas.push_back(std::move(zona));
  }
  return result;
}

ListaZonas listaZonasDeGeoJson(nlohmann::json geoJson) {
  const std::string type = geoJsonType(geoJson);
  nlohmann::json collection;
  if (type == "FeatureCollection") {
    collection = std::move(geoJson);
    // A FeatureCollection without an array of features gets an empty one. zonasDeColecao then
    // reports that it has no features.
    if (!collection.contains("features") || !collection["features"].is_array()) {
      collection["features"] = nlohmann::json::array();
    }
  } else if (type == "Feature") {
    collection = {{"type", "FeatureCollection"},
                  {"features", nlohmann::json::array({std::move(geoJson)})}};
  } else {
    // Any other type is treated as a bare geometry and put into a Feature with empty properties.
    // Whether it is an area is decided later.
    nlohmann::json feature = {{"type", "Feature"},
                              {"properties", nlohmann::json::object()},
                              {"geometry", std::move(geoJson)}};
    collection = {{"type", "FeatureCollection"},
                  {"features", nlohmann::json::array({std::move(feature)})}};
  }

  ListaZonas lista;
  // The coordinate warning, when there is one, comes before all the conversion warnings.
  if (auto warning = verificarCoordenadas(collection)) lista.avisos.push_back(*warning);
  ZonasDeColecao converted = zonasDeColecao(collection);
  lista.zonas = std::move(converted.zonas);
  lista.avisos.insert(lista.avisos.end(), converted.avisos.begin(), converted.avisos.end());
  // The collection is moved out last, after both the check and the conversion have read it.
  lista.featureCollection = std::move(collection);
  return lista;
}

ListaZonas listaZonasDeTexto(std::string_view text) {
  // Malformed JSON makes parseJson throw a UserError, so no ListaZonas is built.
  return listaZonasDeGeoJson(text::parseJson(text));
}

}  // namespace terralux::geo
