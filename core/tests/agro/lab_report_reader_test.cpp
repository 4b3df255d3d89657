/*
 * Tests the lab-report reader. Positioned text pieces are grouped into lines, lines yield cells,
 * and a layout check decides whether the reader can parse the document into a laudo.
 * construirDocumento wraps page pieces into the document the reader takes. reconhecerELer runs the
 * layout check first and throws LaudoNaoReconhecidoError on no match, while lerCeresOne parses
 * directly.
 */
#include "terralux/agro/lab_report_reader.hpp"

#include <gtest/gtest.h>

namespace terralux::agro {
namespace {

using nlohmann::json;

TEST(BuildLinesTest, GroupsByTheFirstPieceOfEachLine) {
  // Pieces are taken top-down by y, and a line keeps the y of its first piece. 699.6 and 698.4
  // stay with 700, while 697 is 3 below it and starts a new line. x values are rounded to
  // integers.
  auto lines = construirLinhas(
      {{"c", 10, 697}, {"b", 50, 698.4}, {"a", 20, 699.6}, {" ", 5, 700}, {"d", 30.5, 100}});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(
      json(lines[0]),
      json::parse(
          R"({"y":700,"celulas":[{"x":5,"str":" "},{"x":20,"str":"a"},{"x":50,"str":"b"}]})"));
  EXPECT_EQ(lines[1].y, 697);  // 3 units below the line's first piece: a new line
  EXPECT_EQ(json(lines[2].celulas), json::parse(R"([{"x":31,"str":"d"}])"));  // 30.5 rounds up

  // The blank piece that construirLinhas kept as a cell is removed here, and sorting by x keeps b
  // before c at x 40.
  Linha line{0, {{40, "b"}, {10, " "}, {20, "a"}, {40, "c"}}};
  auto cells = listaCelulas(line);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].str + cells[1].str + cells[2].str, "abc");  // blanks dropped, ties keep order
  EXPECT_TRUE(construirLinhas({}).empty());
}

//! A two-page report in the lab's layout, as positioned pieces.
std::vector<PaginaPecas> ceresReport() {
  // Page 1 carries the header label–value pairs, a sample table whose rows start with a
  // number/year token, and a value table whose column headers repeat those numbers. Page 2 adds a
  // second value table for 1235. The blank piece at x 380 and the 780.8 offset check that header
  // values still pair with their labels.
  return {
      {1,
       {{"LABORATÓRIO CERES ONE", 50, 800},
        {"Proprietário:", 50, 780},
        {"João da Silva", 130, 780},
        {"Propriedade:", 300, 780},
        {"  ", 380, 780},
        {"Fazenda Boa Vista", 390, 780.8},
        {"Município:", 50, 770},
        {"Rio Verde - GO", 120, 770},
        {"Nº Safrar", 50, 700},
        {"Identificação", 250, 700},
        {"Prof.", 350, 700},
        {"1234/2024", 50, 680},
        {"Talhão", 120, 680},
        {"3", 160, 680},
        {" amostra A1-2 ", 250, 680},
        {"0-20", 350, 680},
        {"1235/2024", 50, 670},
        {"Amostra  7", 250, 670},
        {"20 - 40", 350, 670},
        {"1236/2024", 50, 660},
        {"0-20", 350, 660},
        {"Determinação", 50, 600},
        {"Unidade", 100, 600},
        {"1234", 300, 600},
        {"1235", 360, 600},
        {"pH CaCl2", 50, 590},
        {"5,1", 300, 590},
        {"4,8", 362, 590},
        {"K", 50, 580},
        {"cmolc/dm³", 100, 580},
        {"0,12", 325, 580},
        {"0,08", 386, 580},
        {"K", 50, 570},
        {"mg/dm³", 100, 570},
        {"47", 300, 570},
        {"n.d.", 360, 570},
        {"Ca/Mg", 50, 560},
        {"3,2", 300, 560},
        {"Ca+Mg/K", 50, 550},
        {"25", 360, 550},
        {"P Mehlich", 50, 540},
        {"mg/dm³", 100, 540},
        {"8", 300, 540},
        {"P", 50, 530},
        {"resina", 100, 530},
        {"99", 300, 530},
        {"V", 50, 520},
        {"%", 100, 520},
        {"1.234,5", 300, 520},
        {"Argila", 50, 510},
        {"40", 300, 510},
        {"5,0", 300, 500}}},
      {2,
       {{"Determinação", 50, 600},
        {"1235", 300, 600},
        {"M.O", 50, 590},
        {"2,5", 300, 590},
        {"pH CaCl2", 50, 580},
        {"4,9", 300, 580}}},
  };
}

