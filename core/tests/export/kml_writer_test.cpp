/*
 * Tests the KML and KMZ writers for zone maps. kmlDoses emits one folder per dose field, with each
 * zone as a placemark styled by its dose class. kmzDoses zips that text under a derived file name.
 * kmlZonas writes plain zone outlines with optional sampling points. Text checks fix the exact
 * single-line markup, and unzip and OGR, run through tool_runner, confirm the files open with the
 * expected layers and features.
 */
#include "terralux/export/kml_writer.hpp"

#include <gtest/gtest.h>

#include "terralux/export/kmz_writer.hpp"
#include "tool_runner.hpp"

namespace terralux::exporting {
namespace {

using testing::ogrLayer;
using testing::ogrLayers;
using testing::TempDir;

// A square, a MultiPolygon of two holed squares, and a zone known only by its id.
std::vector<ZonaMapa> zonasDeExemplo() {
  // Doses arrive in mixed forms: numbers, a number as text, a decimal comma ("2,5"), an empty
  // string and an absent key. The last two both become no dose.
  return lerZonasMapa(nlohmann::json::parse(R"j([
    {"id":"z1","nome":"A&B <1>","geometry":{"type":"Polygon","coordinates":
      [[[-47.5,-15.5],[-47.4,-15.5],[-47.4,-15.4],[-47.5,-15.4],[-47.5,-15.5]]]},
     "propriedades":{"MAP (kg/ha)":100,"Calcário (t/ha)":"2,5"}},
    {"id":"z2","nome":"Zona 2","geometry":{"type":"MultiPolygon","coordinates":[
      [[[0,0],[4,0],[4,4],[0,4],[0,0]],[[1,1],[1,2],[2,2],[2,1],[1,1]]],
      [[[10,0],[14,0],[14,4],[10,4],[10,0]],[[11,1],[11,2],[12,2],[12,1],[11,1]]]]},
     "propriedades":{"MAP (kg/ha)":"300","Calcário (t/ha)":""}},
    {"id":"z3","geometry":{"type":"Polygon","coordinates":
      [[[-47.25,-15.125],[-47.2,-15.125],[-47.2,-15.1],[-47.25,-15.125]]]},
     "propriedades":{"MAP (kg/ha)":500.5}}
  ])j"));
}

// The two dose fields in folder order; the first folder is the visible one.
const std::vector<CampoMapa> kCampos{{"MAP (kg/ha)", std::nullopt}, {"Calcário (t/ha)", std::nullopt}};

TEST(KmlText, ColoursAndEscaping) {
  // KML colours are aabbggrr, alpha first and then the channels reversed. RGB 134,239,172 at alpha
  // 180 (b4) becomes b4acef86, and with no alpha argument the alpha is ff.
  EXPECT_EQ(corKml({255, 255, 255}), "ffffffff");
  EXPECT_EQ(corKml({134, 239, 172}, 180), "b4acef86");
  EXPECT_EQ(corKml({300, -5, 16}, 0), "001000ff");  // channels clamped to 0..255
  // All five XML special characters are escaped, quotes included, so names can go in attributes as
  // well as in elements.
  EXPECT_EQ(escaparKml(R"(A&B <1> "x" 'y')"), "A&amp;B &lt;1&gt; &quot;x&quot; &apos;y&apos;");
}

TEST(KmlDoses, TextLayout) {
  const std::string kml = kmlDoses(zonasDeExemplo(), kCampos, std::string("Talhão & Cia"));
  EXPECT_EQ(kml.find('\n'), std::string::npos);
  // rfind(..., 0) == 0 tests a prefix. It holds the declaration, the plot name plus "— Mapas", and
  // a radioFolder list style so a viewer shows one field folder at a time. The first folder opens
  // right after.
  EXPECT_EQ(kml.rfind(R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>Talhão &amp; Cia — Mapas</name><Style id="radio"><ListStyle><listItemType>radioFolder</listItemType></ListStyle></Style><styleUrl>#radio</styleUrl><Folder><name>MAP (kg/ha)</name><visibility>1</visibility><Style id="c0-0">)", 0), 0u);
  // Lowest dose first colour, highest last, the missing dose grey; all at alpha 180.
  EXPECT_NE(kml.find(R"(<Style id="c0-0"><LineStyle><color>ffffffff</color><width>1.2</width></LineStyle><PolyStyle><color>b4acef86</color><fill>1</fill><outline>1</outline></PolyStyle></Style>)"), std::string::npos);
  // Style ids are c<field>-<class>, so 500.5, the highest of three MAP doses, takes c0-2. Lime has
  // a single dose and so one class, c1-0, which makes its no-dose grey c1-1.
  EXPECT_NE(kml.find(R"(<Style id="c0-2"><LineStyle><color>ffffffff</color><width>1.2</width></LineStyle><PolyStyle><color>b49191f8</color>)"), std::string::npos);
  EXPECT_NE(kml.find(R"(<Style id="c1-1"><LineStyle><color>ffffffff</color><width>1.2</width></LineStyle><PolyStyle><color>b4a0a0a0</color>)"), std::string::npos);
  // Only the first folder starts visible.
  EXPECT_NE(kml.find(R"(<Folder><name>Calcário (t/ha)</name><visibility>0</visibility><Style id="c1-0">)"), std::string::npos);
  // Each placemark carries the field and the dose as ExtendedData, and coordinates are written as
  // lon,lat,0.
  EXPECT_NE(kml.find(R"(<Placemark><name>A&amp;B &lt;1&gt;</name><styleUrl>#c0-0</styleUrl><description>MAP (kg/ha): 100</description><ExtendedData><Data name="insumo"><value>MAP (kg/ha)</value></Data><Data name="dose"><value>100</value></Data></ExtendedData><Polygon><outerBoundaryIs><LinearRing><coordinates>-47.5,-15.5,0 -47.4,-15.5,0 -47.4,-15.4,0 -47.5,-15.4,0 -47.5,-15.5,0</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>)"), std::string::npos);
  EXPECT_NE(kml.find("<description>Calcário (t/ha): sem dose</description>"), std::string::npos);
  // "2,5" is read as 2.5 and printed with a dot.
  EXPECT_NE(kml.find("<description>Calcário (t/ha): 2.5</description>"), std::string::npos);
  // A zone without a name is labelled by its id.
  EXPECT_NE(kml.find("<name>z3</name><styleUrl>#c0-2</styleUrl><description>MAP (kg/ha): 500.5</description>"), std::string::npos);
  EXPECT_NE(kml.find("<MultiGeometry><Polygon><outerBoundaryIs>"), std::string::npos);
  // With no zones, fields or name, the header, a bare Mapas title and the radio style remain.
  EXPECT_EQ(kmlDoses({}, {}, std::nullopt),
            R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>Mapas</name><Style id="radio"><ListStyle><listItemType>radioFolder</listItemType></ListStyle></Style><styleUrl>#radio</styleUrl></Document></kml>)");
}

TEST(KmzDoses, OpensInOgrWithOneFolderPerField) {
  const ArquivoExportado kmz = kmzDoses(zonasDeExemplo(), kCampos, std::string("Talhão Norte"));
  EXPECT_EQ(kmz.nomeArquivo, "talhao_norte_mapas.kmz");
  TempDir dir;
  const std::string path = dir.file(kmz.nomeArquivo, kmz.bytes);

  // unzip -v must list a single deflate-compressed entry named doc.kml.
  const auto listing = testing::runTool("unzip -v " + testing::quote(path));
  EXPECT_NE(listing.output.find("Defl:N"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find("doc.kml"), std::string::npos);
  EXPECT_NE(listing.output.find("1 file"), std::string::npos);

  // The /vsizip/ path lets OGR read the KML inside the archive, one layer per folder.
  const std::string source = "/vsizip/" + path + "/doc.kml";
  EXPECT_EQ(ogrLayers(source), (std::vector<std::string>{"MAP (kg/ha)", "Calcário (t/ha)"}));
  const auto map = ogrLayer(source, "MAP (kg/ha)");
  ASSERT_TRUE(map.is_object());
  const auto& features = map["features"];
  ASSERT_EQ(features.size(), 3u);
  // OGR reads back the unescaped name, and the dose as text from ExtendedData.
  EXPECT_EQ(features[0]["properties"]["Name"], "A&B <1>");
  EXPECT_EQ(features[0]["properties"]["dose"], "100");
  EXPECT_EQ(features[2]["properties"]["Name"], "z3");
  EXPECT_EQ(features[0]["geometry"]["type"], "Polygon");
  EXPECT_EQ(features[1]["geometry"]["type"], "MultiPolygon");
  // Two members, each an outer ring and a hole.
  ASSERT_EQ(features[1]["geometry"]["coordinates"].size(), 2u);
  EXPECT_EQ(features[1]["geometry"]["coordinates"][1].size(), 2u);
  // These values are exact in binary and compared with ==, so the writer must print them without
  // loss.
  EXPECT_EQ(features[2]["geometry"]["coordinates"][0][0][0], -47.25);
  EXPECT_EQ(features[2]["geometry"]["coordinates"][0][0][1], -15.125);

  const auto calcario = ogrLayer(source, "Calcário (t/ha)");
  ASSERT_TRUE(calcario.is_object());
  // z2's empty lime value comes back as sem dose.
  EXPECT_EQ(calcario["features"][1]["properties"]["dose"], "sem dose");
  EXPECT_EQ(calcario["features"][0]["properties"]["insumo"], "Calcário (t/ha)");
}

// Megabytes of KML take the large-buffer path: the archive must still hold exactly kmlDoses' text.
TEST(KmzDoses, LargeMapUnzipsToTheDoseKml) {
  nlohmann::json zonas = nlohmann::json::array();
  // 1500 zones on a grid 40 squares wide with 0.001° sides, each with ten dose fields, are enough
  // to pass the 4 MiB bound below.
  for (int zona_idx = 0; zona_idx < 1500; ++zona_idx) {
    const double x = -47.5 + (zona_idx % 40) * 0.001;
    const double y = -15.5 + (zona_idx / 40) * 0.001;
    nlohmann::json props;
    // (zona_idx * 7 + campo_idx) % 300 spreads the doses over 0..299.
    for (int campo_idx = 0; campo_idx < 10; ++campo_idx) props["Dose " + std::to_string(campo_idx)] = (zona_idx * 7 + campo_idx) % 300;
    zonas.push_back({{"id", "z" + std::to_string(zona_idx)},
                     {"geometry", {{"type", "Polygon"}, {"coordinates", {{{x, y}, {x + 0.001, y}, {x + 0.001, y + 0.001}, {x, y + 0.001}, {x, y}}}}}},
                     {"propriedades", props}});
  }
  std::vector<CampoMapa> campos;
  for (int campo_idx = 0; campo_idx < 10; ++campo_idx) campos.push_back({"Dose " + std::to_string(campo_idx), std::nullopt});
  const auto lidas = lerZonasMapa(zonas);
  const std::string kml = kmlDoses(lidas, campos, std::string("Grande"));
  // 4u << 20 is 4 MiB; the check makes sure the input really is large.
  ASSERT_GT(kml.size(), 4u << 20);
  TempDir dir;
  const std::string path = dir.file("grande.kmz", kmzDoses(lidas, campos, std::string("Grande")).bytes);
  // unzip -p writes doc.kml to stdout, which must equal the KML text byte for byte.
  EXPECT_TRUE(testing::runTool("unzip -p " + testing::quote(path) + " doc.kml").output == kml);
}

TEST(KmlZonas, PlainAndWithSamplingPoints) {
  const auto zonas = zonasDeExemplo();
  // With no name and no points, the zones use the zona style with no folders.
  const std::string semPontos = kmlZonas(zonas, std::nullopt, {});
  EXPECT_EQ(semPontos.rfind(R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>Zonas</name><Style id="zona"><LineStyle><color>ffffffff</color><width>1.6</width></LineStyle><PolyStyle><color>4dffffff</color><fill>1</fill><outline>1</outline></PolyStyle></Style><Placemark><name>A&amp;B &lt;1&gt;</name><styleUrl>#zona</styleUrl><Polygon>)", 0), 0u);
  EXPECT_EQ(semPontos.find("Folder"), std::string::npos);

  // The fourth argument is the icon base address, to which the icon path is appended.
  const std::string comPontos =
      kmlZonas(zonas, std::string("Talhão 3"), {{"1", -47.45, -15.45}, {"P<2>", -47.25, -15.5}}, "http://icones.test");
  EXPECT_EQ(comPontos.find('\n'), std::string::npos);
  EXPECT_NE(comPontos.find("<name>Talhão 3 — zonas</name>"), std::string::npos);
  EXPECT_NE(comPontos.find(R"(<Style id="ponto"><IconStyle><scale>1.1</scale><Icon><href>)"), std::string::npos);
  EXPECT_NE(comPontos.find("<href>http://icones.test/mapfiles/kml/shapes/placemark_circle.png</href>"), std::string::npos);
  // Point names are escaped, and coordinates are written as lon,lat,0.
  EXPECT_NE(comPontos.find("<Placemark><name>P&lt;2&gt;</name><styleUrl>#ponto</styleUrl><Point><coordinates>-47.25,-15.5,0</coordinates></Point></Placemark>"), std::string::npos);

  TempDir dir;
  const std::string path = dir.file("zonas.kml", comPontos);
  // With points, the zones and the points go into two folders that OGR reads as separate layers.
  EXPECT_EQ(ogrLayers(path), (std::vector<std::string>{"Perímetros", "Pontos de coleta"}));
  const auto pontos = ogrLayer(path, "Pontos de coleta");
  ASSERT_TRUE(pontos.is_object());
  ASSERT_EQ(pontos["features"].size(), 2u);
  EXPECT_EQ(pontos["features"][0]["geometry"]["type"], "Point");
  EXPECT_EQ(pontos["features"][0]["geometry"]["coordinates"][0], -47.45);
  EXPECT_EQ(pontos["features"][1]["properties"]["Name"], "P<2>");
  // All three zones land in the perimeter layer.
  EXPECT_EQ(ogrLayer(path, "Perímetros")["features"].size(), 3u);
}

}  // namespace
}  // namespace terralux::exporting
