/*
 * Reads a stored analysis configuration into ConfigAnalise and writes it back. normalizarConfig
 * accepts either a bare array, read as the product list, or an object holding products, formulas,
 * per-zone dose overrides and productivity. Any other value gives an empty configuration. to_json
 * always writes produtos, overrides and formulas, and adds the productivity fields only when they
 * are present.
 */
#include "terralux/agro/analysis_config.hpp"

#include "json_fields.hpp"

namespace terralux::agro {

using nlohmann::json;

namespace {

// A missing key or a non-array value gives an empty list instead of throwing. Elements are still
// converted by their own from_json.
template <typename T>
std::vector<T> listOf(const json& j, const char* key) {
  auto found = j.find(key);
  if (found == j.end() || !found->is_array()) return {};
  return found->get<std::vector<T>>();
}

}  // namespace

ConfigAnalise normalizarConfig(const json& armazenada) {
  ConfigAnalise config;
  // The array form carries products only, so formulas, overrides and productivity stay empty.
  if (armazenada.is_array()) {
    config.produtos = armazenada.get<std::vector<Produto>>();
    return config;
  }
  if (!armazenada.is_object()) return config;
  config.produtos = listOf<Produto>(armazenada, "produtos");
  config.formulas = listOf<FormulaPersonalizada>(armazenada, "formulas");
  if (auto overrides = armazenada.find("overrides");
      overrides != armazenada.end() && overrides->is_object()) {
    for (const auto& [zonaId, doses] : overrides->items()) {
      auto values = detail::mapaNumeros(doses);
      // A zone whose overrides are all gone has no entry.
      if (!values.empty()) config.overrides[zonaId] = std::move(values);
    }
  }
  config.produtividade = detail::numeroFinito(armazenada, "produtividade");
  if (auto perZone = armazenada.find("produtividadePorZona");
      perZone != armazenada.end() && perZone->is_object()) {
    config.produtividadePorZona = detail::mapaNumeros(*perZone);
  }
  return config;
}

void to_json(json& j, const ConfigAnalise& c) {
  json overrides = json::object();
  for (const auto& [zonaId, doses] : c.overrides)
    overrides[zonaId] = detail::jsonMapaNumeros(doses);
  j = {{"produtos", c.produtos}, {"overrides", overrides}, {"formulas", c.formulas}};
  detail::putOptional(j, "produtividade", c.produtividade);
  if (c.produtividadePorZona)
    j["produtividadePorZona"] = detail::jsonMapaNumeros(*c.produtividadePorZona);
}

}  // namespace terralux::agro
