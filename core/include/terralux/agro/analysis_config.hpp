#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "terralux/agro/product.hpp"
#include "terralux/agro/recommendation.hpp"

namespace terralux::agro {

//! What an analysis stores besides its laudo, zones and match: its own products, the
//! hand-typed doses, its copy of the formula library and the expected yields (t/ha).
struct ConfigAnalise {
  std::vector<Produto> produtos;
  Overrides overrides;
  std::vector<FormulaPersonalizada> formulas;
  std::optional<double> produtividade;
  std::optional<std::map<std::string, double>> produtividadePorZona;
};

//! Reads a stored configuration: nothing gives empty lists, a bare product list (older
//! analyses) becomes `produtos`, a record keeps its fields with empty lists where missing.
ConfigAnalise normalizarConfig(const nlohmann::json& armazenada);

void to_json(nlohmann::json& j, const ConfigAnalise& c);

}  // namespace terralux::agro
