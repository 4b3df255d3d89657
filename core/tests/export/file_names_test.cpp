/*
 * Checks every export file-name rule and the Brazilian number format. Slug names drop accents,
 * lowercase, keep hyphens, merge separators into one underscore and fall back to talhao. KML and
 * CSV names keep case and turn each disallowed character into one underscore.
 */
#include "terralux/export/file_names.hpp"

#include <gtest/gtest.h>

#include "terralux/export/number_text.hpp"

namespace terralux::exporting {
namespace {

TEST(FileNames, EveryRule) {
  struct Row {
    std::string got;
    std::string expected;
  };
  const std::optional<std::string> none;
  // KML and CSV names turn ã or / into "_" and keep dots. PDF names delete such characters and
  // turn space runs into one underscore. An empty input falls back to zonas or amostragem, and a
  // title with nothing usable falls back to analise or talhao.
  const std::vector<Row> rows{
      {slugArquivo("Talhão São João 2"), "talhao_sao_joao_2"},
      {slugArquivo("  --Área__ (7)!! "), "--area_7"},
      {slugArquivo("###"), "talhao"},
      {slugArquivo(""), "talhao"},
      {nomeKmzDoses(std::string("Talhão Norte")), "talhao_norte_mapas.kmz"},
      {nomeKmzDoses(none), "talhao_mapas.kmz"},
      {nomeShapefilesDoses(std::string("Gleba 1")), "gleba_1_shapefiles.zip"},
      {nomeShapefilePontos(std::string("Talhão 3")), "talhao_3_amostragem.zip"},
      {nomeKmlZonas(std::string("Talhão Norte"), false), "Talh_o_Norte.kml"},
      {nomeKmlZonas(std::string(""), false), "zonas.kml"},
      {nomeKmlZonas(std::string("Talhão 3"), true), "Talh_o_3-amostragem.kml"},
      {nomeKmlZonas(none, true), "amostragem-amostragem.kml"},
      {nomeCsvPontos(std::string("Talhão 3")), "Talh_o_3-amostragem.csv"},
      {nomeCsvPontos(std::string("a/b..c")), "a_b..c-amostragem.csv"},
      {nomeRelatorioPdf("Análise 14/03/2026"), "recomendacao-Anlise_14032026.pdf"},
      {nomeRelatorioPdf("  safra   2025 - v2 "), "recomendacao-safra_2025_-_v2.pdf"},
      {nomeRelatorioPdf("@#$%"), "recomendacao-analise.pdf"},
      {nomeHistoricoPdf("Talhão 3"), "evolucao-Talho_3.pdf"},
      {nomeHistoricoPdf(""), "evolucao-talhao.pdf"},
  };
  for (size_t idx = 0; idx < rows.size(); ++idx) EXPECT_EQ(rows[idx].got, rows[idx].expected) << "row " << idx;
}

TEST(NumberText, BrazilianFormat) {
  struct Row {
    double value;
    int decimais;
    std::string expected;
  };
  // Rounding goes half away from zero (0.125 → 0,13, -2.5 → -3) and trailing zeros are cut
  // (999.996 → 1.000). Dots group thousands, and a result of zero loses its sign.
  const std::vector<Row> rows{
      {1234.5, 2, "1.234,5"}, {0.125, 2, "0,13"},    {1234567.891, 0, "1.234.568"},
      {-2.5, 0, "-3"},        {-0.001, 2, "0"},      {100, 2, "100"},
      {999.996, 2, "1.000"},  {12.3456, 1, "12,3"},
  };
  for (const auto& row : rows) EXPECT_EQ(formatarNumeroBr(row.value, row.decimais), row.expected) << row.value;
}

}  // namespace
}  // namespace terralux::exporting
