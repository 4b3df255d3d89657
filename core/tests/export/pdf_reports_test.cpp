/*
 * Tests the PDF reports. gerarRelatorioPdf builds a recommendation report from a RelatorioEntrada
 * read from JSON. gerarHistoricoPdf builds a history with a chart per attribute and a table.
 * logoDeDataUrl and logoPadrao load logos. Each PDF is written to a temp dir and read back with
 * pdftotext through tool_runner. positionsInOrder then checks that the expected texts appear in
 * sequence.
 */
#include "terralux/export/pdf_reports.hpp"

#include <gtest/gtest.h>

#include <cairo.h>

#include <regex>

#include "terralux/export/export_file.hpp"
#include "terralux/export/logo.hpp"
#include "terralux/export/number_text.hpp"
#include "terralux/geo/area.hpp"
#include "tool_runner.hpp"

namespace terralux::exporting {
namespace {

using testing::pdfPages;
using testing::pdfText;
using testing::positionsInOrder;
using testing::TempDir;

// A w × h PNG made with cairo, as a data URL.
ImagemRelatorio pngDataUrl(int w, int h) {
  // Paints a solid RGB24 surface, then encodes it to PNG in memory and base64-encodes the bytes.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::vector<std::uint8_t> png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        // The closure is the output vector. Each chunk is appended to it, and success is returned
        // so cairo keeps writing.
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  // The pixel size is passed as the image's declared width and height.
  return {"data:image/png;base64," + base64Encode(png), static_cast<double>(w), static_cast<double>(h)};
}

// n square zones of 0.01° side in a row; zone 3 has no lime value.
nlohmann::json zonas(int n) {
  nlohmann::json out = nlohmann::json::array();
  for (int idx = 0; idx < n; ++idx) {
    // Zones step 0.01° east. Gesso is 1000 + 125·idx, so zones 1..5 get 1.000 to 1.500 kg/ha, and
    // lime is text with a comma, e.g. idx 1 → "1,75".
    const double x = -47.5 + idx * 0.01;
    nlohmann::json props{{"Gesso (kg/ha)", 1000 + 125 * idx}};
    if (idx != 2) props["Calcário (t/ha)"] = std::to_string(idx) + ",75";
    out.push_back({{"id", "z" + std::to_string(idx + 1)},
                   {"nome", "Zona " + std::to_string(idx + 1)},
                   {"geometry",
                    {{"type", "Polygon"},
                     {"coordinates", {{{x, -15.5}, {x + 0.01, -15.5}, {x + 0.01, -15.49}, {x, -15.49}, {x, -15.5}}}}}},
                   {"propriedades", props}});
  }
  return out;
}

nlohmann::json entradaCompleta() {
  // A full input: logo, producer and document, farm, plot area, signing time, five zones, two dose
  // fields with the first one colouring the map, and soil results for two zones.
  return {{"org", "Agro Consultoria Ltda."},
          {"logo", pngDataUrl(400, 100)},
          {"produtor", "José Araújo"},
          {"documento", "123.456.789-00"},
          {"fazenda", "Fazenda Boa Esperança"},
          {"local", "Rio Verde / GO"},
          {"talhao", "Talhão 3"},
          {"areaHa", 12.345},
          {"nomeAnalise", "Análise 14/03/2026"},
          {"rt", "Maria Conceição"},
          {"assinadoEm", "2026-03-14T15:00:00Z"},
          {"zonas", zonas(5)},
          {"camposDose", {"Gesso (kg/ha)", "Calcário (t/ha)"}},
          {"campoCor", "Gesso (kg/ha)"},
          {"analiseSolo", {{{"zona", "Zona 1"}, {"ph", 5.25}, {"v", 48.6}, {"p", 12.3}, {"k", 0.156}},
                           {{"zona", "Zona 2"}, {"ca", 2.5}, {"m", 4}}}}};
}

TEST(RecommendationReport, PrintsEverySectionInOrder) {
  // get<RelatorioEntrada> goes through the JSON conversion, so the keys above must match it.
  const auto entrada = entradaCompleta().get<RelatorioEntrada>();
  const ArquivoExportado pdf = gerarRelatorioPdf(entrada);
  EXPECT_EQ(pdf.nomeArquivo, "recomendacao-Anlise_14032026.pdf");
  TempDir dir;
  const std::string path = dir.file(pdf.nomeArquivo, pdf.bytes);
  // The totals no longer fit under the soil table: they open page 2.
  EXPECT_EQ(pdfPages(path), 2);
  const std::string text = pdfText(path);

  // The expected totals use geo::areaHa on each zone: the summed area, and the Gesso dose times
  // area summed, both formatted as the report formats them.
  double total = 0;
  double gesso = 0;
  for (const auto& zona : entrada.zonas) {
    total += geo::areaHa(*zona.geometria);
    gesso += *zona.valor("Gesso (kg/ha)") * geo::areaHa(*zona.geometria);
  }
  // The area 12.345 prints as 12,35. pH keeps one decimal (5.25 → 5,3), V% none (48.6 → 49) and K
  // two (0.156 → 0,16). Zone 3's lime and missing soil cells print as —.
  const std::vector<std::string> ordem{
      "Terralux", "Agro Consultoria Ltda.", "Recomendação de adubação",
      "Produtor: José Araújo (123.456.789-00)", "Fazenda: Fazenda Boa Esperança — Rio Verde / GO",
      "Talhão: Talhão 3 (12,35 ha)", "Análise: Análise 14/03/2026", "Doses por zona",
      "Zona 1", "Zona 2", "Gesso", "1.000 kg/ha", "1.125 kg/ha", "Calcário", "0,75 t/ha", "1,75 t/ha",
      "Zona 3", "Zona 4", "—", "3,75 t/ha", "Zona 5", "1.500 kg/ha",
      "Análise de solo (0–20 cm)", "Zona", "pH", "V%", "P", "K", "Ca", "Mg", "m%",
      "Zona 1", "5,3", "49", "12,3", "0,16", "—", "Zona 2", "—", "2,5", "—", "4",
      "P em mg/dm³ (Mehlich); K, Ca, Mg em cmolc/dm³.",
      "Total no talhão (" + formatarNumeroBr(total, 2) + " ha)", "Quantidade",
      "Gesso", formatarNumeroBr(gesso, 0) + " kg", "Calcário", " t",
      "Maria Conceição — Responsável Técnico", "Assinado em 14/03/2026",
      "As doses são pontos de partida calculados a partir do laudo.", "(agrônomo)", "antes da aplicação."};
  const auto positions = positionsInOrder(text, ordem);
  for (size_t idx = 0; idx < ordem.size(); ++idx) {
    EXPECT_NE(positions[idx], std::string::npos) << "missing or out of order: " << ordem[idx] << "\n" << text;
  }
  // No satellite picture: the vector map's caption is absent and the legend shows the classes.
  EXPECT_EQ(text.find("Esri"), std::string::npos);
  // Equal-width classes of 100 over 1000..1500 appear in Brazilian format.
  EXPECT_NE(text.find("1.000–1.100"), std::string::npos);
  // With assinadoEm present there is no draft notice.
  EXPECT_EQ(text.find("rascunho"), std::string::npos);

  // The 400 × 100 logo is 48 mm wide, so the title starts at 66 mm (187.1 pt).
  const auto bbox = testing::runTool("pdftotext -bbox " + testing::quote(path) + " -").output;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(bbox, match, std::regex(R"re(xMin="([0-9.]+)"[^>]*>Terralux<)re")));
  // 72 points per 25.4 mm, with half a point of slack.
  EXPECT_NEAR(std::stod(match[1]), 66 * 72 / 25.4, 0.5);
  testing::renderPage(path, 1, "relatorio-completo");
}

TEST(RecommendationReport, DraftWithSatellitePictureAndManyZonesRunsOverPages) {
  auto entrada = entradaCompleta();
  // Without a signing time the report becomes a draft with no signature line. Without a logo the
  // title moves to the margin, and without analiseSolo that section disappears.
  entrada.erase("assinadoEm");
  entrada.erase("logo");
  entrada.erase("analiseSolo");
  // Thirty zones make the dose table run over pages.
  entrada["zonas"] = zonas(30);
  // A name with nothing usable falls back to recomendacao-analise.pdf.
  entrada["nomeAnalise"] = "@#$";
  entrada["mapaImg"] = pngDataUrl(500, 1400);  // libharu places PNG like the JPEG it usually gets
  const ArquivoExportado pdf = gerarRelatorioPdf(entrada.get<RelatorioEntrada>());
  EXPECT_EQ(pdf.nomeArquivo, "recomendacao-analise.pdf");
  TempDir dir;
  const std::string path = dir.file(pdf.nomeArquivo, pdf.bytes);
  // The tall map picture and thirty table rows need at least three pages.
  EXPECT_GE(pdfPages(path), 3);
  const std::string text = pdfText(path);
  const auto positions = positionsInOrder(
      text, {"Imagem: Esri World Imagery", "Doses por zona", "Zona 1", "Zona 30", "Total no talhão",
             "Documento em rascunho — não assinado.", "As doses são pontos de partida"});
  for (size_t at : positions) EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find("Responsável Técnico"), std::string::npos);
  EXPECT_EQ(text.find("Análise de solo"), std::string::npos);
  // Without logo the title starts at the margin.
  const auto bbox = testing::runTool("pdftotext -f 1 -l 1 -bbox " + testing::quote(path) + " -").output;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(bbox, match, std::regex(R"re(xMin="([0-9.]+)"[^>]*>Terralux<)re")));
  // 14 mm is the page margin.
  EXPECT_NEAR(std::stod(match[1]), 14 * 72 / 25.4, 0.5);
  testing::renderPage(path, 1, "relatorio-rascunho");
}

