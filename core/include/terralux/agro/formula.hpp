#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "terralux/agro/laudo.hpp"
#include "terralux/agro/product.hpp"
#include "terralux/error.hpp"

namespace terralux::agro {

//! A fault in a user-written formula; what() is the message the recommendation shows.
class ErroFormula : public UserError {
 public:
  using UserError::UserError;
};

//! Variable name (case-sensitive) → value.
using Variaveis = std::map<std::string, double>;

//! Deepest nesting of parentheses, calls and signs a formula may use.
inline constexpr int kMaxAninhamentoFormula = 200;

//! Evaluates a formula while parsing it: numbers, variables, + - * /, comparisons
//! (1 or 0, not chained), parentheses and se/min/max/abs/round. The branch of `se` not
//! taken is parsed without computing, so a division by zero or a missing variable there
//! does no harm. Throws ErroFormula with the first fault found, left to right.
double avaliarFormula(std::string_view expressao, const Variaveis& variaveis);

//! The formula variables of a sample: surface values (V, T, CTC, pH, P, K, …, m, argila)
//! and Prod (expected yield); a variable exists only when its source has a number.
Variaveis variaveisEntrada(const Entrada& entrada);

//! A variable listed in the formula help, with its description.
struct VariavelAjuda {
  std::string nome;
  std::string descricao;
};

//! The variables the help card and the insert chips show, in their order.
const std::vector<VariavelAjuda>& variaveisAjuda();

//! Dose of a `personalizada` product (its `expressao` already attached), in the product's
//! own unit. Never throws: a formula fault becomes the only warning, with dose 0.
Recomendacao calcularFormulaPersonalizada(const Entrada& entrada, const Produto& produto);

void to_json(nlohmann::json& j, const VariavelAjuda& v);

}  // namespace terralux::agro
