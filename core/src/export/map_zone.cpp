/*
 * Reads map zones from JSON and answers questions about them: lerZonasMapa turns an array into
 * ZonaMapa values through from_json, valor reads one numeric property, and caixaDasZonas bounds
 * every zone that has a geometry.
 */
#include "terralux/export/map_zone.hpp"

#include "terralux/text/number_rules.hpp"

namespace terralux::exporting {

std::optional<double> ZonaMapa::valor(const std::string& campo) const {
  if (!propriedades.is_object()) return std::nullopt;
  const auto found = propriedades.find(campo);
  if (found == propriedades.end()) return std::nullopt;
  return text::lerNumeroLaudo(*found);
}

void from_json(const nlohmann::json& j, ZonaMapa& zona) {
  // Resetting first means any key that is absent or has the wrong type leaves its default value.
  zona = ZonaMapa{};
  if (!j.is_object()) return;
  if (auto id = j.find("id"); id != j.end() && !id->is_null()) {
    // A non-string id keeps its JSON text, so the number 7 becomes "7".
    zona.id = id->is_string() ? id->get<std::string>() : id->dump();
  }
  if (auto nome = j.find("nome"); nome != j.end() && nome->is_string()) zona.nome = nome->get<std::string>();
  if (auto geometry = j.find("geometry"); geometry != j.end()) {
    zona.geometria = geo::parseAreaGeometry(*geometry);
  }
  if (auto props = j.find("propriedades"); props != j.end() && props->is_object()) zona.propriedades = *props;
}

std::vector<ZonaMapa> lerZonasMapa(const nlohmann::json& zonas) {
  std::vector<ZonaMapa> result;
  if (!zonas.is_array()) return result;
  result.reserve(zonas.size());
  for (const auto& zona : zonas) result.push_back(zona.get<ZonaMapa>());
  return result;
}

std::optional<geo::BBox> caixaDasZonas(const std::vector<ZonaMapa>& zonas) {
  std::vector<geo::AreaGeometry> geometrias;
  for (const auto& zona : zonas) {
    // Zones without a geometry are left out of the box instead of failing it.
    if (zona.geometria) geometrias.push_back(*zona.geometria);
  }
  return geo::bbox(geometrias);
}

}  // namespace terralux::exporting
