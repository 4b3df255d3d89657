/*
 * Computes a dose per product from a sample's grouped parameters and applies it to samples and
 * zones. calcularProduto sends custom formulas to calcularFormulaPersonalizada and other types to
 * a built-in kg/ha computation chosen by tipoFormula. It converts that result to the product unit
 * and replaces a non-finite dose by 0 with a warning. The per-sample, per-zone and
 * recommended-product helpers all start from agruparAmostras and call calcularProduto for each
 * product. aplicarOverrides then puts user doses in place per zone.
 */
#include "terralux/agro/recommendation.hpp"

#include <cmath>
#include <unordered_map>

#include "builtin_doses.hpp"
#include "json_fields.hpp"
#include "terralux/agro/formula.hpp"

namespace terralux::agro {

using nlohmann::json;

namespace {

using Computation = detail::DoseKgHa (*)(const Entrada&, const Produto&);

// Unknown types give nullptr, which calcularProduto reports instead of computing.
Computation computationOf(const std::string& tipo) {
  static const std::unordered_map<std::string, Computation> kComputations = {
      {"calcario_saturacao", detail::calcarioSaturacao},
      {"gesso_subsolo", detail::gessoSubsolo},
      {"reposicao_k", detail::reposicaoK},
      {"nivel_critico", detail::nivelCritico},
      {"limiar_boro", detail::limiarBoro},
      {"manutencao", detail::manutencao},
      {"dose_fixa", detail::doseFixa},
  };
  auto found = kComputations.find(tipo);
  return found == kComputations.end() ? nullptr : found->second;
}

//! Last guard: parameters such as 1e308 can still overflow; a dose is never ∞ or NaN.
void keepDoseFinite(Recomendacao& result) {
  if (std::isfinite(result.dose)) return;
  result.dose = 0;
  result.avisos.push_back("Dose fora do intervalo numérico — revise os parâmetros do insumo.");
}

}  // namespace

// Kilograms per unit: a kg/ha dose is divided by this, so 2000 kg/ha is 2 t/ha and 0.5 kg/ha is
// 500 g/ha. Any other unit, L/ha included, gives nothing.
std::optional<double> fatorUnidade(std::string_view unidade) {
  if (unidade == "kg/ha") return 1.0;
  if (unidade == "t/ha") return 1000.0;
  if (unidade == "g/ha") return 0.001;
  return std::nullopt;
}

Recomendacao calcularProduto(const Entrada& entrada, const Produto& produto) {
  if (produto.tipoFormula == kTipoPersonalizada) {
    Recomendacao result = calcularFormulaPersonalizada(entrada, produto);
    keepDoseFinite(result);
    return result;
  }
  Recomendacao result{produto.id, produto.nome, produto.unidade, 0, "", {}};
  Computation computation = computationOf(produto.tipoFormula);
  if (!computation) {
    // The editors never produce one, but a stored record might carry it.
    result.detalhamento = "Tipo de fórmula desconhecido: " + produto.tipoFormula + ".";
    result.avisos = {"Escolha a fórmula do insumo " + produto.nome + "."};
    return result;
  }
  detail::DoseKgHa computed = computation(entrada, produto);
  result.dose = computed.doseKgHa;
  result.detalhamento = std::move(computed.detalhamento);
  result.avisos = std::move(computed.avisos);
  // dose_fixa skips conversion. For other types, an unknown unit keeps the kg/ha number and adds a
  // warning.
  if (produto.tipoFormula != "dose_fixa") {
    if (auto factor = fatorUnidade(produto.unidade)) {
      result.dose = computed.doseKgHa / *factor;
    } else {
      result.avisos.push_back(
          "Unidade L/ha precisa de dose fixa (ou densidade). Mostrando o valor em kg/ha.");
    }
  }
  keepDoseFinite(result);
  return result;
}

std::vector<Recomendacao> calcularProdutos(const Entrada& entrada,
                                           const std::vector<Produto>& produtos) {
  std::vector<Recomendacao> results;
  results.reserve(produtos.size());
  for (const Produto& produto : produtos) results.push_back(calcularProduto(entrada, produto));
  return results;
}

// Fills expressao only for custom products that name a formula and have no expression of their
// own. It is reset to empty first, so a formulaId with no match leaves an empty string.
std::vector<Produto> anexarExpressoes(std::vector<Produto> produtos,
                                      const std::vector<FormulaPersonalizada>& formulas) {
  for (Produto& produto : produtos) {
    if (produto.tipoFormula != kTipoPersonalizada || !produto.formulaId) continue;
    if (produto.expressao && !produto.expressao->empty()) continue;
    produto.expressao = "";
    for (const auto& formula : formulas) {
      if (formula.id == *produto.formulaId) {
        produto.expressao = formula.expressao;
        break;
      }
    }
  }
  return produtos;
}

// Each product id appears once, in product order, when any grouped sample gives it a dose above
// zero.
std::vector<std::string> produtosRecomendados(const Laudo& laudo,
                                              const std::vector<Produto>& produtos) {
  auto entries = agruparAmostras(laudo.amostras);
  std::vector<std::string> ids;
  for (const Produto& produto : produtos) {
    for (const auto& entry : entries) {
      if (calcularProduto(entry.entrada, produto).dose > 0) {
        ids.push_back(produto.id);
        break;
      }
    }
  }
  return ids;
}

std::vector<RecomendacoesAmostra> recomendacoesPorAmostra(const Laudo& laudo,
                                                          const std::vector<Produto>& produtos,
                                                          std::optional<double> produtividade) {
  std::vector<RecomendacoesAmostra> results;
  for (auto& entry : agruparAmostras(laudo.amostras)) {
    Entrada entrada = std::move(entry.entrada);
    // A given yield replaces whatever yield the grouped entry carried.
    if (produtividade) entrada.produtividade = produtividade;
    results.push_back({entry.id, entry.talhao, calcularProdutos(entrada, produtos)});
  }
  return results;
}

// A zone's own yield beats the general one. Pairs whose identification matches no grouped id are
// skipped, and a later pair for the same zone replaces the earlier result.
std::map<std::string, ResultadoZona> recomendacoesPorZona(
    const Laudo& laudo, const std::vector<ParZona>& pares, const std::vector<Produto>& produtos,
    std::optional<double> produtividade,
    const std::map<std::string, double>& produtividadePorZona) {
  auto entries = agruparAmostras(laudo.amostras);
  std::unordered_map<std::string, const AmostraAgrupada*> byId;
  // The pointers stay valid because entries is not resized after this.
  for (const auto& entry : entries) byId.emplace(entry.id, &entry);

  std::map<std::string, ResultadoZona> results;
  for (const ParZona& par : pares) {
    auto found = byId.find(par.identificacao);
    if (found == byId.end()) continue;
    Entrada entrada = found->second->entrada;
    auto zoneYield = produtividadePorZona.find(par.zonaId);
    if (zoneYield != produtividadePorZona.end()) {
      entrada.produtividade = zoneYield->second;
    } else if (produtividade) {
      entrada.produtividade = produtividade;
    }
    results[par.zonaId] =
        ResultadoZona{par.zonaId, par.identificacao, calcularProdutos(entrada, produtos)};
  }
  return results;
}

// Doses are put in as given, without unit conversion or the finite check. Products absent from a
// zone's results are ignored.
std::map<std::string, ResultadoZona> aplicarOverrides(
    std::map<std::string, ResultadoZona> resultados, const Overrides& overrides) {
  for (auto& [zonaId, resultado] : resultados) {
    auto zone = overrides.find(zonaId);
    if (zone == overrides.end()) continue;
    for (Recomendacao& recomendacao : resultado.recomendacoes) {
      auto dose = zone->second.find(recomendacao.produtoId);
      if (dose != zone->second.end()) recomendacao.dose = dose->second;
    }
  }
  return resultados;
}

void to_json(json& j, const RecomendacoesAmostra& r) {
  j = {{"id", r.id}};
  detail::putOptional(j, "talhao", r.talhao);
  j["recomendacoes"] = r.recomendacoes;
}

void to_json(json& j, const ParZona& p) {
  j = {{"zonaId", p.zonaId}, {"identificacao", p.identificacao}};
}

void from_json(const json& j, ParZona& p) {
  p.zonaId = j.at("zonaId").get<std::string>();
  p.identificacao = j.at("identificacao").get<std::string>();
}

void to_json(json& j, const ResultadoZona& r) {
  j = {
      {"zonaId", r.zonaId}, {"identificacao", r.identificacao}, {"recomendacoes", r.recomendacoes}};
}

void from_json(const json& j, ResultadoZona& r) {
  r.zonaId = detail::valueOr<std::string>(j, "zonaId", "");
  r.identificacao = detail::valueOr<std::string>(j, "identificacao", "");
  r.recomendacoes = detail::valueOr(j, "recomendacoes", std::vector<Recomendacao>{});
}

}  // namespace terralux::agro
