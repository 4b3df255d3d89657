/*
 * Checks csvPontos, which turns each point into an "id,latitude,longitude" line. Each point is
 * given as id, longitude, latitude, yet latitude is written first. Numbers print unpadded, and the
 * file name comes from the label, or from "amostragem" when the label is empty.
 */
#include "terralux/export/sampling_csv.hpp"

#include <gtest/gtest.h>

namespace terralux::exporting {
namespace {

std::string texto(const ArquivoExportado& arquivo) { return std::string(arquivo.bytes.begin(), arquivo.bytes.end()); }

TEST(SamplingCsv, LinesAndNames) {
  // The label's ã and its space each become one underscore and the case stays. The 12-digit
  // fraction comes out unrounded.
  const auto csv = csvPontos({{"1", -47.25, -15.5}, {"2", -47.123456789012, 0.1}}, std::string("Talhão 3"));
  EXPECT_EQ(csv.nomeArquivo, "Talh_o_3-amostragem.csv");
  EXPECT_EQ(texto(csv), "id,latitude,longitude\n1,-15.5,-47.25\n2,0.1,-47.123456789012");
  // A label holding the separator stays one field.
  EXPECT_EQ(texto(csvPontos({{"A,\"b\"", 1, 2}}, std::nullopt)), "id,latitude,longitude\n\"A,\"\"b\"\"\",2,1");
  EXPECT_EQ(csvPontos({}, std::string("")).nomeArquivo, "amostragem-amostragem.csv");
  // With no points the text is the header alone, with no trailing newline.
  EXPECT_EQ(texto(csvPontos({}, std::nullopt)), "id,latitude,longitude");
}

}  // namespace
}  // namespace terralux::exporting
