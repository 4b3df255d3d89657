/*
 * Checks the formula catalogue: the formula types and their parameter defaults, how a menu choice
 * becomes a formula selection, the stock products, and the presets that rewrite product
 * parameters. The catalogue accessors are called fresh inside each assertion and loop, so the
 * tests expect the same content on every call.
 */
#include "terralux/agro/formula_catalogue.hpp"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace terralux::agro {
namespace {

using nlohmann::json;

TEST(FormulaCatalogueTest, TypesDefaultsAndChoices) {
  ASSERT_EQ(tiposFormula().size(), 8u);
  EXPECT_EQ(tiposFormula().back().chave, "personalizada");
  EXPECT_TRUE(tiposFormula().back().parametros.empty());

  // The type's parameter list supplies a value only for keys absent from params. A key stored with
  // 0 is not treated as missing.
  Produto bare{"x", "X", "kg/ha", "gesso_subsolo", {{"doseFixa", 0}}, {}, {}};
  EXPECT_EQ(parametro(bare, "limiteCa"), 0.5);  // missing: the type's default
  EXPECT_EQ(parametro(bare, "doseFixa"), 0);    // a stored 0 stays 0

  // A built-in key produces every parameter of that type set to 0, not to the type defaults. An
  // "f:" prefix selects the custom type and passes the rest of the choice on as formulaId.
  EXPECT_EQ(json(escolherFormula("calcario_saturacao")),
            json::parse(
                R"({"tipoFormula":"calcario_saturacao","params":{"v2":0,"prnt":0,"doseMax":0}})"));
  EXPECT_EQ(json(escolherFormula("f:abc")),
            json::parse(R"({"tipoFormula":"personalizada","formulaId":"abc","params":{}})"));
  EXPECT_EQ(json(escolherFormula("dose_fixa")),
            json::parse(R"({"tipoFormula":"dose_fixa","params":{"dose":0}})"));
}

TEST(FormulaCatalogueTest, DefaultProductsUseKnownTypesAndUniqueIds) {
  std::set<std::string> ids;
  for (const auto& produto : produtosPadrao()) {
    EXPECT_NE(buscarTipoFormula(produto.tipoFormula), nullptr) << produto.id;
    EXPECT_EQ(produto.unidade, "kg/ha");
    EXPECT_TRUE(ids.insert(produto.id).second) << produto.id;
  }
  EXPECT_EQ(ids.size(), 15u);
  EXPECT_EQ(formulasExemplo()[1].expressao, "se(V < 70, (70 - V) * T / 85 * 1000, 0)");
}

TEST(FormulaCatalogueTest, SoyPresetSetsTargetsAndLeavesTheRest) {
  // aplicarPreset keeps the product count and order. That is why the loop can pair each result
  // with the stock product at the same index.
  auto produtos = aplicarPreset(produtosPadrao(), *buscarPreset("soja"));
  int lime = 0, phosphate = 0, potassium = 0;
  for (size_t idx = 0; idx < produtos.size(); ++idx) {
    const Produto& after = produtos[idx];
    const Produto& before = produtosPadrao()[idx];
    if (after.tipoFormula == "calcario_saturacao") {
      EXPECT_EQ(after.params.at("v2"), 50);
      EXPECT_EQ(after.params.at("prnt"), before.params.at("prnt"));
      ++lime;
    } else if (after.tipoFormula == "nivel_critico") {
      EXPECT_EQ(after.params.at("pCritico"), 12);
      ++phosphate;
    } else if (after.tipoFormula == "reposicao_k") {
      EXPECT_EQ(after.params.at("kAlvo"), 0.2);
      EXPECT_EQ(after.params.at("teor"), before.params.at("teor"));
      ++potassium;
    } else {
      EXPECT_EQ(json(after), json(before));
    }
  }
  // These counts pin how many stock products each preset target touches: two lime, four
  // critical-level and three K-replacement products.
  EXPECT_EQ(std::tuple(lime, phosphate, potassium), std::tuple(2, 4, 3));
  EXPECT_EQ(buscarPreset("trigo"), nullptr);
}

}  // namespace
}  // namespace terralux::agro
