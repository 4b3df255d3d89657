// The agronomy operations the page calls: records in and out with their own field names.

#include <cmath>

#include "terralux/agro/analysis_config.hpp"
#include "terralux/agro/analysis_summary.hpp"
#include "terralux/agro/attribute_catalogue.hpp"
#include "terralux/agro/formula.hpp"
#include "terralux/agro/formula_catalogue.hpp"
#include "terralux/agro/lab_report_reader.hpp"
#include "terralux/agro/ranges.hpp"
#include "terralux/agro/recommendation.hpp"
#include "terralux/agro/table_import.hpp"
#include "terralux/bridge/operations.hpp"
#include "terralux/error.hpp"
#include "terralux/text/number_rules.hpp"

namespace terralux::bridge {

namespace {

using nlohmann::json;
namespace agro = terralux::agro;

// Shared null that member returns by reference for every missing member.
const json kNull;

//! The member `name` of the input object, or null when absent.
const json& member(const json& input, const char* name) {
  // Any non-object input, including the null that dispatch passes for an empty body, reads as
  // having no members.
  if (!input.is_object()) return kNull;
  auto found = input.find(name);
  return found == input.end() ? kNull : *found;
}

//! A required member, read as record T.
template <typename T>
T required(const json& input, const char* name) {
  const json& value = member(input, name);
  // An explicit JSON null counts as absent. A present value of the wrong shape makes get throw a
  // json exception, which dispatch turns into a 400 reply.
  if (value.is_null()) throw UserError(std::string("Campo obrigatório ausente: ") + name + ".");
  return value.get<T>();
}

// An absent or null member gives the fallback, but a present member of the wrong type still throws
// from get, unlike optionalNumber.
template <typename T>
T optionalOr(const json& input, const char* name, T fallback) {
  const json& value = member(input, name);
  return value.is_null() ? fallback : value.get<T>();
}

std::optional<double> optionalNumber(const json& input, const char* name) {
  const json& value = member(input, name);
  // Strings, booleans and non-finite numbers all read as missing instead of failing, so a bad
  // value becomes no number.
  if (!value.is_number() || !std::isfinite(value.get<double>())) return std::nullopt;
  return value.get<double>();
}

json numberOrNull(std::optional<double> value) { return value ? json(*value) : json(nullptr); }

json catalogos() {
  // Palette names sent to the page with the colour constants behind them.
  json palette = {{"vermelho", agro::kCorVermelha},  {"laranja", agro::kCorLaranja},
                  {"amarelo", agro::kCorAmarela},    {"verde", agro::kCorVerde},
                  {"azul", agro::kCorAzul},          {"violeta", agro::kCorVioleta},
                  {"novaFaixa", agro::kCorNovaFaixa}};
  // All reference data the page needs comes back in one reply, so the catalogues load with a
  // single call.
  return {{"atributos", agro::catalogoAtributos()},
          {"chavesQuimicas", agro::chavesQuimicas()},
          {"tiposFormula", agro::tiposFormula()},
          {"produtosPadrao", agro::produtosPadrao()},
          {"formulasExemplo", agro::formulasExemplo()},
          {"faixasPadrao", agro::faixasPadrao()},
          {"atributosInterpretados", agro::atributosInterpretados()},
          {"paleta", palette},
          {"presetsCultura", agro::presetsCultura()},
          {"variaveisFormula", agro::variaveisAjuda()}};
}

//! Samples given either as a laudo or as its bare row list.
std::vector<agro::AmostraLaudo> sampleRows(const json& input) {
  // amostras takes precedence. When it is absent the samples come from laudo, and when both are
  // absent the UserError names laudo.
  if (!member(input, "amostras").is_null())
    return required<std::vector<agro::AmostraLaudo>>(input, "amostras");
  return required<agro::Laudo>(input, "laudo").amostras;
}

//! `produtos` (the default list when absent), with expressions attached from `formulas`
//! when the caller sends the library along.
std::vector<agro::Produto> productsOrDefaults(const json& input) {
  auto produtos = optionalOr(input, "produtos", agro::produtosPadrao());
  // formulas is used only when it is an array; any other value is ignored and the products keep
  // the expressions they already had.
  if (member(input, "formulas").is_array()) {
    produtos = agro::anexarExpressoes(
        std::move(produtos), required<std::vector<agro::FormulaPersonalizada>>(input, "formulas"));
  }
  return produtos;
}

//! `variaveis`: name → number; members that are not numbers are no variable.
agro::Variaveis formulaVariables(const json& input) {
  agro::Variaveis variables;
  const json& given = member(input, "variaveis");
  if (!given.is_object()) return variables;
  for (const auto& [name, value] : given.items()) {
    // For example, {"a": 2, "b": "x"} yields only a = 2.
    if (value.is_number()) variables[name] = value.get<double>();
  }
  return variables;
}

json perZone(const std::map<std::string, agro::ResultadoZona>& results) {
  json out = json::object();
  // Zone ids come out in the std::map's sorted order.
  for (const auto& [zonaId, result] : results) out[zonaId] = result;
  return out;
}

}  // namespace

// Each entry pairs an operation name with a handler taking the parsed request body. Dispatch
// merges these entries with the other groups into one table, where a clashing name keeps the
// handler registered first.
std::vector<Operation> agroOperations() {
  return {
      {"agro.catalogos", [](const json&) { return catalogos(); }},
      {"agro.lerNumeroLaudo",
       [](const json& in) { return numberOrNull(text::lerNumeroLaudo(member(in, "valor"))); }},
      {"agro.lerNumeroDigitado",
       [](const json& in) { return numberOrNull(text::lerNumeroDigitado(member(in, "valor"))); }},
      {"agro.lerProfundidade",
       [](const json& in) { return json(agro::lerProfundidade(member(in, "texto"))); }},
      {"agro.agruparAmostras",
       [](const json& in) { return json(agro::agruparAmostras(sampleRows(in))); }},
      {"agro.classificar",
       [](const json& in) {
         // Without faixas the default ranges classify the value.
         auto faixas = optionalOr(in, "faixas", agro::faixasPadrao());
         auto result = agro::classificar(required<std::string>(in, "chave"),
                                         optionalNumber(in, "valor"), faixas);
         // A missing classification travels as null.
         return result ? json(*result) : json(nullptr);
       }},
      {"agro.normalizarFaixas",
       [](const json& in) {
         return json(agro::normalizarFaixas(required<agro::Faixas>(in, "faixas")));
       }},
      {"agro.avaliarFormula",
       [](const json& in) {
         // expressao is required; members of variaveis that are not numbers are dropped before
         // evaluation.
         double value =
             agro::avaliarFormula(required<std::string>(in, "expressao"), formulaVariables(in));
         // ±∞ (min() of nothing) and NaN have no JSON form: they travel as null.
         return std::isfinite(value) ? json(value) : json(nullptr);
       }},
      {"agro.variaveisEntrada",
       [](const json& in) {
         // A missing entrada is evaluated as a default-constructed Entrada.
         return json(agro::variaveisEntrada(optionalOr(in, "entrada", agro::Entrada{})));
       }},
      {"agro.calcularProduto",
       [](const json& in) {
         return json(agro::calcularProduto(optionalOr(in, "entrada", agro::Entrada{}),
                                           required<agro::Produto>(in, "produto")));
       }},
      {"agro.calcularProdutos",
       [](const json& in) {
         // Products are the caller's list or the defaults, with formula expressions attached when
         // formulas is an array.
         return json(agro::calcularProdutos(optionalOr(in, "entrada", agro::Entrada{}),
                                            productsOrDefaults(in)));
       }},
      {"agro.anexarExpressoes",
       [](const json& in) {
         // Without formulas, an empty list is passed and no expressions are attached.
         return json(agro::anexarExpressoes(
             required<std::vector<agro::Produto>>(in, "produtos"),
             optionalOr(in, "formulas", std::vector<agro::FormulaPersonalizada>{})));
       }},
      {"agro.produtosRecomendados",
       [](const json& in) {
         // laudo is required; products follow the same defaults as calcularProdutos.
         return json(agro::produtosRecomendados(required<agro::Laudo>(in, "laudo"),
                                                productsOrDefaults(in)));
       }},
      {"agro.recomendacoesPorAmostra",
       [](const json& in) {
         return json(agro::recomendacoesPorAmostra(required<agro::Laudo>(in, "laudo"),
                                                   productsOrDefaults(in),
                                                   optionalNumber(in, "produtividade")));
       }},
      {"agro.recomendacoesPorZona",
       [](const json& in) {
         // Wrapping produtividadePorZona in a config object makes normalizarConfig apply the same
         // rules a saved config gets. When it yields nothing, an empty map means there is no
         // per-zone yield.
         auto porZona = agro::normalizarConfig(
                            json{{"produtividadePorZona", member(in, "produtividadePorZona")}})
                            .produtividadePorZona.value_or(std::map<std::string, double>{});
         return perZone(agro::recomendacoesPorZona(
             required<agro::Laudo>(in, "laudo"),
             optionalOr(in, "pares", std::vector<agro::ParZona>{}), productsOrDefaults(in),
             optionalNumber(in, "produtividade"), porZona));
       }},
      {"agro.aplicarOverrides",
       [](const json& in) {
         // Overrides pass through normalizarConfig the same way, so they get the rules of a saved
         // config.
         auto overrides =
             agro::normalizarConfig(json{{"overrides", member(in, "overrides")}}).overrides;
         // A missing resultados gives an empty map.
         return perZone(agro::aplicarOverrides(
             optionalOr(in, "resultados", std::map<std::string, agro::ResultadoZona>{}),
             overrides));
       }},
      {"agro.normalizarConfig",
       [](const json& in) { return json(agro::normalizarConfig(member(in, "config"))); }},
      {"agro.resumoAnalise",
       [](const json& in) {
         // These four members go through as raw JSON, null when absent, so resumoAnalise decides
         // what a missing one means.
         return json(agro::resumoAnalise(member(in, "laudo"), member(in, "geometria"),
                                         member(in, "config"), member(in, "casamento")));
       }},
      {"agro.escolherFormula",
       [](const json& in) {
         return json(agro::escolherFormula(required<std::string>(in, "valor")));
       }},
      {"agro.aplicarPreset",
       [](const json& in) {
         auto id = required<std::string>(in, "cultura");
         const agro::PresetCultura* preset = agro::buscarPreset(id);
         // An unknown crop id is a UserError, so the page gets a 400 with this message.
         if (!preset) throw UserError("Cultura desconhecida: " + id + ".");
         return json(
             agro::aplicarPreset(required<std::vector<agro::Produto>>(in, "produtos"), *preset));
       }},
      {"agro.lerLaudoPdf",
       [](const json& in) {
         auto paginas = optionalOr(in, "paginas", std::vector<agro::PaginaPecas>{});
         // The pages are assembled into one document, then recognised and read in one step;
         // without paginas the document is built from an empty list.
         return json(agro::reconhecerELer(agro::construirDocumento(paginas)));
       }},
      {"agro.importarTabela",
       [](const json& in) {
         // Non-array rows become empty rows rather than being dropped. Each row therefore keeps
         // its index, and importarTabela's line numbers match the input, while the empty rows
         // themselves are skipped without a warning.
         std::vector<std::vector<json>> linhas;
         const json& given = member(in, "linhas");
         if (given.is_array()) {
           for (const json& row : given) {
             linhas.push_back(row.is_array() ? row.get<std::vector<json>>() : std::vector<json>{});
           }
         }
         // A mapa that is not an object gives an empty map, which makes importarTabela report the
         // missing id column.
         return json(agro::importarTabela(linhas, agro::lerMapaColunas(member(in, "mapa"))));
       }},
  };
}

}  // namespace terralux::bridge
