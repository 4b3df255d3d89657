/*
 * Tests dose calculation for each built-in formula type plus fixed and custom ones, unit
 * conversion of results, and the helpers that run products over a laudo per zone or per sample or
 * pick the products a laudo needs. Product and input rows are JSON parsed into Produto and
 * Entrada, so the cases also exercise those readers. calcularProduto returns a Recomendacao
 * carrying the product's id and unit, the dose, a trail text and warnings. The later tests build
 * laudos with the local row helper.
 */
#include "terralux/agro/recommendation.hpp"

#include <gtest/gtest.h>

namespace terralux::agro {
namespace {

using nlohmann::json;

struct DoseRow {
  const char* name;
  const char* produto;  // JSON
  const char* entrada;  // JSON
  double dose;
  const char* detalhamento;
  std::vector<std::string> avisos;
};

class BuiltinDoseTest : public ::testing::TestWithParam<DoseRow> {};

TEST_P(BuiltinDoseTest, ComputesDoseTrailAndWarnings) {
  const DoseRow& row = GetParam();
  auto produto = json::parse(row.produto).get<Produto>();
  auto entrada = json::parse(row.entrada).get<Entrada>();
  Recomendacao r = calcularProduto(entrada, produto);
  EXPECT_EQ(r.produtoId, produto.id);
  EXPECT_EQ(r.unidade, produto.unidade);
  EXPECT_DOUBLE_EQ(r.dose, row.dose);
  EXPECT_EQ(r.detalhamento, row.detalhamento);
  EXPECT_EQ(r.avisos, row.avisos);
}

// Stock product JSON shared by the rows. Products with empty params fall back to the defaults that
// the trails reveal: K target 0.15 and content 0.6, P critical 15, B critical 0.2.
#define LIME \
  R"({"id":"c","nome":"Calcário","unidade":"kg/ha","tipoFormula":"calcario_saturacao","params":{"v2":60,"prnt":85,"doseMax":5000}})"
// Gypsum is indicated when subsoil m% exceeds 20 or Ca is below 0.5, and equal values do not
// count. The dose is 50 · clay, with clay taken from the surface or else the subsoil, so 50 · 40 =
// 2000. With no clay it falls back to the fixed dose, 0 here. Without a subsoil layer gypsum is
// not evaluated at all.
#define GYPSUM \
  R"({"id":"g","nome":"Gesso","unidade":"kg/ha","tipoFormula":"gesso_subsolo","params":{}})"
// ΔK = 0.15 − 0.05 = 0.10 cmolc/dm³ becomes 47 kg K2O/ha, and 47 / 0.6 ≈ 78 kg KCl/ha. K at or
// above 0.15 needs nothing, K only in the subsoil is not read, and content 0 stops the
// calculation.
#define KCL R"({"id":"k","nome":"KCl","unidade":"kg/ha","tipoFormula":"reposicao_k","params":{}})"
// P below the critical 15 gives a base 150 kg/ha, and P equal to 15 gives none. The no-clay
// warning disappears when clay comes from the subsoil.
#define MAP R"({"id":"m","nome":"MAP","unidade":"kg/ha","tipoFormula":"nivel_critico","params":{}})"
// B below 0.2 gives 10 kg/ha, and B equal to 0.2 gives none.
#define BORON \
  R"({"id":"b","nome":"Ulexita","unidade":"kg/ha","tipoFormula":"limiar_boro","params":{}})"
// 3.6 t/ha × 20 kg/t = 72 kg/ha of nutrient, and 72 / 0.60 = 120 kg/ha of product. No yield or
// content 0 gives dose 0 with a warning.
#define UPKEEP \
  R"({"id":"u","nome":"KCl man.","unidade":"kg/ha","tipoFormula":"manutencao","params":{"exportacao":20,"teor":60}})"

// The MAP model warning appears on every MAP result that reaches the P comparison.
const char* kModelWarning =
    "Modelo simplificado de MAP: validar nível crítico (varia por classe de argila) e a dose de "
    "plantio.";
const char* kNoClayP =
    "Sem teor de argila: usando nível crítico único (idealmente varia por classe de argila).";
const char* kNoClayGypsum =
    "Gesso indicado, mas sem teor de argila no laudo. Informe a argila para dimensionar a dose "
    "(usando dose "
    "fixa por ora).";
// Built-in results are computed in kg/ha. t/ha divides by 1000 (2500 → 2.5), g/ha multiplies by
// 1000 (10 → 10000), and L/ha keeps the kg/ha number with this warning. Fixed doses and custom
// formulas are never converted.
const char* kUnitWarning =
    "Unidade L/ha precisa de dose fixa (ou densidade). Mostrando o valor em kg/ha.";

// Lime: (60 − 50) · 8 / 100 = 0.80 t/ha, divided by PRNT 0.85 gives 0.941 t/ha, shown as 941
// kg/ha. A negative need is clamped to 0. (60 − 10) · 20 / 100 = 10 t/ha, and / 0.85 = 11.76 t/ha,
// which is capped at doseMax 5000 with a warning. Only the surface layer is read, PRNT 0 is
// refused, and a product without params uses V2 60 and PRNT 100. An unknown formula type gives 0
// with a warning naming the product.
INSTANTIATE_TEST_SUITE_P(
    Rows, BuiltinDoseTest,
    ::testing::Values(
        DoseRow{"limeExample",
                LIME,
                R"({"superficie":{"vPercent":50,"t":8}})",
                941,
                "NC = (V2−V1)·T/100 = (60−50)·8/100 = 0.80 t/ha; ajuste PRNT 85% → 0.94 t/ha (941 "
                "kg/ha).",
                {}},
        DoseRow{"limeNotNeeded",
                LIME,
                R"({"superficie":{"vPercent":72.5,"t":8}})",
                0,
                "NC = (V2−V1)·T/100 = (60−72.5)·8/100 = 0.00 t/ha; ajuste PRNT 85% → 0.00 t/ha (0 "
                "kg/ha).",
                {}},
        DoseRow{"limeCapped",
                LIME,
                R"({"superficie":{"vPercent":10,"t":20}})",
                5000,
                "NC = (V2−V1)·T/100 = (60−10)·20/100 = 10.00 t/ha; ajuste PRNT 85% → 11.76 t/ha "
                "(5000 kg/ha).",
                {"Dose limitada ao teto de 5000 kg/ha."}},
        DoseRow{"limeSubsoilOnly",
                LIME,
                R"({"subsolo":{"vPercent":50,"t":8}})",
                0,
                "Sem V% ou CTC (T) na camada 0–20 cm — cálculo não realizado.",
                {"Faltam V% e/ou CTC (0–20 cm) para calcular calcário."}},
        DoseRow{
            "limePrntZero",
            R"({"id":"c","nome":"C","unidade":"kg/ha","tipoFormula":"calcario_saturacao","params":{"v2":0,"prnt":0,"doseMax":0}})",
            R"({"superficie":{"vPercent":50,"t":8}})",
            0,
            "PRNT 0% inválido — calcário não calculado.",
            {"PRNT 0 % é inválido — informe o PRNT do calcário."}},
        DoseRow{"limeDefaultsWhenMissing",
                R"({"id":"c","nome":"C","unidade":"kg/ha","tipoFormula":"calcario_saturacao"})",
                R"({"superficie":{"vPercent":50,"t":8}})",
                800,
                "NC = (V2−V1)·T/100 = (60−50)·8/100 = 0.80 t/ha; ajuste PRNT 100% → 0.80 t/ha (800 "
                "kg/ha).",
                {}},
        DoseRow{"gypsumBothReasons",
                GYPSUM,
                R"({"superficie":{"argilaPercent":40},"subsolo":{"mPercent":25,"ca":0.3}})",
                2000,
                "Indicado (m%=25 > 20; Ca=0.3 < 0.5); dose = 50·argila(40%) = 2000 kg/ha.",
                {}},
        DoseRow{"gypsumSubsoilClay",
                GYPSUM,
                R"({"subsolo":{"ca":0.2,"argilaPercent":35}})",
                1750,
                "Indicado (Ca=0.2 < 0.5); dose = 50·argila(35%) = 1750 kg/ha.",
                {}},
        DoseRow{"gypsumNoClay",
                GYPSUM,
                R"({"subsolo":{"mPercent":25,"ca":0.3}})",
                0,
                "Indicado (m%=25 > 20; Ca=0.3 < 0.5), mas sem argila; dose fixa = 0 kg/ha.",
                {kNoClayGypsum}},
        DoseRow{"gypsumAtLimits",
                GYPSUM,
                R"({"subsolo":{"mPercent":20,"ca":0.5}})",
                0,
                "Critério de subsolo não indica gesso.",
                {}},
        DoseRow{"gypsumNoCriteria",
                GYPSUM,
                R"({"subsolo":{"k":0.1}})",
                0,
                "Critério de subsolo não indica gesso.",
                {"Sem m% e Ca no subsolo — critério de gesso não pôde ser avaliado."}},
        DoseRow{"gypsumNoSubsoil",
                GYPSUM,
                R"({"superficie":{"mPercent":60}})",
                0,
                "Sem dados de subsolo (20–40 cm) — gesso não avaliado.",
                {"Faltam dados de subsolo (20–40 cm) para avaliar gesso."}},
        DoseRow{"potassiumExample",
                KCL,
                R"({"superficie":{"k":0.05}})",
                78,
                "ΔK = 0.15−0.05 = 0.10 cmolc/dm³ → 47 kg K2O/ha ÷ 0.6 = 78 kg KCl/ha.",
                {}},
        DoseRow{"potassiumAtTarget",
                KCL,
                R"({"superficie":{"k":0.15}})",
                0,
                "K=0.15 ≥ alvo 0.15 cmolc/dm³ — sem necessidade.",
                {}},
        DoseRow{"potassiumMissing",
                KCL,
                R"({"subsolo":{"k":0.05}})",
                0,
                "Sem K (0–20 cm) — KCl não calculado.",
                {"Falta K (0–20 cm) para calcular KCl."}},
        DoseRow{
            "potassiumContentZero",
            R"({"id":"k","nome":"K","unidade":"kg/ha","tipoFormula":"reposicao_k","params":{"teor":0}})",
            R"({"superficie":{"k":0.05}})",
            0,
            "Teor de K2O 0 inválido — KCl não calculado.",
            {"Teor de K2O 0 é inválido — informe o teor de K2O do produto."}},
        DoseRow{"phosphateLowNoClay",
                MAP,
                R"({"superficie":{"pMehlich":10}})",
                150,
                "P=10 < crítico 15 mg/dm³ → dose base 150 kg/ha de MAP.",
                {kModelWarning, kNoClayP}},
        DoseRow{"phosphateEnoughWithSubsoilClay",
                MAP,
                R"({"superficie":{"pMehlich":15},"subsolo":{"argilaPercent":30}})",
                0,
                "P=15 ≥ crítico 15 mg/dm³ — sem MAP de correção.",
                {kModelWarning}},
        DoseRow{"phosphateMissing",
                MAP,
                R"({})",
                0,
                "Sem P Mehlich (0–20 cm) — MAP não calculado.",
                {"Falta P Mehlich (0–20 cm) para calcular MAP."}},
        DoseRow{"boronLow",
                BORON,
                R"({"superficie":{"b":0.1}})",
                10,
                "B=0.1 < crítico 0.2 mg/dm³ → 10 kg/ha de ulexita.",
                {}},
        DoseRow{"boronEnough",
                BORON,
                R"({"superficie":{"b":0.2}})",
                0,
                "B=0.2 ≥ crítico 0.2 mg/dm³ — sem necessidade.",
                {}},
        DoseRow{"boronMissing",
                BORON,
                R"({"superficie":{}})",
                0,
                "Sem B (0–20 cm) — ulexita não calculada.",
                {"Falta B (0–20 cm) para calcular ulexita."}},
        DoseRow{"upkeepExample",
                UPKEEP,
                R"({"produtividade":3.6})",
                120,
                "Manutenção: 3.6 t/ha × 20 kg/t = 72 kg/ha do nutriente; ÷ teor 60% = 120 kg/ha de "
                "produto.",
                {}},
        DoseRow{"upkeepNoYield",
                UPKEEP,
                R"({"superficie":{"k":0.1}})",
                0,
                "Manutenção por produtividade: informe a produtividade esperada (t/ha) na análise.",
                {"Sem produtividade esperada — defina na análise."}},
        DoseRow{
            "upkeepContentZero",
            R"({"id":"u","nome":"U","unidade":"kg/ha","tipoFormula":"manutencao","params":{"exportacao":20,"teor":0}})",
            R"({"produtividade":3})",
            0,
            "Teor do produto inválido (informe o % do nutriente).",
            {"Informe o teor (%) do nutriente no produto."}},
        DoseRow{
            "limeInTonnes",
            R"({"id":"c","nome":"C","unidade":"t/ha","tipoFormula":"calcario_saturacao","params":{"prnt":100}})",
            R"({"superficie":{"vPercent":35,"t":10}})",
            2.5,
            "NC = (V2−V1)·T/100 = (60−35)·10/100 = 2.50 t/ha; ajuste PRNT 100% → 2.50 t/ha (2500 "
            "kg/ha).",
            {}},
        DoseRow{"boronInGrams",
                R"({"id":"b","nome":"B","unidade":"g/ha","tipoFormula":"limiar_boro","params":{}})",
                R"({"superficie":{"b":0.1}})",
                10000,
                "B=0.1 < crítico 0.2 mg/dm³ → 10 kg/ha de ulexita.",
                {}},
        DoseRow{"builtinInLitres",
                R"({"id":"b","nome":"B","unidade":"L/ha","tipoFormula":"limiar_boro","params":{}})",
                R"({"superficie":{"b":0.1}})",
                10,
                "B=0.1 < crítico 0.2 mg/dm³ → 10 kg/ha de ulexita.",
                {kUnitWarning}},
        DoseRow{
            "fixedInLitres",
            R"({"id":"f","nome":"F","unidade":"L/ha","tipoFormula":"dose_fixa","params":{"dose":2.5}})",
            R"({})",
            2.5,
            "Dose fixa de 2.5 kg/ha.",
            {}},
        DoseRow{
            "fixedInTonnesStaysUnconverted",
            R"({"id":"f","nome":"F","unidade":"t/ha","tipoFormula":"dose_fixa","params":{"dose":2}})",
            R"({})",
            2,
            "Dose fixa de 2 kg/ha.",
            {}},
        DoseRow{
            "customNotConverted",
            R"({"id":"p","nome":"P","unidade":"t/ha","tipoFormula":"personalizada","expressao":"P * 10"})",
            R"({"superficie":{"pMehlich":3}})",
            30,
            "Fórmula: P * 10 = 30",
            {}},
        DoseRow{"unknownType",
                R"({"id":"x","nome":"X","unidade":"kg/ha","tipoFormula":"magica"})",
                R"({})",
                0,
                "Tipo de fórmula desconhecido: magica.",
                {"Escolha a fórmula do insumo X."}}),
    [](const auto& info) { return std::string(info.param.name); });

Produto product(const char* text) { return json::parse(text).get<Produto>(); }

// Builds a 20 cm layer ending at base, so base 20 is the 0–20 surface and base 40 the 20–40
// subsoil.
AmostraLaudo row(std::string id, double base, std::map<std::string, double> values) {
  AmostraLaudo a;
  a.id = std::move(id);
  a.profundidade = {base - 20, base};
  a.parametros.valores = std::move(values);
  return a;
}

TEST(RecommendationsTest, ADoseIsNeverInfinite) {
  // The boron dose 1e308 kg/ha times 1000 for g/ha exceeds the largest double. That infinite
  // result is reported as 0 with a range warning.
  auto r = calcularProduto(
      Entrada{Parametros{{{"b", 0.1}}, {}}, std::nullopt, std::nullopt},
      product(
          R"({"id":"b","nome":"B","unidade":"g/ha","tipoFormula":"limiar_boro","params":{"dose":1e308}})"));
  EXPECT_EQ(r.dose, 0);
  EXPECT_EQ(r.avisos, std::vector<std::string>{
                          "Dose fora do intervalo numérico — revise os parâmetros do insumo."});
}

TEST(RecommendationsTest, PerZoneUsesTheZoneYieldAndSkipsUnknownSamples) {
  Laudo laudo;
  laudo.amostras = {row("A", 20, {{"k", 0.05}}), row("B", 20, {{"k", 0.3}})};
  std::vector<Produto> produtos = {
      product(KCL), product(UPKEEP),
      product(
          R"({"id":"f","nome":"F","unidade":"kg/ha","tipoFormula":"personalizada","expressao":"Prod * 10"})")};
  std::vector<ParZona> pares = {{"z1", "A"}, {"z2", "B"}, {"z3", "Nada"}, {"z2", "A"}};
  // The analysis yield 3.0 applies unless the zone has its own (z2: 6.0). z1 gets KCl 78, upkeep 3
  // × 20 / 0.6 = 100, and Prod * 10 = 30. z2, after switching to sample A, gets 6 × 20 / 0.6 = 200
  // and 60. A pair naming no sample adds no zone, and for a repeated zone the later pair wins.
  auto results = recomendacoesPorZona(laudo, pares, produtos, 3.0, {{"z2", 6.0}});

  ASSERT_EQ(results.size(), 2u);  // z3 names no sample
  EXPECT_EQ(results["z1"].identificacao, "A");
  EXPECT_EQ(results["z1"].recomendacoes[0].dose, 78);
  EXPECT_EQ(results["z1"].recomendacoes[1].dose, 100);  // analysis yield 3 t/ha
  EXPECT_EQ(results["z1"].recomendacoes[2].dose, 30);
  EXPECT_EQ(results["z2"].identificacao, "A");          // the later pair replaced B
  EXPECT_EQ(results["z2"].recomendacoes[1].dose, 200);  // zone yield 6 t/ha
  EXPECT_EQ(results["z2"].recomendacoes[2].dose, 60);

  // An override replaces the dose of the named product in that zone and leaves its trail.
  // Overrides for zones absent from the results create no entry.
  Overrides overrides{{"z2", {{"k", 5}}}, {"z9", {{"k", 1}}}};
  auto adjusted = aplicarOverrides(results, overrides);
  EXPECT_EQ(adjusted["z2"].recomendacoes[0].dose, 5);
  EXPECT_EQ(adjusted["z2"].recomendacoes[0].detalhamento,
            results["z2"].recomendacoes[0].detalhamento);
  EXPECT_EQ(adjusted["z1"].recomendacoes[0].dose, 78);
  EXPECT_FALSE(adjusted.contains("z9"));
}

TEST(RecommendationsTest, PerSampleAndRecommendedProducts) {
  Laudo laudo;
  laudo.amostras = {row("A", 20, {{"k", 0.3}, {"b", 0.1}}), row("A", 40, {}),
                    row("B", 20, {{"k", 0.05}})};
  laudo.amostras[0].talhao = "T1";
  // One result per sample id: A's two layers merge, and talhão comes from A's first row. With
  // yield 4, A's K 0.3 needs no KCl. B gets 78 kg/ha of KCl, and upkeep 4 × 20 / 0.6 = 133.3 is
  // reported as 133.
  auto perSample = recomendacoesPorAmostra(laudo, {product(KCL), product(UPKEEP)}, 4.0);
  ASSERT_EQ(perSample.size(), 2u);
  EXPECT_EQ(perSample[0].talhao, "T1");
  EXPECT_EQ(perSample[0].recomendacoes[0].dose, 0);
  EXPECT_EQ(perSample[1].recomendacoes[0].dose, 78);
  EXPECT_EQ(perSample[1].recomendacoes[1].dose, 133);

  // Maintenance and formulas reading Prod never count: they are computed without yield.
  auto ids = produtosRecomendados(
      laudo,
      {product(UPKEEP), product(KCL), product(BORON), product(GYPSUM),
       product(
           R"({"id":"f","nome":"F","unidade":"kg/ha","tipoFormula":"personalizada","expressao":"Prod"})")});
  // Ids follow product order. KCl is needed for B (K 0.05) and boron for A (B 0.1). Gypsum is not
  // needed, since A's subsoil has neither m% nor Ca.
  EXPECT_EQ(ids, (std::vector<std::string>{"k", "b"}));
  // Even for an empty input, one recommendation comes back per stock product.
  EXPECT_EQ(calcularProdutos(Entrada{}).size(), produtosPadrao().size());
}

TEST(RecommendationsTest, AttachesExpressionsFromTheLibrary) {
  std::vector<FormulaPersonalizada> library = {{"f1", "Um", "P * 2"}};
  // A custom product with a library formulaId and no expression receives the library text. An
  // expression already set is kept, an unknown id leaves the empty one as it is, and a non-custom
  // product gets none even with a matching formulaId.
  auto produtos = anexarExpressoes(
      {product(
           R"({"id":"a","nome":"A","unidade":"kg/ha","tipoFormula":"personalizada","formulaId":"f1"})"),
       product(
           R"({"id":"b","nome":"B","unidade":"kg/ha","tipoFormula":"personalizada","formulaId":"f1","expressao":"9"})"),
       product(
           R"({"id":"c","nome":"C","unidade":"kg/ha","tipoFormula":"personalizada","formulaId":"gone","expressao":""})"),
       product(
           R"({"id":"d","nome":"D","unidade":"kg/ha","tipoFormula":"dose_fixa","formulaId":"f1"})")},
      library);
  EXPECT_EQ(produtos[0].expressao, "P * 2");
  EXPECT_EQ(produtos[1].expressao, "9");
  EXPECT_EQ(produtos[2].expressao, "");
  EXPECT_FALSE(produtos[3].expressao);
  // An empty expression is treated like an absent one.
  EXPECT_EQ(calcularProduto(Entrada{}, produtos[2]).detalhamento,
            "Fórmula personalizada sem expressão.");
}

}  // namespace
}  // namespace terralux::agro
