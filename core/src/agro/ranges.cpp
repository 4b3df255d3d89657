/*
 * Holds the soil attributes that get interpreted, their default class ranges, and the lookup that
 * classifies a value. Each attribute's ranges are ordered by ascending upper limit "ate" and
 * usually end with an open range without a limit. classificar relies on that order.
 * normalizarFaixas rebuilds the order for range lists from elsewhere and keeps only the attributes
 * listed in atributosInterpretados.
 */
#include "terralux/agro/ranges.hpp"

#include <algorithm>
#include <cmath>

#include "json_fields.hpp"

namespace terralux::agro {

using nlohmann::json;

// The keys match those that lerCeresOne puts into Parametros::valores; this list decides which
// keys normalizarFaixas keeps.
const std::vector<AtributoInterpretado>& atributosInterpretados() {
  static const std::vector<AtributoInterpretado> kAttributes = {
      {"phCaCl2", "pH (CaCl₂)"},
      {"phAgua", "pH (água)"},
      {"vPercent", "V%"},
      {"mPercent", "m% (Al)"},
      {"pMehlich", "P (Mehlich)"},
      {"k", "K"},
      {"ca", "Ca"},
      {"mg", "Mg"},
      {"s", "S"},
      {"b", "B"},
      {"mo", "M.O."},
  };
  return kAttributes;
}

const Faixas& faixasPadrao() {
  static const Faixas kDefaults = [] {
    // An empty optional marks the open top range.
    const std::optional<double> acima;
    Faixas f;
    f["phCaCl2"] = {{4.4, "muito ácido", kCorVermelha},
                    {5, "ácido", kCorLaranja},
                    {5.5, "acidez média", kCorAmarela},
                    {6.5, "ideal", kCorVerde},
                    {acima, "alcalino", kCorVioleta}};
    f["phAgua"] = {{5, "muito ácido", kCorVermelha},
                   {5.6, "ácido", kCorLaranja},
                   {6.1, "acidez média", kCorAmarela},
                   {7.1, "ideal", kCorVerde},
                   {acima, "alcalino", kCorVioleta}};
    f["vPercent"] = {{25, "muito baixo", kCorVermelha},
                     {40, "baixo", kCorLaranja},
                     {50, "médio", kCorAmarela},
                     {70, "adequado", kCorVerde},
                     {acima, "alto", kCorAzul}};
    f["mPercent"] = {{15, "sem restrição", kCorVerde},
                     {30, "médio", kCorAmarela},
                     {50, "alto", kCorLaranja},
                     {acima, "muito alto (tóxico)", kCorVermelha}};
    f["pMehlich"] = {{3, "muito baixo", kCorVermelha},
                     {6, "baixo", kCorLaranja},
                     {9, "médio", kCorAmarela},
                     {15, "adequado", kCorVerde},
                     {acima, "alto", kCorAzul}};
    f["k"] = {{0.05, "muito baixo", kCorVermelha},
              {0.1, "baixo", kCorLaranja},
              {0.2, "médio", kCorAmarela},
              {0.35, "adequado", kCorVerde},
              {acima, "alto", kCorAzul}};
    f["ca"] = {{0.4, "muito baixo", kCorVermelha},
               {1.5, "baixo", kCorLaranja},
               {4, "adequado", kCorVerde},
               {acima, "alto", kCorAzul}};
    f["mg"] = {{0.15, "muito baixo", kCorVermelha},
               {0.5, "baixo", kCorLaranja},
               {1, "adequado", kCorVerde},
               {acima, "alto", kCorAzul}};
    f["s"] = {
        {5, "baixo", kCorLaranja}, {10, "médio", kCorAmarela}, {acima, "adequado", kCorVerde}};
    f["b"] = {{0.2, "baixo", kCorLaranja}, {0.6, "adequado", kCorVerde}, {acima, "alto", kCorAzul}};
    f["mo"] = {{2, "baixo", kCorLaranja}, {3.5, "médio", kCorAmarela}, {acima, "alto", kCorVerde}};
    return f;
  }();
  return kDefaults;
}

// Returns the first range whose limit is absent or strictly above the value, with the previous
// limit as min. Example for phCaCl2: 5.2 and 5 both give "acidez média" with min 5 and max 5.5,
// and 4 gives "muito ácido" with no min. Unknown keys, empty lists and missing or non-finite
// values give nothing.
std::optional<Classificacao> classificar(std::string_view chave, std::optional<double> valor,
                                         const Faixas& faixas) {
  auto found = faixas.find(std::string(chave));
  if (found == faixas.end() || found->second.empty() || !valor || !std::isfinite(*valor)) {
    return std::nullopt;
  }
  std::optional<double> previous;
  for (const Faixa& faixa : found->second) {
    if (!faixa.ate || *faixa.ate > *valor) {
      return Classificacao{faixa.classe, faixa.cor, previous, faixa.ate};
    }
    previous = faixa.ate;
  }
  // Above every limit of a list without an open range: the last class still applies.
  const Faixa& last = found->second.back();
  return Classificacao{last.classe, last.cor, last.ate, std::nullopt};
}

// Bounded ranges are sorted by limit, and equal limits keep their input order. One open range goes
// last; if several are given, the last one wins. Attributes not listed in atributosInterpretados
// are dropped.
Faixas normalizarFaixas(const Faixas& faixas) {
  Faixas result;
  for (const auto& attribute : atributosInterpretados()) {
    auto found = faixas.find(attribute.chave);
    if (found == faixas.end()) continue;
    std::vector<Faixa> bounded;
    std::optional<Faixa> open;
    for (const Faixa& faixa : found->second) {
      if (faixa.ate) {
        bounded.push_back(faixa);
      } else {
        open = faixa;
      }
    }
    std::stable_sort(bounded.begin(), bounded.end(),
                     [](const Faixa& a, const Faixa& b) { return *a.ate < *b.ate; });
    if (open) bounded.push_back(*open);
    result[attribute.chave] = std::move(bounded);
  }
  return result;
}

void to_json(json& j, const Faixa& f) {
  j = {{"ate", detail::numeroOuNull(f.ate)}, {"classe", f.classe}, {"cor", f.cor}};
}

void from_json(const json& j, Faixa& f) {
  // When numeroFinito yields nothing, the range becomes open.
  f.ate = detail::numeroFinito(j, "ate");
  f.classe = detail::valueOr<std::string>(j, "classe", "");
  f.cor = detail::valueOr<std::string>(j, "cor", "");
}

void to_json(json& j, const Classificacao& c) {
  j = {{"classe", c.classe},
       {"cor", c.cor},
       {"min", detail::numeroOuNull(c.min)},
       {"max", detail::numeroOuNull(c.max)}};
}

void from_json(const json& j, Classificacao& c) {
  c.classe = detail::valueOr<std::string>(j, "classe", "");
  c.cor = detail::valueOr<std::string>(j, "cor", "");
  c.min = detail::numeroFinito(j, "min");
  c.max = detail::numeroFinito(j, "max");
}

void to_json(json& j, const AtributoInterpretado& a) {
  j = {{"chave", a.chave}, {"titulo", a.titulo}};
}

}  // namespace terralux::agro
