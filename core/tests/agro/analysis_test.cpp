/*
 * Tests how normalizarConfig reads each stored form of configuration, and what resumoAnalise
 * totals. The summary covers the total area, the sample count, the averaged report values and the
 * per-product totals and averages per hectare, with overrides and library formulas. Degenerate
 * inputs must give zeros.
 */
#include <gtest/gtest.h>

#include "terralux/agro/analysis_config.hpp"
#include "terralux/agro/analysis_summary.hpp"
#include "terralux/geo/area.hpp"

namespace terralux::agro {
namespace {

using nlohmann::json;

// A null, a bare product array, an empty object and a full record all become an object with
// produtos, overrides and formulas. In the full record, the null and text overrides disappear, and
// z2, left empty, disappears too.
TEST(NormaliseConfigTest, ReadsEveryStoredForm) {
  struct Row {
    const char* name;
    const char* stored;
    const char* expected;
  };
  for (
      const Row& r :
      {Row{"nothing", "null", R"({"produtos":[],"overrides":{},"formulas":[]})"},
       Row{"bareList",
           R"([{"id":"a","nome":"A","unidade":"kg/ha","tipoFormula":"dose_fixa","params":{"dose":1}}])",
           R"({"produtos":[{"id":"a","nome":"A","unidade":"kg/ha","tipoFormula":"dose_fixa","params":{"dose":1}}],
                   "overrides":{},"formulas":[]})"},
       Row{"emptyRecord", "{}", R"({"produtos":[],"overrides":{},"formulas":[]})"},
       Row{"fullRecord",
           R"({"produtos":[],"formulas":[{"id":"f","nome":"F","expressao":"1"}],
                   "overrides":{"z1":{"a":2,"b":null},"z2":{"a":"x"}},
                   "produtividade":3.5,"produtividadePorZona":{"z1":4}})",
           R"({"produtos":[],"formulas":[{"id":"f","nome":"F","expressao":"1"}],
                   "overrides":{"z1":{"a":2}},"produtividade":3.5,"produtividadePorZona":{"z1":4}})"}}) {
    // The comparison is done on JSON values, so key order does not matter.
    EXPECT_EQ(json(normalizarConfig(json::parse(r.stored))), json::parse(r.expected)) << r.name;
  }
}

// A closed ring of five positions starting at (-47, -15), with the side given in degrees.
json square(const char* id, double side) {
  return {{"id", id},
          {"geometry",
           {{"type", "Polygon"},
            {"coordinates",
             {{{-47.0, -15.0},
               {-47.0 + side, -15.0},
               {-47.0 + side, -15.0 + side},
               {-47.0, -15.0 + side},
               {-47.0, -15.0}}}}}}};
}

// Dereferences the parse without checking it, so this is only for zones built by square.
double areaOf(const json& zone) { return geo::areaHa(*geo::parseAreaGeometry(zone["geometry"])); }

