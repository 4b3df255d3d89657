/*
 * Checks range classification of soil attributes and the normalisation of user-supplied range
 * tables. A range holds an upper limit ate (null when open above), a class and a colour.
 * classificar reports the matching class together with the min and max that bound it, or nothing.
 */
#include "terralux/agro/ranges.hpp"

#include <gtest/gtest.h>

namespace terralux::agro {
namespace {

using nlohmann::json;

struct ClassifyRow {
  const char* name;
  const char* chave;
  std::optional<double> valor;
  std::optional<const char*> classe;  // nothing: no class
  std::optional<double> min, max;
};

class ClassifyDefaultsTest : public ::testing::TestWithParam<ClassifyRow> {};

TEST_P(ClassifyDefaultsTest, FindsTheClass) {
  const auto& r = GetParam();
  auto c = classificar(r.chave, r.valor);
  if (!r.classe) {
    EXPECT_FALSE(c);
    return;
  }
  ASSERT_TRUE(c);
  EXPECT_EQ(c->classe, *r.classe);
  EXPECT_EQ(c->min, r.min);
  EXPECT_EQ(c->max, r.max);
}

const std::optional<double> kNull;

// Upper limits are exclusive: V 70 falls in the class starting at 70, and 69.9 falls in 50–70. The
// first range has no min, so 0 and negative values land there. A missing or infinite value, or a
// key without default ranges, gives no class.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClassifyDefaultsTest,
    ::testing::Values(ClassifyRow{"vAtLimitIsNext", "vPercent", 70, "alto", 70, kNull},
                      ClassifyRow{"vJustBelow", "vPercent", 69.9, "adequado", 50, 70},
                      ClassifyRow{"mZero", "mPercent", 0, "sem restrição", kNull, 15},
                      ClassifyRow{"mFifty", "mPercent", 50, "muito alto (tóxico)", 50, kNull},
                      ClassifyRow{"kAtLimit", "k", 0.35, "alto", 0.35, kNull},
                      ClassifyRow{"kZero", "k", 0, "muito baixo", kNull, 0.05},
                      ClassifyRow{"negative", "k", -1, "muito baixo", kNull, 0.05},
                      ClassifyRow{"phAtFive", "phCaCl2", 5.0, "acidez média", 5, 5.5},
                      ClassifyRow{"missing", "k", kNull, std::nullopt, kNull, kNull},
                      ClassifyRow{"notFinite", "k", INFINITY, std::nullopt, kNull, kNull},
                      ClassifyRow{"noRanges", "al", 1, std::nullopt, kNull, kNull}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClassifyTest, UsesStoredOrderAndTheLastRangeAboveEveryLimit) {
  Faixas faixas;
  faixas["k"] = {{0.5, "b", "#000002"}, {0.2, "a", "#000001"}};  // unsorted, no open range
  // 0.9 exceeds both limits, so the last stored range is reported, open above and with min 0.2.
  auto above = classificar("k", 0.9, faixas);
  EXPECT_EQ(json(*above), json::parse(R"({"classe":"a","cor":"#000001","min":0.2,"max":null})"));
  EXPECT_EQ(classificar("k", 0.3, faixas)->classe, "b");  // 0.5 is checked first
  faixas["k"].clear();
  EXPECT_FALSE(classificar("k", 0.3, faixas));
}

TEST(NormaliseRangesTest, SortsKeepsLastOpenRangeAndDropsUnknownKeys) {
  // Ranges are sorted by ate with ties kept in input order, and only the last open range survives.
  // al is dropped while the empty ca list stays.
  auto input = json::parse(R"({
    "k": [{"ate": null, "classe": "x", "cor": "#111111"},
          {"ate": 0.3, "classe": "c", "cor": "#333333"},
          {"ate": 0.1, "classe": "a", "cor": "#aaaaaa"},
          {"ate": null, "classe": "y", "cor": "#222222"},
          {"ate": 0.1, "classe": "b", "cor": "#bbbbbb"}],
    "ca": [], "al": [{"ate": 1, "classe": "z", "cor": "#000000"}]})")
                   .get<Faixas>();
  auto expected = json::parse(R"({
    "k": [{"ate": 0.1, "classe": "a", "cor": "#aaaaaa"},
          {"ate": 0.1, "classe": "b", "cor": "#bbbbbb"},
          {"ate": 0.3, "classe": "c", "cor": "#333333"},
          {"ate": null, "classe": "y", "cor": "#222222"}],
    "ca": []})");
  EXPECT_EQ(json(normalizarFaixas(input)), expected);
  // The defaults have 11 keys and are already in normal form, so normalising them changes nothing.
  EXPECT_EQ(faixasPadrao().size(), 11u);
  EXPECT_EQ(json(normalizarFaixas(faixasPadrao())), json(faixasPadrao()));
}

}  // namespace
}  // namespace terralux::agro
