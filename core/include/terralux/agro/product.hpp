#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace terralux::agro {

//! An input product (insumo) and how its dose is computed.
struct Produto {
  std::string id;
  std::string nome;
  std::string unidade;                   //!< "kg/ha", "t/ha", "L/ha", "g/ha" or any stored text
  std::string tipoFormula;               //!< formula type key
  std::map<std::string, double> params;  //!< missing parameters take the type's default
  std::optional<std::string> formulaId;  //!< `personalizada`: the library formula
  std::optional<std::string> expressao;  //!< `personalizada`: attached from the library
};

//! The dose of one product for one sample, with its calculation trail and warnings.
struct Recomendacao {
  std::string produtoId;
  std::string nome;
  std::string unidade;
  double dose = 0;  //!< in the product's unit
  std::string detalhamento;
  std::vector<std::string> avisos;
};

//! A user-written dose rule of the organization's formula library.
struct FormulaPersonalizada {
  std::string id;
  std::string nome;
  std::string expressao;
};

void to_json(nlohmann::json& j, const Produto& p);
void from_json(const nlohmann::json& j, Produto& p);
void to_json(nlohmann::json& j, const Recomendacao& r);
void from_json(const nlohmann::json& j, Recomendacao& r);
void to_json(nlohmann::json& j, const FormulaPersonalizada& f);
void from_json(const nlohmann::json& j, FormulaPersonalizada& f);

}  // namespace terralux::agro
