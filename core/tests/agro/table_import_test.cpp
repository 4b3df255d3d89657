/*
 * Exercises importarTabela and lerMapaColunas. importarTabela turns raw spreadsheet rows and a
 * column map (field name to column index) into a laudo of typed samples, plus warnings and errors.
 * lerMapaColunas reads that map from JSON. The first test traces how single cells are read. The
 * second runs a table of missing-column and empty-input cases.
 */
#include "terralux/agro/table_import.hpp"

#include <gtest/gtest.h>

namespace terralux::agro {
namespace {

using nlohmann::json;

// Parses a JSON array of arrays into rows of loose cells, so one row can mix strings, numbers and
// nulls and can be shorter than the map expects.
std::vector<std::vector<json>> rows(const char* text) {
  return json::parse(text).get<std::vector<std::vector<json>>>();
}

TEST(TableImportTest, ReadsTypedRowsWithWarnings) {
  MapaColunas mapa{{"id", 0},      {"talhao", 1}, {"profundidade", 2},
                   {"phCaCl2", 3}, {"k", 4},      {"vPercent", 5}};
  // Row one has a depth but no id, so it is reported as Linha 2 and no sample comes of it;
  // messages count as if a header line sat above. The all-blank third row is dropped without a
  // warning. The repeated id A1 gives two samples, not a merge.
  auto result = importarTabela(rows(R"([
      ["", "", "20-40", "", "", ""],
      ["A1", " T1 ", "", "5,2", "<0,1", "1.234,5"],
      ["", "", "", "", "", ""],
      [" A1 ", "", "20 a 40", "abc", "0.3", null],
      [7, null, 40, 4.5]
    ])"),
                               mapa);
  EXPECT_EQ(result.avisos, std::vector<std::string>{"Linha 2 ignorada: sem identificação."});
  EXPECT_TRUE(result.erros.empty());
  // Expected cell rules: comma decimals with dot thousands ("1.234,5" → 1234.5), a leading "<"
  // keeps the number ("<0,1" → 0.1), "abc" and null are left out, and ids and plots are trimmed. A
  // numeric id becomes text, a blank depth gives 0–20 even after a row with 20-40, "20 a 40" reads
  // like "20-40", and a lone 40 means 0–40.
  json expected = json::parse(R"({"cabecalho": {}, "amostras": [
      {"id": "A1", "talhao": "T1", "profundidade": {"topoCm": 0, "baseCm": 20},
       "parametros": {"phCaCl2": 5.2, "k": 0.1, "vPercent": 1234.5}, "temCoordenadas": false},
      {"id": "A1", "profundidade": {"topoCm": 20, "baseCm": 40},
       "parametros": {"k": 0.3}, "temCoordenadas": false},
      {"id": "7", "profundidade": {"topoCm": 0, "baseCm": 40},
       "parametros": {"phCaCl2": 4.5}, "temCoordenadas": false}]})");
  // The comparison goes through the JSON form of laudo, so it also fixes the serialisation: an
  // empty cabecalho, absent parameters omitted and temCoordenadas false.
  EXPECT_EQ(json(result.laudo), expected);
}

TEST(TableImportTest, ReportsMissingColumnsAndEmptyTables) {
  struct Row {
    const char* name;
    MapaColunas mapa;
    const char* linhas;
    size_t amostras;
    std::vector<std::string> avisos, erros;
  };
  const std::string noId =
      "Indique qual coluna é a Identificação da amostra (a chave que casa com a zona).";
  const std::string none =
      "Nenhuma amostra válida encontrada (toda linha precisa de identificação).";
  const std::string noDepth = "Sem coluna de profundidade — assumido 0–20 cm em todas as amostras.";
  // Errors leave no samples, while warnings do not block loading: a missing depth column only
  // warns and both rows load. A column index past the row's end reads like a blank id.
  for (const Row& r : {Row{"noIdColumn", {{"k", 0}}, R"([["0,1"]])", 0, {}, {noId}},
                       Row{"noDepthColumn", {{"id", 0}}, R"([["A"], ["B"]])", 2, {noDepth}, {}},
                       Row{"nothingRead",
                           {{"id", 0}, {"profundidade", 1}},
                           R"([[" ", "0-20"], []])",
                           0,
                           {"Linha 2 ignorada: sem identificação."},
                           {none}},
                       Row{"noRows", {{"id", 0}}, "[]", 0, {}, {none}},
                       Row{"columnOutOfRange",
                           {{"id", 9}},
                           R"([["A"]])",
                           0,
                           {"Linha 2 ignorada: sem identificação."},
                           {none}}}) {
    auto result = importarTabela(rows(r.linhas), r.mapa);
    EXPECT_EQ(result.laudo.amostras.size(), r.amostras) << r.name;
    EXPECT_EQ(result.avisos, r.avisos) << r.name;
    EXPECT_EQ(result.erros, r.erros) << r.name;
  }
  // Only non-negative integer entries survive: -1, 1.5 and the string "2" are dropped.
  EXPECT_EQ(lerMapaColunas(json::parse(R"({"id": 0, "k": -1, "ca": 1.5, "mg": "2", "b": 3})")),
            (MapaColunas{{"id", 0}, {"b", 3}}));
}

}  // namespace
}  // namespace terralux::agro
