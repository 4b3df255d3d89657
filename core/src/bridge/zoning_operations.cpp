/*
 * Adapts JSON requests from the page to the geo zoning and interpolation routines and registers
 * them as five named bridge operations. Each handler reads its input through field(), which yields
 * a shared null value when the input is not an object or the key is missing, so absent fields
 * reach the parsers as null instead of failing here. A boundary may come bare or wrapped in a
 * Feature. Interpolation accepts a missing boundary, while the grid operations reject it with a
 * UserError. Results go back as JSON, and grid cells are wrapped as GeoJSON Features with empty
 * properties.
 */
#include <nlohmann/json.hpp>

#include "terralux/bridge/operations.hpp"
#include "terralux/error.hpp"
#include "terralux/geo/grid_zoning.hpp"
#include "terralux/geo/idw.hpp"
#include "terralux/geo/raster.hpp"
#include "terralux/geo/raster_zoning.hpp"

namespace terralux::bridge {

namespace {

// Returns a reference to a function-local static null when the key is absent, so lookups can be
// chained, as in field(field(x, "a"), "b"), with no copy and no check at each step.
const nlohmann::json& field(const nlohmann::json& input, const char* key) {
  static const nlohmann::json kAbsent;
  if (!input.is_object()) return kAbsent;
  auto found = input.find(key);
  return found == input.end() ? kAbsent : *found;
}

//! The boundary as the page sends it: a Polygon or MultiPolygon geometry, or a Feature
//! holding one.
std::optional<geo::AreaGeometry> boundary(const nlohmann::json& input, const char* key) {
  const nlohmann::json& value = field(input, key);
  if (geo::geoJsonType(value) == "Feature") return geo::parseAreaGeometry(field(value, "geometry"));
  return geo::parseAreaGeometry(value);
}

// A null or missing "validade" defaults to Ndvi, and any other value besides "finito" is refused;
// for example, "NDVI" in capitals throws.
geo::Validade validade(const nlohmann::json& input) {
  const nlohmann::json& value = field(input, "validade");
  if (value.is_null() || value == "ndvi") return geo::Validade::Ndvi;
  if (value == "finito") return geo::Validade::Finito;
  throw UserError("Teste de validade desconhecido: use \"ndvi\" ou \"finito\".");
}

// A missing or non-array "amostras" gives an empty sample list instead of an error; each element
// is converted with get<AmostraInterpolacao>().
std::vector<geo::AmostraInterpolacao> amostras(const nlohmann::json& input) {
  std::vector<geo::AmostraInterpolacao> out;
  const nlohmann::json& list = field(input, "amostras");
  if (!list.is_array()) return out;
  for (const auto& item : list) out.push_back(item.get<geo::AmostraInterpolacao>());
  return out;
}

geo::OpcoesInterpolacao opcoesInterpolacao(const nlohmann::json& input) {
  geo::OpcoesInterpolacao opcoes;
  from_json(field(input, "opcoes"), opcoes);
  return opcoes;
}

//! A missing boundary reads as one without positions, so interpolation gives its own
//! message in its own order (samples first).
geo::AreaGeometry interpolationBoundary(const nlohmann::json& input) {
  return boundary(input, "contorno").value_or(geo::AreaGeometry::multiPolygon({}));
}

geo::AreaGeometry gridBoundary(const nlohmann::json& input) {
  auto area = boundary(input, "contorno");
  if (!area) throw UserError("Não foi possível gerar a grade. Verifique o contorno.");
  return *area;
}

// Only a JSON number is accepted, so a numeric string such as "5" is refused with a UserError.
double haCelula(const nlohmann::json& input) {
  const nlohmann::json& value = field(input, "haCelula");
  if (!value.is_number()) throw UserError("Informe os hectares por célula.");
  return value.get<double>();
}

nlohmann::json zonearRaster(const nlohmann::json& input) {
  const geo::Raster raster = geo::parseRaster(field(input, "raster"));
  geo::OpcoesZoneamento opcoes;
  from_json(field(input, "opcoes"), opcoes);
  return geo::zonearRaster(raster, opcoes, validade(input));
}

nlohmann::json interpolar(const nlohmann::json& input) {
  return geo::interpolar(amostras(input), interpolationBoundary(input), opcoesInterpolacao(input));
}

nlohmann::json zonearInterpolacao(const nlohmann::json& input) {
  return geo::zonearInterpolacao(amostras(input), interpolationBoundary(input),
                                 opcoesInterpolacao(input));
}

nlohmann::json estimarCelulasGrade(const nlohmann::json& input) {
  return geo::estimarCelulasGrade(gridBoundary(input), haCelula(input));
}

nlohmann::json zonearGrade(const nlohmann::json& input) {
  // The hectares are read before the boundary, so a request lacking both gets the hectares message
  // first.
  const double hectares = haCelula(input);
  nlohmann::json cells = nlohmann::json::array();
  for (const geo::AreaGeometry& cell : geo::zonearGrade(gridBoundary(input), hectares)) {
    cells.push_back({{"type", "Feature"}, {"properties", nlohmann::json::object()}, {"geometry", cell}});
  }
  return cells;
}

}  // namespace

std::vector<Operation> zoningOperations() {
  return {
      {"geo.zonearRaster", zonearRaster},
      {"geo.interpolar", interpolar},
      {"geo.zonearInterpolacao", zonearInterpolacao},
      {"geo.estimarCelulasGrade", estimarCelulasGrade},
      {"geo.zonearGrade", zonearGrade},
  };
}

}  // namespace terralux::bridge