TEST(RecommendationReport, UnreadableImagesAndNoZonesStillGiveAReport) {
  auto entrada = entradaCompleta();
  // Undecodable logo and map data must be skipped rather than fail the report. With no zones the
  // total area reads 0 ha and everything fits one page.
  entrada["logo"] = {{"dataUrl", "data:image/png;base64,AAAA"}, {"w", 10}, {"h", 10}};
  entrada["zonas"] = nlohmann::json::array();
  entrada["mapaImg"] = {{"dataUrl", "data:image/jpeg;base64,/9j/AAAA"}, {"w", 10}, {"h", 10}};
  const ArquivoExportado pdf = gerarRelatorioPdf(entrada.get<RelatorioEntrada>());
  TempDir dir;
  const std::string path = dir.file("r.pdf", pdf.bytes);
  EXPECT_EQ(pdfPages(path), 1);
  const std::string text = pdfText(path);
  EXPECT_NE(text.find("Doses por zona"), std::string::npos);
  EXPECT_NE(text.find("Total no talhão (0 ha)"), std::string::npos);
  EXPECT_EQ(text.find("Imagem:"), std::string::npos);
}

// Builds a history whose values rise by item. The first laudo has an unknown key, which must not
// become a chart or a row.
nlohmann::json historico(int itens) {
  nlohmann::json lista = nlohmann::json::array();
  for (int idx = 0; idx < itens; ++idx) {
    nlohmann::json laudo{{"phCaCl2", 4.8 + idx * 0.1}, {"pMehlich", 10 + idx}, {"k", 0.2},
                         {"ca", 2.1},     {"mg", 0.9},     {"vPercent", 45.5 + idx},
                         {"mPercent", 3}, {"b", 0.31},     {"argilaPercent", 42}};
    if (idx == 0) laudo["bogus"] = 1;
    lista.push_back({{"rotulo", "Safra " + std::to_string(2020 + idx)}, {"laudo", laudo}});
  }
  return lista;
}

