#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terralux/agro/product.hpp"

namespace terralux::agro {

//! One parameter of a formula type, as the product editors show it.
struct ParametroFormula {
  std::string chave;
  std::string rotulo;
  std::string ajuda;
  double padrao = 0;  //!< used when a product lacks the parameter
};

//! A formula type (`tipoFormula`) with its label and parameters in editor order.
struct TipoFormula {
  std::string chave;
  std::string rotulo;
  std::vector<ParametroFormula> parametros;
};

//! Targets a crop preset writes into the products.
struct PresetCultura {
  std::string id;
  std::string nome;
  double v2 = 0;
  double pCritico = 0;
  double kAlvo = 0;
};

//! What a choice of the formula select sets on a product.
struct EscolhaFormula {
  std::string tipoFormula;
  std::optional<std::string> formulaId;
  std::map<std::string, double> params;
};

inline constexpr const char* kTipoPersonalizada = "personalizada";

//! The seven built-in types in catalogue order, then `personalizada`.
const std::vector<TipoFormula>& tiposFormula();

//! The type of `chave`, or nullptr for a key outside the catalogue.
const TipoFormula* buscarTipoFormula(std::string_view chave);

//! The parameter `chave` of the product, or its type's default when missing (0 when the
//! type has no such parameter).
double parametro(const Produto& produto, std::string_view chave);

//! The list new organizations start with and "Restaurar padrão" brings back.
const std::vector<Produto>& produtosPadrao();

//! The formulas written into a new organization's library and shown in the help.
const std::vector<FormulaPersonalizada>& formulasExemplo();

const std::vector<PresetCultura>& presetsCultura();

//! The preset of `id`, or nullptr.
const PresetCultura* buscarPreset(std::string_view id);

//! "f:<id>" picks that library formula (type `personalizada`, no parameters); a type key
//! picks the type with every one of its parameters at 0.
EscolhaFormula escolherFormula(std::string_view valor);

//! Liming products get the crop's `v2`, critical-level products its `pCritico` and
//! potassium products its `kAlvo`; every other parameter and product stays as it was.
std::vector<Produto> aplicarPreset(std::vector<Produto> produtos, const PresetCultura& cultura);

void to_json(nlohmann::json& j, const ParametroFormula& p);
void to_json(nlohmann::json& j, const TipoFormula& t);
void to_json(nlohmann::json& j, const PresetCultura& p);
void to_json(nlohmann::json& j, const EscolhaFormula& e);

}  // namespace terralux::agro
