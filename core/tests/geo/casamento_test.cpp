/*
 * Tests how zones get paired with sample ids. casarPorCampo compares one zone property, or the
 * zone id when the field name is empty, with the ids after folding case, accents and runs of
 * spaces. casarPorPontos assigns field points to zones and reads each point's sample column.
 * combinarCasamentos lays per-zone choices over a field-based Casamento. escolherCampoLigacao and
 * colunaPontoPadrao choose default link fields. Each result lists pairs, unpaired zones, unpaired
 * samples and ambiguous zones.
 */
#include "terralux/geo/casamento.hpp"

#include <gtest/gtest.h>

#include "geo_test_shapes.hpp"

namespace terralux::geo {
namespace {

using testing::box;
using testing::polygon;

// Builds a Zona with the given id and properties, with a unit square as the default geometry and
// nullopt as its second member.
Zona zona(std::string id, nlohmann::json propriedades = nlohmann::json::object(),
          AreaGeometry geometry = polygon({box(0, 0, 1, 1)})) {
  return {std::move(id), std::nullopt, std::move(geometry), std::move(propriedades)};
}

TEST(CasarPorCampoTest, NormalFormAmbiguityAndLeftovers) {
  const std::vector<Zona> zonas{zona("z1", {{"amostra", "a-01 "}}), zona("z2", {{"amostra", "A1"}}),
                                zona("z3", {{"amostra", "  "}}), zona("z4"),
                                zona("z5", {{"amostra", "B 2"}})};
  // "a-01 " matches "A-01" once trimmed and case-folded, and "b  2" matches "B 2" once inner
  // spaces are collapsed. "A1" and "a1" both fold to z2's value, so z2 becomes ambiguous. "A-01"
  // appears twice, yet z1 yields only one pair.
  const auto result = casarPorCampo(zonas, {"A-01", "A1", "a1", "b  2", "C", "A-01"}, "amostra");
  EXPECT_EQ(result.pares, (std::vector<Par>{{"z1", "A-01"}, {"z5", "b  2"}}));
  EXPECT_EQ(result.zonasSemPar, (std::vector<std::string>{"z3", "z4"}));
  EXPECT_EQ(result.ambiguos, (std::vector<Ambiguo>{{"z2", {"A1", "a1"}}}));
  // Ids caught in an ambiguity stay among the unpaired samples, next to "C", which matches
  // nothing. Both copies of "A-01" count as paired.
  EXPECT_EQ(result.amostrasSemPar, (std::vector<std::string>{"A1", "a1", "C"}));

  // With an empty field name the zone id itself is compared, and "Amóstra 1" folds to match
  // "AMOSTRA 1".
  const auto byId = casarPorCampo({zona("Amóstra 1"), zona("x")}, {"AMOSTRA 1"}, "");
  EXPECT_EQ(byId.pares, (std::vector<Par>{{"Amóstra 1", "AMOSTRA 1"}}));
  EXPECT_EQ(byId.zonasSemPar, (std::vector<std::string>{"x"}));
}

TEST(CasarPorPontosTest, ZonesCountsAndConflicts) {
  const std::vector<Zona> zonas{zona("z1", {}, polygon({box(0, 0, 1, 1)})),
                                zona("z2", {}, polygon({box(1, 0, 2, 1), box(1.4, 0.4, 1.6, 0.6)})),
                                zona("z3", {}, polygon({box(0, 0, 2, 1)}))};
  auto ponto = [](double lon, double lat, nlohmann::json propriedades) {
    return PontoColeta{{lon, lat, std::nullopt}, std::move(propriedades)};
  };
  // z2 has a hole at 1.4..1.6, so the point at 1.5 belongs to z3 even though z3 lies after z2 in
  // the list.
  const std::vector<PontoColeta> pontos{
      ponto(0.5, 0.5, {{"ID", "a1"}}),  // z1 (first zone in list order)
      ponto(0.6, 0.5, {{"ID", "A1"}}),  // same sample in z1: no conflict
      ponto(1.2, 0.5, {{"ID", "A2"}}),  // z2
      ponto(1.3, 0.5, {{"ID", "A3"}}),  // z2 again, other sample: conflict, A3 kept
      ponto(1.5, 0.5, {{"ID", "A1"}}),  // in z2's hole: falls to z3
      ponto(5, 5, {{"ID", "A1"}}),      // outside every zone
      ponto(0.5, 0.5, {{"ID", "ZZ"}}),  // unknown sample
      ponto(0.5, 0.5, {{"ID", nullptr}}),
  };
  // "a1" maps to "A1", so the sample match is case-insensitive. The point outside every zone
  // counts only as fora de zona, while "ZZ" and the null value count as sem amostra.
  const auto result = casarPorPontos(zonas, pontos, {"A1", "A2", "A3"}, "ID");
  EXPECT_EQ(result.mapa, (MapaEscolhas{{"z1", "A1"}, {"z2", "A3"}, {"z3", "A1"}}));
  EXPECT_EQ(result.pontosForaDeZona, 1);
  EXPECT_EQ(result.pontosSemAmostra, 2);
  EXPECT_EQ(result.pontosEmConflito, 1);

  // With no column, each of the 7 points inside a zone counts as sem amostra, and the one outside
  // is still counted apart.
  const auto noColumn = casarPorPontos(zonas, pontos, {"A1"}, std::nullopt);
  EXPECT_TRUE(noColumn.mapa.empty());
  EXPECT_EQ(noColumn.pontosSemAmostra, 7);
}

TEST(CombinarCasamentosTest, ManualOverridesGpsOverridesField) {
  const std::vector<Zona> zonas{zona("z1"), zona("z2"), zona("z3"), zona("z4")};
  const std::vector<std::string> ids{"A", "B", "C", "D"};
  Casamento porCampo;
  porCampo.pares = {{"z1", "A"}, {"z2", "B"}, {"z3", "C"}};
  porCampo.ambiguos = {{"z4", {"D", "d"}}};
  // The later entry for a zone wins: z2 goes C, then B. An empty string means no sample, and
  // "nope" is not among the ids, so z1 ends unpaired and loses its field pair A.
  const MapaEscolhas escolhas{{"z2", "C"},  // GPS
                              {"z4", "D"},  // GPS
                              {"z2", "B"},  // manual wins over GPS
                              {"z3", ""},   // manual: no sample
                              {"z1", "nope"}};
  const auto result = combinarCasamentos(zonas, ids, porCampo, escolhas);
  EXPECT_EQ(result.pares, (std::vector<Par>{{"z2", "B"}, {"z4", "D"}}));
  EXPECT_EQ(result.zonasSemPar, (std::vector<std::string>{"z1", "z3"}));
  EXPECT_EQ(result.amostrasSemPar, (std::vector<std::string>{"A", "C"}));
  // z4's ambiguity is settled by the choice of D, so no ambiguous zones remain.
  EXPECT_TRUE(result.ambiguos.empty());
}

TEST(EscolherCampoLigacaoTest, MostPairsThenNameTest) {
  const std::vector<std::string> ids{"A1", "A2"};
  struct Row {
    const char* name;
    std::vector<Zona> zonas;
    const char* campo;
  };
  // In the first row cod pairs one zone and lab pairs two, so lab wins. In the second, the zone id
  // and cod pair one each, and the tie goes to the id, shown as "".
  const Row rows[] = {
      {"property with most pairs",
       {zona("z1", {{"cod", "A1"}, {"lab", "A1"}}), zona("z2", {{"cod", "x"}, {"lab", "A2"}})},
       "lab"},
      {"zone id wins a tie", {zona("A1", {{"cod", "A1"}}), zona("z2", {{"cod", "x"}})}, ""},
      {"no pairs: named like a sample column",
       {zona("z1", {{"area", 1}, {"Amostra_ID", "x"}, {"zz_nome", "y"}})},
       "Amostra_ID"},
      {"no pairs: exactly id", {zona("z1", {{"cor", "x"}, {"ID", "y"}})}, "ID"},
      {"no pairs, no likely key", {zona("z1", {{"cor", "x"}, {"idade", "y"}})}, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(escolherCampoLigacao(row.zonas, ids), row.campo) << row.name;
  }
}

TEST(ColunaPontoPadraoTest, NameTestThenFirst) {
  // A column with a recognised name is preferred. Failing that the first column is used, and an
  // empty list gives nullopt.
  EXPECT_EQ(colunaPontoPadrao({"cor", "Ponto", "id"}), "Ponto");
  EXPECT_EQ(colunaPontoPadrao({"cor", "prof"}), "cor");
  EXPECT_EQ(colunaPontoPadrao({}), std::nullopt);
}

}  // namespace
}  // namespace terralux::geo
