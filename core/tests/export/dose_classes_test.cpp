/*
 * Tests colour ramps for dose maps. corDaPaleta interpolates a colour at a position along a
 * palette. construirClasses splits the finite doses into equal-width classes coloured from a
 * palette. corDaClasse maps a dose to its class colour, or to kCorSemDose when there is none.
 * Palettes come from paletaPorChave, which also answers for an unknown key.
 */
#include "terralux/export/dose_classes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace terralux::exporting {
namespace {

TEST(Palette, ColoursAlongTheRamp) {
  // Five classes over a three-colour palette land on the colours and their midpoints.
  const auto& calcario = paletaPorChave("calcario");
  const std::vector<std::string> expected{"#ffeda0", "#ffc365", "#fe9929", "#d96024", "#b3261e"};
  // idx / 4.0 gives positions 0, 0.25, 0.5, 0.75 and 1.
  for (int idx = 0; idx < 5; ++idx) {
    EXPECT_EQ(corHex(corDaPaleta(calcario, idx / 4.0)), expected[idx]) << idx;
  }
  // Positions outside 0..1 clamp to the end colours, an empty palette gives kCorSemDose, and a
  // one-colour palette gives that colour.
  EXPECT_EQ(corDaPaleta(calcario, -3), (Cor{255, 237, 160}));
  EXPECT_EQ(corDaPaleta(calcario, 7), (Cor{179, 38, 30}));
  EXPECT_EQ(corDaPaleta({}, 0.5), kCorSemDose);
  EXPECT_EQ(corDaPaleta({{1, 2, 3}}, 0.9), (Cor{1, 2, 3}));
  EXPECT_EQ(corHex(corDaPaleta(paletaPorChave("desconhecida"), 0)), "#86efac");
}

TEST(DoseClasses, EqualWidthClassesAndLookup) {
  // NAN is ignored, so min 0 and max 500 with the default five classes give widths of 100.
  const Rampa rampa = construirClasses({0, 100, 200, 300, 400, 500, NAN}, paletaPorChave());
  ASSERT_EQ(rampa.classes.size(), 5u);
  for (int idx = 0; idx < 5; ++idx) {
    EXPECT_DOUBLE_EQ(rampa.classes[idx].min, idx * 100.0);
    EXPECT_DOUBLE_EQ(rampa.classes[idx].max, (idx + 1) * 100.0);
  }
  const auto& padrao = paletaPorChave();
  struct Row {
    std::optional<double> dose;
    Cor cor;
  };
  // A boundary such as 100 belongs to the upper class, and 299.9 lands in 200–300. Doses below the
  // range fall in the first class and doses above it in the last. A missing or infinite dose gets
  // kCorSemDose.
  const std::vector<Row> rows{
      {100, padrao[1]},       {500, padrao[4]},     {600, padrao[4]},
      {-1, padrao[0]},        {0, padrao[0]},       {299.9, padrao[2]},
      {std::nullopt, kCorSemDose}, {INFINITY, kCorSemDose},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(corDaClasse(rampa, row.dose), row.cor) << (row.dose ? std::to_string(*row.dose) : "none");
  }
}

TEST(DoseClasses, DegenerateInputs) {
  // Equal doses give a zero-width range, which collapses to one class that still matches the dose
  // 7.
  const Rampa igual = construirClasses({7, 7, 7}, paletaPorChave());
  ASSERT_EQ(igual.classes.size(), 1u);
  EXPECT_EQ(corHex(igual.classes[0].cor), "#fde047");
  EXPECT_EQ(corDaClasse(igual, 7), igual.classes[0].cor);

  // With no finite dose there are no classes, and the lookup gives the no-dose colour.
  const Rampa vazia = construirClasses({NAN}, paletaPorChave());
  EXPECT_TRUE(vazia.classes.empty());
  EXPECT_EQ(corDaClasse(vazia, 3), kCorSemDose);

  // One class asked for: the whole range in the last colour.
  const Rampa uma = construirClasses({1, 2}, paletaPorChave(), 1);
  ASSERT_EQ(uma.classes.size(), 1u);
  EXPECT_EQ(corHex(uma.classes[0].cor), "#f89191");
  // The JSON form lists each class with cor as an RGB triple, followed by the no-dose colour.
  EXPECT_EQ(nlohmann::json(uma).dump(),
            R"({"classes":[{"cor":[248,145,145],"max":2.0,"min":1.0}],"corSemDose":[160,160,160]})");
}

}  // namespace
}  // namespace terralux::exporting
