/*
 * Computes the dose in kg/ha for each built-in formula type from a soil report's surface and
 * subsoil layers and a product's parameters. Each function returns the dose, a worked explanation
 * and any warnings. Layer values are read through the surface and subsoil helpers, which yield
 * nothing when the layer or the value is absent. Parameters are read through parametro, which
 * falls back to the type's default and then to 0. A missing input gives a zero dose with a warning
 * instead of an error, and computed doses are rounded with arredondar.
 */
#include "builtin_doses.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "terralux/agro/formula_catalogue.hpp"
#include "terralux/text/plain_number.hpp"

namespace terralux::agro::detail {

namespace {

using text::arredondar;

// n prints a number in its plain form; n2 and n0 fix two and zero decimals for intermediate values
// such as t/ha and kg of nutrient in the explanations.
std::string n(double value) { return text::numeroSimples(value); }
std::string n2(double value) { return text::numeroDecimais(value, 2); }
std::string n0(double value) { return text::numeroDecimais(value, 0); }

// Empty when the report has no surface layer, so callers need not test the layer separately.
std::optional<double> surface(const Entrada& entrada, const char* key) {
  return entrada.superficie ? entrada.superficie->valor(key) : std::nullopt;
}

std::optional<double> subsoil(const Entrada& entrada, const char* key) {
  return entrada.subsolo ? entrada.subsolo->valor(key) : std::nullopt;
}

//! Clay for gypsum and phosphate: the surface layer's, else the subsoil's.
std::optional<double> clay(const Entrada& entrada) {
  if (auto value = surface(entrada, "argilaPercent")) return value;
  return subsoil(entrada, "argilaPercent");
}

}  // namespace

DoseKgHa calcarioSaturacao(const Entrada& entrada, const Produto& produto) {
  auto v1 = surface(entrada, "vPercent");
  auto t = surface(entrada, "t");
  // V1 and T are both required; a missing one ends the calculation with dose 0 and a warning
  // instead of treating the gap as zero.
  if (!v1 || !t) {
    return {0,
            "Sem V% ou CTC (T) na camada 0–20 cm — cálculo não realizado.",
            {"Faltam V% e/ou CTC (0–20 cm) para calcular calcário."}};
  }
  double v2 = parametro(produto, "v2");
  double prnt = parametro(produto, "prnt");
  double doseMax = parametro(produto, "doseMax");
  // A PRNT of 0 (what a product gets right after switching to this type) would divide by
  // zero: an endless dose capped at the ceiling, or not a number at all.
  if (prnt <= 0) {
    return {0,
            "PRNT " + n(prnt) + "% inválido — calcário não calculado.",
            {"PRNT " + n(prnt) + " % é inválido — informe o PRNT do calcário."}};
  }
  // Liming need in t/ha, clamped at 0 when V1 already reaches V2. Example: V2 60, V1 40, T 8 →
  // (60−40)·8/100 = 1.6 t/ha.
  double nc = std::max(0.0, (v2 - *v1) * *t / 100);
  // PRNT correction: with PRNT 85, 1.6/0.85 ≈ 1.88 t/ha, and ×1000 gives about 1882 kg/ha before
  // rounding.
  double adjusted = nc / (prnt / 100);
  double dose = arredondar(adjusted * 1000);
  std::vector<std::string> avisos;
  // The cap is applied to the rounded dose and recorded in the warnings, so the user sees why the
  // dose stops there.
  if (dose > doseMax) {
    dose = doseMax;
    avisos.push_back("Dose limitada ao teto de " + n(doseMax) + " kg/ha.");
  }
  return {dose,
          "NC = (V2−V1)·T/100 = (" + n(v2) + "−" + n(*v1) + ")·" + n(*t) + "/100 = " + n2(nc) +
              " t/ha; ajuste PRNT " + n(prnt) + "% → " + n2(adjusted) + " t/ha (" + n(dose) +
              " kg/ha).",
          avisos};
}

DoseKgHa gessoSubsolo(const Entrada& entrada, const Produto& produto) {
  // Gypsum is judged on the subsoil alone; without that layer nothing is evaluated.
  if (!entrada.subsolo) {
    return {0,
            "Sem dados de subsolo (20–40 cm) — gesso não avaliado.",
            {"Faltam dados de subsolo (20–40 cm) para avaliar gesso."}};
  }
  double limiteM = parametro(produto, "limiteM");
  double limiteCa = parametro(produto, "limiteCa");
  auto m = subsoil(entrada, "mPercent");
  auto ca = subsoil(entrada, "ca");

  std::vector<std::string> reasons;
  std::vector<std::string> avisos;
  // Either condition alone indicates gypsum, and each condition that is met is recorded for the
  // explanation. Example: m 30 against limit 20 and Ca 0.3 against limit 0.5 give two reasons. An
  // absent value adds no reason.
  if (m && *m > limiteM) reasons.push_back("m%=" + n(*m) + " > " + n(limiteM));
  if (ca && *ca < limiteCa) reasons.push_back("Ca=" + n(*ca) + " < " + n(limiteCa));
  // A warning is raised only when both values are missing; with one missing, the other decides
  // alone.
  if (!m && !ca)
    avisos.push_back("Sem m% e Ca no subsolo — critério de gesso não pôde ser avaliado.");
  if (reasons.empty()) return {0, "Critério de subsolo não indica gesso.", avisos};

  // Reasons are joined with "; " for the explanation text.
  std::string joined = fmt::format("{}", fmt::join(reasons, "; "));
  // Clay comes from the surface layer first and then from the subsoil. Example: factor 50 and clay
  // 40% → 2000 kg/ha.
  if (auto argila = clay(entrada)) {
    double fator = parametro(produto, "fatorArgila");
    double dose = arredondar(fator * *argila);
    return {dose,
            "Indicado (" + joined + "); dose = " + n(fator) + "·argila(" + n(*argila) +
                "%) = " + n(dose) + " kg/ha.",
            avisos};
  }
  // Without clay the product's fixed dose is used. Its default is 0, so an indicated gypsum can
  // still end with no dose; the warning asks for the clay content.
  double doseFixa = parametro(produto, "doseFixa");
  avisos.push_back(
      "Gesso indicado, mas sem teor de argila no laudo. Informe a argila para dimensionar a dose "
      "(usando dose fixa por ora).");
  return {doseFixa,
          "Indicado (" + joined + "), mas sem argila; dose fixa = " + n(doseFixa) + " kg/ha.",
          avisos};
}

DoseKgHa reposicaoK(const Entrada& entrada, const Produto& produto) {
  auto k = surface(entrada, "k");
  if (!k)
    return {0, "Sem K (0–20 cm) — KCl não calculado.", {"Falta K (0–20 cm) para calcular KCl."}};
  double kAlvo = parametro(produto, "kAlvo");
  double fator = parametro(produto, "fator");
  double teor = parametro(produto, "teor");
  // Shortfall to the target, never negative. A K already at or above target returns before the
  // product content is checked.
  double deltaK = std::max(0.0, kAlvo - *k);
  if (deltaK == 0) {
    return {0, "K=" + n(*k) + " ≥ alvo " + n(kAlvo) + " cmolc/dm³ — sem necessidade.", {}};
  }
  // A content of 0 would make the dose endless.
  if (teor <= 0) {
    return {0,
            "Teor de K2O " + n(teor) + " inválido — KCl não calculado.",
            {"Teor de K2O " + n(teor) + " é inválido — informe o teor de K2O do produto."}};
  }
  // Example: target 0.15 and K 0.10 → ΔK 0.05 cmolc/dm³; ×470 = 23.5 kg K2O/ha; ÷ 0.6 = 39.17,
  // then rounded. Here teor is used as a fraction, while manutencao divides by teor/100.
  double k2o = deltaK * fator;
  double dose = arredondar(k2o / teor);
  return {dose,
          "ΔK = " + n(kAlvo) + "−" + n(*k) + " = " + n2(deltaK) + " cmolc/dm³ → " + n0(k2o) +
              " kg K2O/ha ÷ " + n(teor) + " = " + n(dose) + " kg KCl/ha.",
          {}};
}

DoseKgHa nivelCritico(const Entrada& entrada, const Produto& produto) {
  auto p = surface(entrada, "pMehlich");
  if (!p) {
    return {0,
            "Sem P Mehlich (0–20 cm) — MAP não calculado.",
            {"Falta P Mehlich (0–20 cm) para calcular MAP."}};
  }
  double pCritico = parametro(produto, "pCritico");
  double doseBase = parametro(produto, "doseBase");
  // This warning goes with every result from this point on, whether or not MAP is indicated.
  std::vector<std::string> avisos{
      "Modelo simplificado de MAP: validar nível crítico (varia por classe de argila) e a dose de "
      "plantio."};
  // Clay is checked only for presence; its value does not change the critical level used.
  if (!clay(entrada)) {
    avisos.push_back(
        "Sem teor de argila: usando nível crítico único (idealmente varia por classe de argila).");
  }
  // A P equal to the critical level counts as enough. Below it the whole base dose applies, with
  // no grading by how far P falls short.
  if (*p >= pCritico) {
    return {0, "P=" + n(*p) + " ≥ crítico " + n(pCritico) + " mg/dm³ — sem MAP de correção.",
            avisos};
  }
  return {doseBase,
          "P=" + n(*p) + " < crítico " + n(pCritico) + " mg/dm³ → dose base " + n(doseBase) +
              " kg/ha de MAP.",
          avisos};
}

DoseKgHa limiarBoro(const Entrada& entrada, const Produto& produto) {
  auto b = surface(entrada, "b");
  if (!b)
    return {0,
            "Sem B (0–20 cm) — ulexita não calculada.",
            {"Falta B (0–20 cm) para calcular ulexita."}};
  double critico = parametro(produto, "critico");
  double dose = parametro(produto, "dose");
  // Only a B strictly below the critical level triggers the dose; an equal value means no need.
  if (*b < critico) {
    return {
        dose,
        "B=" + n(*b) + " < crítico " + n(critico) + " mg/dm³ → " + n(dose) + " kg/ha de ulexita.",
        {}};
  }
  return {0, "B=" + n(*b) + " ≥ crítico " + n(critico) + " mg/dm³ — sem necessidade.", {}};
}

DoseKgHa manutencao(const Entrada& entrada, const Produto& produto) {
  // A missing yield is treated as 0 and ends here with a warning.
  double prod = entrada.produtividade.value_or(0);
  if (prod <= 0) {
    return {0,
            "Manutenção por produtividade: informe a produtividade esperada (t/ha) na análise.",
            {"Sem produtividade esperada — defina na análise."}};
  }
  double teor = parametro(produto, "teor");
  if (teor <= 0) {
    return {0,
            "Teor do produto inválido (informe o % do nutriente).",
            {"Informe o teor (%) do nutriente no produto."}};
  }
  double exportacao = parametro(produto, "exportacao");
  // Example: 4 t/ha × 20 kg/t = 80 kg of nutrient; ÷ (60/100) = 133.33, then rounded.
  double nutrient = prod * exportacao;
  double dose = arredondar(nutrient / (teor / 100));
  return {dose,
          "Manutenção: " + n(prod) + " t/ha × " + n(exportacao) + " kg/t = " + n0(nutrient) +
              " kg/ha do nutriente; ÷ teor " + n(teor) + "% = " + n(dose) + " kg/ha de produto.",
          {}};
}

// Ignores the report entirely, so every zone gets the same dose.
DoseKgHa doseFixa(const Entrada&, const Produto& produto) {
  double dose = parametro(produto, "dose");
  return {dose, "Dose fixa de " + n(dose) + " kg/ha.", {}};
}

}  // namespace terralux::agro::detail
