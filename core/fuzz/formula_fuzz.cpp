// Formula text in: a number or an ErroFormula, never a crash, a hang or a deep recursion.
#include <cstddef>
#include <cstdint>
#include <string>

#include "terralux/agro/formula.hpp"
#include "terralux/agro/recommendation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace terralux::agro;
  std::string expression(reinterpret_cast<const char*>(data), size);
  static const Variaveis kVariables{{"V", 50},  {"T", 8},       {"P", 0},
                                    {"K", 0.1}, {"argila", 40}, {"Prod", 3.6}};
  try {
    avaliarFormula(expression, kVariables);
  } catch (const ErroFormula&) {
  }
  // The product computation must swallow every fault and never give ∞ or NaN.
  Entrada entrada;
  entrada.superficie = Parametros{{{"vPercent", 50}, {"t", 8}, {"pMehlich", 0}}, {}};
  Produto produto{"f", "F", "kg/ha", "personalizada", {}, std::nullopt, expression};
  Recomendacao result = calcularProduto(entrada, produto);
  if (!(result.dose >= 0 && result.dose < 1e309)) __builtin_trap();
  return 0;
}