TEST(AnalysisSummaryTest, AddsDosesTimesAreaWithOverridesAndAveragesOverAllZones) {
  json z1 = square("z1", 0.01), z2 = square("z2", 0.02), z3 = square("z3", 0.01);
  json geometria = {{"zonas", {z1, z2, z3}}};
  // Two ids across three entries give nAmostras 2. The expected values are b (0.1+0.5)/2 = 0.3 and
  // k (0.2+0.4)/2 = 0.30000000000000004, so A's 20–40 cm value of k = 9 is not counted. vPercent
  // appears only in A, which gives 40.
  json laudo = json::parse(R"({"cabecalho":{},"amostras":[
      {"id":"A","profundidade":{"topoCm":0,"baseCm":20},"parametros":{"b":0.1,"k":0.2,"vPercent":40},"temCoordenadas":false},
      {"id":"A","profundidade":{"topoCm":20,"baseCm":40},"parametros":{"k":9},"temCoordenadas":false},
      {"id":"B","profundidade":{"topoCm":0,"baseCm":20},"parametros":{"b":0.5,"k":0.4},"temCoordenadas":false}]})");
  // The formula product takes "Prod * 2" from the library entry "lib". With produtividade 5, that
  // is 10 per hectare.
  json config = json::parse(R"({
      "produtos":[{"id":"ulx","nome":"Ulexita","unidade":"kg/ha","tipoFormula":"limiar_boro","params":{}},
                  {"id":"f","nome":"Fórmula","unidade":"kg/ha","tipoFormula":"personalizada","formulaId":"lib"}],
      "formulas":[{"id":"lib","nome":"L","expressao":"Prod * 2"}],
      "overrides":{"z2":{"ulx":4}},
      "produtividade":5})");
  // z3 is left without a sample, so it adds area but no product.
  json casamento = json::parse(
      R"({"pares":[{"zonaId":"z1","identificacao":"A"},{"zonaId":"z2","identificacao":"B"}],
      "zonasSemPar":["z3"],"amostrasSemPar":[],"ambiguos":[]})");

  ResumoAnalise r = resumoAnalise(laudo, geometria, config, casamento);
  double a1 = areaOf(z1), a2 = areaOf(z2), a3 = areaOf(z3);
  // 0.01° is about 1.1 km, so the smaller squares exceed 100 ha.
  ASSERT_GT(a1, 100);  // about 1 km² per 0.01°
  EXPECT_DOUBLE_EQ(r.areaHa, a1 + a2 + a3);
  EXPECT_EQ(r.nZonas, 3);
  EXPECT_EQ(r.nAmostras, 2);
  EXPECT_EQ(r.laudo, (std::map<std::string, double>{
                         {"b", 0.3}, {"k", 0.30000000000000004}, {"vPercent", 40}}));
  ASSERT_EQ(r.insumos.size(), 2u);
  EXPECT_EQ(r.insumos[0].produtoId, "ulx");
  // z1 gets 10 per hectare and z2 gets its override of 4. Unpaired z3 contributes nothing.
  EXPECT_DOUBLE_EQ(r.insumos[0].totalNaArea, 10 * a1 + 4 * a2);  // z2's 0 replaced by the typed 4
  // The average divides by the area of all three zones, unpaired z3 included.
  EXPECT_DOUBLE_EQ(r.insumos[0].mediaHa, (10 * a1 + 4 * a2) / (a1 + a2 + a3));
  EXPECT_EQ(r.insumos[1].nome, "Fórmula");
  // The formula product gives 10 per hectare over the paired zones z1 and z2 only.
  EXPECT_DOUBLE_EQ(r.insumos[1].totalNaArea,
                   10 * (a1 + a2));  // expression attached from the library
}

TEST(AnalysisSummaryTest, DegenerateInputsGiveZeros) {
  json laudo = json::parse(R"({"cabecalho":{},"amostras":[
      {"id":"A","profundidade":{"topoCm":0,"baseCm":20},"parametros":{"b":0.1},"temCoordenadas":false}]})");
  json casamento = json::parse(R"({"pares":[{"zonaId":"z1","identificacao":"A"}]})");
  auto noZones = resumoAnalise(
      laudo, json::object({{"zonas", json::array()}}),
      json::parse(R"([{"id":"u","nome":"U","unidade":"kg/ha","tipoFormula":"limiar_boro"}])"),
      casamento);
  // With no zones, the products list is empty even though a product is configured. The sample is
  // still counted and its values averaged.
  EXPECT_EQ(json(noZones),
            json::parse(R"({"areaHa":0,"nZonas":0,"nAmostras":1,"laudo":{"b":0.1},"insumos":[]})"));

  // A zone of no area still gets its product listed, with a zero average.
  json flat = {{"zonas", {{{"id", "z1"}, {"geometry", nullptr}}}}};
  auto zeroArea = resumoAnalise(
      laudo, flat,
      json::parse(R"([{"id":"u","nome":"U","unidade":"kg/ha","tipoFormula":"limiar_boro"}])"),
      casamento);
  // A zero area gives a zero average, with no division by zero.
  EXPECT_EQ(json(zeroArea.insumos),
            json::parse(
                R"([{"produtoId":"u","nome":"U","unidade":"kg/ha","totalNaArea":0,"mediaHa":0}])"));

  // Null for every input is accepted and gives an empty, all-zero summary.
  auto nothing = resumoAnalise(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(json(nothing),
            json::parse(R"({"areaHa":0,"nZonas":0,"nAmostras":0,"laudo":{},"insumos":[]})"));
}

}  // namespace
}  // namespace terralux::agro
