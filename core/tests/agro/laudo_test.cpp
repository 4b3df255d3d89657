/*
 * Covers laudo data handling: depth parsing, the split of samples into surface and subsoil layers
 * per id, JSON round-tripping of laudos and parameters, and the chemistry attribute catalogue. The
 * row helper builds a sample with only id, optional talhão, depth and values set.
 */
#include "terralux/agro/laudo.hpp"

#include <gtest/gtest.h>

#include "terralux/agro/attribute_catalogue.hpp"

namespace terralux::agro {
namespace {

using nlohmann::json;

AmostraLaudo row(std::string id, double topo, double base, std::map<std::string, double> values,
                 std::optional<std::string> talhao = std::nullopt) {
  AmostraLaudo a;
  a.id = std::move(id);
  a.talhao = std::move(talhao);
  a.profundidade = {topo, base};
  a.parametros.valores = std::move(values);
  return a;
}

TEST(DepthRuleTest, ReadsTypedDepths) {
  struct Row {
    json in;
    double topo, base;
  };
  // Blank, null or numberless input gives the 0–20 default. One number, as text or as a JSON
  // number, is the base from 0. Two or more numbers give top and base from the first two.
  for (const Row& r : {Row{"", 0, 20}, Row{nullptr, 0, 20}, Row{"40", 0, 40}, Row{"20-40", 20, 40},
                       Row{"20 a 40 cm", 20, 40}, Row{"0 a 20 cm", 0, 20}, Row{"10-20-30", 10, 20},
                       Row{"cm", 0, 20}, Row{40, 0, 40}, Row{"  ", 0, 20}}) {
    Profundidade p = lerProfundidade(r.in);
    EXPECT_EQ(p.topoCm, r.topo) << r.in.dump();
    EXPECT_EQ(p.baseCm, r.base) << r.in.dump();
  }
}

TEST(GroupSamplesTest, SplitsLayersAtTwentyCentimetres) {
  // 0–20 counts as surface but 0–25 does not. Below, 0–10 and 10–20 also count as surface.
  EXPECT_TRUE(ehSuperficie(row("A", 0, 20, {})));
  EXPECT_FALSE(ehSuperficie(row("A", 0, 25, {})));

  // Rows are grouped by id in first-seen order. Within a group, a later row of the same layer
  // replaces the earlier one.
  auto entries = agruparAmostras({
      row("A1", 0, 20, {{"k", 0.1}}, "T1"),
      row("B", 20, 40, {{"mPercent", 30}}),
      row("A1", 20, 40, {{"ca", 0.3}}, "T2"),
      row("A1", 40, 60, {{"ca", 0.2}}),
      row("C", 0, 10, {{"k", 1}}),
      row("C", 10, 20, {{"k", 2}}),
  });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, "A1");
  EXPECT_EQ(entries[0].talhao, "T1");  // first row's, even when later rows carry another
  EXPECT_EQ(entries[0].entrada.superficie->valor("k"), 0.1);
  EXPECT_EQ(entries[0].entrada.subsolo->valor("ca"), 0.2);  // the 40–60 row replaced 20–40

  EXPECT_EQ(entries[1].id, "B");
  EXPECT_FALSE(entries[1].entrada.superficie);
  EXPECT_EQ(entries[1].entrada.subsolo->valor("mPercent"), 30);
  EXPECT_FALSE(entries[1].talhao);

  EXPECT_EQ(entries[2].entrada.superficie->valor("k"), 2);  // 10–20 replaced 0–10
  EXPECT_FALSE(entries[2].entrada.subsolo);
  EXPECT_TRUE(agruparAmostras({}).empty());
}

TEST(LaudoJsonTest, RoundTripsWithFieldNamesAndLeavesEmptyOptionalsOut) {
  // The empty talhão string survives the round trip while absent optionals stay absent. co is kept
  // among the values although the attribute catalogue has no entry for it.
  const json stored = json::parse(R"({
    "cabecalho": {"proprietario": "João", "municipio": "Rio Verde"},
    "amostras": [
      {"id": "A 1", "identificacao": "A 1", "talhao": "", "numeroSafrar": "1234/2024",
       "profundidade": {"topoCm": 0, "baseCm": 20},
       "parametros": {"k": 0.12, "vPercent": 45, "co": 1.1,
                      "extras": {"k_mg_dm3": 47, "ca_mg": 3.2}},
       "temCoordenadas": false},
      {"id": "B", "profundidade": {"topoCm": 20, "baseCm": 40},
       "parametros": {}, "temCoordenadas": false}
    ]})");
  Laudo laudo = stored.get<Laudo>();
  EXPECT_EQ(json(laudo), stored);
  EXPECT_EQ(laudo.amostras[0].parametros.extras.at("ca_mg"), 3.2);
  EXPECT_FALSE(laudo.amostras[1].talhao);
  EXPECT_FALSE(json(laudo)["amostras"][1].contains("identificacao"));
  EXPECT_FALSE(json(laudo)["cabecalho"].contains("propriedade"));
}

TEST(LaudoJsonTest, DropsValuesThatAreNotFiniteNumbers) {
  // A string, even one holding a decimal comma, and null are both dropped, in extras too. Only
  // numbers remain.
  auto p = json::parse(R"({"k": "0,1", "ca": null, "mg": 1, "extras": {"x": "a", "y": 2}})")
               .get<Parametros>();
  EXPECT_EQ(json(p), json::parse(R"({"mg": 1, "extras": {"y": 2}})"));
  EXPECT_EQ(json(json::object().get<Parametros>()), json::object());
}

TEST(AttributeCatalogueTest, ListsChemistryKeysInOrder) {
  const auto& keys = chavesQuimicas();
  // Twenty keys in display order, from phCaCl2 to argilaPercent.
  ASSERT_EQ(keys.size(), 20u);
  EXPECT_EQ(keys.front(), "phCaCl2");
  EXPECT_EQ(keys.back(), "argilaPercent");
  EXPECT_EQ(buscarAtributo("t")->rotulo, "CTC (T) a pH 7");
  EXPECT_EQ(buscarAtributo("co"), nullptr);
}

}  // namespace
}  // namespace terralux::agro