TEST(HistoryReport, ChartsWrapOverPagesAndTableListsEveryAttribute) {
  nlohmann::json entrada{{"nomeTalhao", "Talhão 3"}, {"logo", pngDataUrl(100, 100)}, {"itens", historico(3)}};
  // Clay measured only once: a table row, no chart.
  for (auto& item : entrada["itens"]) item["laudo"].erase("argilaPercent");
  // Only the middle item has clay, so its row reads — 40 —.
  entrada["itens"][1]["laudo"]["argilaPercent"] = 40;
  const ArquivoExportado pdf = gerarHistoricoPdf(entrada.get<HistoricoEntrada>());
  EXPECT_EQ(pdf.nomeArquivo, "evolucao-Talho_3.pdf");
  TempDir dir;
  const std::string path = dir.file(pdf.nomeArquivo, pdf.bytes);
  // The eight charts and the table span two pages.
  EXPECT_EQ(pdfPages(path), 2);
  const std::string text = pdfText(path);
  // Charts follow the attribute list. The first chart's axis labels 4,9 and 4,8 come before its
  // harvest labels, and the table follows with the harvests as columns.
  const std::vector<std::string> ordem{"Terralux", "Evolução do talhão", "Talhão: Talhão 3", "pH CaCl2",
                                       "P (mg/dm3)", "4,9", "4,8", "Safra 2020", "Safra 2021", "Safra 2022",
                                       "K (cmolc)", "Ca (cmolc)", "Mg (cmolc)", "V%", "m%", "B (mg/dm3)",
                                       "Parâmetro", "Safra 2020", "pH CaCl2", "4,8", "Argila %", "—", "40", "—"};
  const auto positions = positionsInOrder(text, ordem);
  for (size_t idx = 0; idx < ordem.size(); ++idx) {
    EXPECT_NE(positions[idx], std::string::npos) << "missing or out of order: " << ordem[idx] << "\n" << text;
  }
  // Only the table mentions clay: one occurrence.
  EXPECT_EQ(text.find("Argila %"), text.rfind("Argila %"));
  testing::renderPage(path, 1, "historico");
}

