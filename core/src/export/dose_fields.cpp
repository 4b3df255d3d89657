/*
 * Prepares zone dose data for export. mesclarDoses merges the recommendations for each zone into
 * that zone's properties and adds a GeoJSON FeatureCollection built from them. camposDose picks
 * the properties that read as numbers, and campoDosePadrao picks which one to show first. Input of
 * the wrong JSON type is replaced by an empty object or array instead of raising an error.
 */
#include "terralux/export/dose_fields.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include "terralux/text/collate_pt_br.hpp"
#include "terralux/text/number_rules.hpp"

namespace terralux::exporting {

namespace {

// Strings pass through unquoted, null becomes empty, and any other value uses its JSON text, so a
// zone id of 7 matches the recommendation key "7".
std::string textOf(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}


}  // namespace

nlohmann::json mesclarDoses(const nlohmann::json& listaZonas, const nlohmann::json& recomendacoesPorZona) {
  nlohmann::json lista = listaZonas.is_object() ? listaZonas : nlohmann::json::object();
  nlohmann::json zonas = lista.value("zonas", nlohmann::json::array());
  if (!zonas.is_array()) zonas = nlohmann::json::array();
  nlohmann::json features = nlohmann::json::array();
  for (auto& zona : zonas) {
    if (!zona.is_object()) continue;
    if (!zona.contains("propriedades") || !zona["propriedades"].is_object()) {
      zona["propriedades"] = nlohmann::json::object();
    }
    const std::string id = textOf(zona.value("id", nlohmann::json()));
    if (recomendacoesPorZona.is_object()) {
      if (auto recs = recomendacoesPorZona.find(id); recs != recomendacoesPorZona.end() && recs->is_array()) {
        for (const auto& rec : *recs) {
          if (!rec.is_object()) continue;
          // Each recommendation becomes a property named "nome (unidade)"; a later recommendation
          // with the same name and unit overwrites the earlier one.
          const std::string campo =
              textOf(rec.value("nome", nlohmann::json())) + " (" + textOf(rec.value("unidade", nlohmann::json())) + ")";
          zona["propriedades"][campo] = rec.value("dose", nlohmann::json());
        }
      }
    }
    features.push_back({{"type", "Feature"},
                        {"properties", zona["propriedades"]},
                        {"geometry", zona.value("geometry", nlohmann::json())}});
  }
  lista["zonas"] = zonas;
  lista["featureCollection"] = {{"type", "FeatureCollection"}, {"features", std::move(features)}};
  if (!lista.contains("avisos")) lista["avisos"] = nlohmann::json::array();
  return lista;
}

std::vector<std::string> camposDose(const std::vector<ZonaMapa>& zonas) {
  std::set<std::string> nomes;
  for (const auto& zona : zonas) {
    if (!zona.propriedades.is_object()) continue;
    for (const auto& [nome, valor] : zona.propriedades.items()) {
      // A property counts as a dose field if lerNumeroLaudo reads a number from it in any zone;
      // the set removes duplicate names before the pt-BR ordering.
      if (text::lerNumeroLaudo(valor)) nomes.insert(nome);
    }
  }
  std::vector<std::string> campos(nomes.begin(), nomes.end());
  text::ordenarPtBr(campos);
  return campos;
}

// Prefers the first field, in the given order, whose name contains "dose" in any ASCII case, then
// the first field; an empty list gives none.
std::optional<std::string> campoDosePadrao(const std::vector<std::string>& campos) {
  for (const auto& campo : campos) {
    std::string lower = campo;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("dose") != std::string::npos) return campo;
  }
  if (campos.empty()) return std::nullopt;
  return campos.front();
}

}  // namespace terralux::exporting
