#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "terralux/agro/formula_catalogue.hpp"
#include "terralux/agro/laudo.hpp"
#include "terralux/agro/product.hpp"

namespace terralux::agro {

//! kg per unit of dose: "kg/ha" 1, "t/ha" 1000, "g/ha" 0.001; none for "L/ha" or others.
std::optional<double> fatorUnidade(std::string_view unidade);

//! Dose of one product for one sample, in the product's unit (built-in types compute
//! kg/ha and convert; fixed doses and custom formulas are already in the product's unit).
//! Never throws: missing data gives dose 0 with `detalhamento` and `avisos`.
Recomendacao calcularProduto(const Entrada& entrada, const Produto& produto);

//! Every product in list order.
std::vector<Recomendacao> calcularProdutos(const Entrada& entrada,
                                           const std::vector<Produto>& produtos = produtosPadrao());

//! `personalizada` products with a `formulaId` and no expression get the library formula's
//! expression (an empty text when the library lacks it); others pass unchanged.
std::vector<Produto> anexarExpressoes(std::vector<Produto> produtos,
                                      const std::vector<FormulaPersonalizada>& formulas);

//! Ids of the products with a dose above 0 for at least one sample, computed without any
//! yield, in list order.
std::vector<std::string> produtosRecomendados(const Laudo& laudo,
                                              const std::vector<Produto>& produtos);

//! Doses of one sample of the laudo.
struct RecomendacoesAmostra {
  std::string id;
  std::optional<std::string> talhao;
  std::vector<Recomendacao> recomendacoes;
};

std::vector<RecomendacoesAmostra> recomendacoesPorAmostra(
    const Laudo& laudo, const std::vector<Produto>& produtos,
    std::optional<double> produtividade = std::nullopt);

//! A zone linked to one sample identification.
struct ParZona {
  std::string zonaId;
  std::string identificacao;
};

//! Doses of one matched zone, in product-list order.
struct ResultadoZona {
  std::string zonaId;
  std::string identificacao;
  std::vector<Recomendacao> recomendacoes;
};

//! Zone id → doses of the sample paired with it; a zone's own yield wins over the
//! analysis's. Pairs naming no sample are skipped; a later pair for a zone replaces it.
std::map<std::string, ResultadoZona> recomendacoesPorZona(
    const Laudo& laudo, const std::vector<ParZona>& pares, const std::vector<Produto>& produtos,
    std::optional<double> produtividade = std::nullopt,
    const std::map<std::string, double>& produtividadePorZona = {});

//! Zone id → product id → dose typed by hand, in the product's unit.
using Overrides = std::map<std::string, std::map<std::string, double>>;

//! Replaces `dose` where the zone has a hand-typed dose for the product; the trail and the
//! warnings stay those of the computation.
std::map<std::string, ResultadoZona> aplicarOverrides(
    std::map<std::string, ResultadoZona> resultados, const Overrides& overrides);

void to_json(nlohmann::json& j, const RecomendacoesAmostra& r);
void to_json(nlohmann::json& j, const ParZona& p);
void from_json(const nlohmann::json& j, ParZona& p);
void to_json(nlohmann::json& j, const ResultadoZona& r);
void from_json(const nlohmann::json& j, ResultadoZona& r);

}  // namespace terralux::agro