TEST(HistoryReport, ManyPointsDropValueLabelsButKeepPointLabels) {
  // An empty plot name gives evolucao-talhao.pdf. Only pH is kept, so a single chart has nine
  // points.
  nlohmann::json entrada{{"nomeTalhao", ""}, {"itens", historico(9)}};
  for (auto& item : entrada["itens"]) {
    nlohmann::json so{{"phCaCl2", item["laudo"]["phCaCl2"]}};
    item["laudo"] = so;
  }
  // A value unlike the others, so its occurrences in the text can be counted.
  entrada["itens"][4]["laudo"]["phCaCl2"] = 7.77;
  const ArquivoExportado pdf = gerarHistoricoPdf(entrada.get<HistoricoEntrada>());
  EXPECT_EQ(pdf.nomeArquivo, "evolucao-talhao.pdf");
  TempDir dir;
  const std::string path = dir.file(pdf.nomeArquivo, pdf.bytes);
  const std::string text = pdfText(path);
  // 7,77 appears once (the table), not above its point; every label is under the plot.
  EXPECT_EQ(text.find("7,77"), text.rfind("7,77"));
  // Even with nine points, the last harvest label still prints under the plot.
  EXPECT_NE(text.find("Safra 2028"), std::string::npos);
  EXPECT_EQ(pdfPages(path), 1);
}

TEST(Logo, AnyImageBecomesPngAndTheBuiltInOneExists) {
  // A PNG passes through, with its size read from the image itself.
  const auto png = logoDeDataUrl(pngDataUrl(40, 20).dataUrl);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->w, 40);
  EXPECT_EQ(png->h, 20);
  EXPECT_EQ(png->dataUrl.rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
  // A one-pixel GIF.
  const auto gif = logoDeDataUrl("data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->w, 1);
  // Undecodable data and text that is not a data URL both give no logo.
  EXPECT_FALSE(logoDeDataUrl("data:image/png;base64,AAAA"));
  EXPECT_FALSE(logoDeDataUrl("nem uma url"));
  const auto padrao = logoPadrao();
  ASSERT_TRUE(padrao);
  // The built-in logo is 256 px wide and loads again through logoDeDataUrl.
  EXPECT_EQ(padrao->w, 256);
  EXPECT_TRUE(logoDeDataUrl(padrao->dataUrl));
}

}  // namespace
}  // namespace terralux::exporting
