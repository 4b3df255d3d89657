/*
 * Converts products, recommendations and custom formulas to and from JSON. Readers tolerate
 * missing fields: strings become empty, dose becomes 0, and a missing params object reaches
 * mapaNumeros as null. formulaId and expressao travel as optional fields.
 */
#include "terralux/agro/product.hpp"

#include "json_fields.hpp"

namespace terralux::agro {

using nlohmann::json;

// params is written with jsonMapaNumeros and read back with mapaNumeros.
void to_json(json& j, const Produto& p) {
  j = {{"id", p.id},
       {"nome", p.nome},
       {"unidade", p.unidade},
       {"tipoFormula", p.tipoFormula},
       {"params", detail::jsonMapaNumeros(p.params)}};
  detail::putOptional(j, "formulaId", p.formulaId);
  detail::putOptional(j, "expressao", p.expressao);
}

void from_json(const json& j, Produto& p) {
  p.id = detail::valueOr<std::string>(j, "id", "");
  p.nome = detail::valueOr<std::string>(j, "nome", "");
  p.unidade = detail::valueOr<std::string>(j, "unidade", "");
  p.tipoFormula = detail::valueOr<std::string>(j, "tipoFormula", "");
  p.params = detail::mapaNumeros(j.contains("params") ? j.at("params") : json());
  detail::getOptional(j, "formulaId", p.formulaId);
  detail::getOptional(j, "expressao", p.expressao);
}

void to_json(json& j, const Recomendacao& r) {
  j = {{"produtoId", r.produtoId},       {"nome", r.nome},
       {"unidade", r.unidade},           {"dose", detail::numero(r.dose)},
       {"detalhamento", r.detalhamento}, {"avisos", r.avisos}};
}

void from_json(const json& j, Recomendacao& r) {
  r.produtoId = detail::valueOr<std::string>(j, "produtoId", "");
  r.nome = detail::valueOr<std::string>(j, "nome", "");
  r.unidade = detail::valueOr<std::string>(j, "unidade", "");
  r.dose = detail::numeroFinito(j, "dose").value_or(0);
  r.detalhamento = detail::valueOr<std::string>(j, "detalhamento", "");
  r.avisos = detail::valueOr(j, "avisos", std::vector<std::string>{});
}

void to_json(json& j, const FormulaPersonalizada& f) {
  j = {{"id", f.id}, {"nome", f.nome}, {"expressao", f.expressao}};
}

void from_json(const json& j, FormulaPersonalizada& f) {
  f.id = detail::valueOr<std::string>(j, "id", "");
  f.nome = detail::valueOr<std::string>(j, "nome", "");
  f.expressao = detail::valueOr<std::string>(j, "expressao", "");
}

}  // namespace terralux::agro