TEST(CeresOneReaderTest, ReadsHeaderSamplesAndValueColumns) {
  Laudo laudo = reconhecerELer(construirDocumento(ceresReport()));
  // Identifications are trimmed, inner spaces are collapsed and hyphens are spaced, so A1-2
  // becomes A1 - 2. Talhão label and number are joined. 1.234,5 is read as 1234.5, and n.d. is
  // skipped. K in mg/dm³, Ca/Mg and Ca+Mg/K land in extras. Sample 1235 ends with page 2's pH 4.9,
  // not page 1's 4.8. The 0,08 at x 386, the P resina, Argila and unlabelled rows, and the
  // 1236/2024 line add nothing.
  json expected = json::parse(R"({
    "cabecalho": {"proprietario": "João da Silva", "propriedade": "Fazenda Boa Vista", "municipio": "Rio Verde - GO"},
    "amostras": [
      {"id": "amostra A1 - 2", "identificacao": "amostra A1 - 2", "talhao": "Talhão 3", "numeroSafrar": "1234/2024",
       "profundidade": {"topoCm": 0, "baseCm": 20},
       "parametros": {"phCaCl2": 5.1, "k": 0.12, "pMehlich": 8, "vPercent": 1234.5,
                      "extras": {"k_mg_dm3": 47, "ca_mg": 3.2}},
       "temCoordenadas": false},
      {"id": "Amostra 7", "identificacao": "Amostra 7", "talhao": "", "numeroSafrar": "1235/2024",
       "profundidade": {"topoCm": 20, "baseCm": 40},
       "parametros": {"phCaCl2": 4.9, "mo": 2.5, "extras": {"ca_mg_k": 25}},
       "temCoordenadas": false}
    ]})");
  EXPECT_EQ(json(laudo), expected);
}

TEST(CeresOneReaderTest, AcceptsOnlyItsLayout) {
  // Each document holds a single piece, so only that text decides the check. Matching ignores case
  // and accents.
  auto doc = [](const char* text) { return construirDocumento({{1, {{text, 10, 10}}}}); };
  EXPECT_TRUE(aceitaCeresOne(doc("Relatório Ceres One")));
  EXPECT_TRUE(aceitaCeresOne(doc("NÚMERO SAFRAR")));
  EXPECT_TRUE(aceitaCeresOne(doc("numero safrar:")));
  EXPECT_FALSE(aceitaCeresOne(doc("Laboratório Qualquer")));
  EXPECT_FALSE(aceitaCeresOne(DocumentoTexto{}));

  // An unrecognised layout throws with this fixed message.
  try {
    reconhecerELer(doc("Laboratório Qualquer"));
    ADD_FAILURE() << "an unknown layout was read";
  } catch (const LaudoNaoReconhecidoError& e) {
    EXPECT_STREQ(
        e.what(),
        "Layout de laudo não reconhecido. Nenhum leitor disponível conseguiu interpretar o PDF.");
  }
  // Recognised but without sample lines: an empty laudo, not an error.
  EXPECT_TRUE(reconhecerELer(doc("Ceres One")).amostras.empty());
}

TEST(CeresOneReaderTest, SampleWithoutValueColumnGetsEmptyParameters) {
  // The id is the identification with its hyphen spaced. With no value table the sample still
  // appears, with empty parametros, and the header has no fields.
  auto laudo = lerCeresOne(construirDocumento({{1,
                                                {{"Ceres One", 10, 900},
                                                 {"98765/2025", 50, 680},
                                                 {"P-01", 150, 680},
                                                 {"0 - 20", 350, 680}}}}));
  ASSERT_EQ(laudo.amostras.size(), 1u);
  EXPECT_EQ(laudo.amostras[0].id, "P - 01");
  EXPECT_EQ(json(laudo.amostras[0].parametros), json::object());
  EXPECT_EQ(json(laudo.cabecalho), json::object());
}

}  // namespace
}  // namespace terralux::agro
