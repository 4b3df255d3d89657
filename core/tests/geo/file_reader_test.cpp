/*
 * lerArquivosZonas picks one format from a set of uploaded files by extension, in any case. KML
 * wins over a shapefile and .geojson over .json. A shapefile needs both .shp and .dbf, and when
 * several files share a kind the later one is read. Unrecognised sets, such as .kmz, .zip, files
 * without an extension or no files at all, throw a UserError, as does broken JSON.
 * lerArquivosPontos reads point features and gathers their property names as columns.
 */
#include "terralux/geo/file_reader.hpp"

#include <gtest/gtest.h>

#include "shapefile_bytes.hpp"
#include "terralux/error.hpp"

namespace terralux::geo {
namespace {

using namespace testing;

// Each constant holds one small zone whose name shows which reader produced it.
const std::string kKml =
    R"(<kml><Placemark><name>kml</name><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1 0,0</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark></kml>)";
const std::string kGeoJson =
    R"({"type":"Feature","properties":{"name":"geojson"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}})";
const std::string kJson =
    R"({"type":"Feature","properties":{"name":"json"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}})";
const std::string kShp = shpFile(5, {multiPartContent(5, {{{0, 0}, {0, 1}, {1, 1}, {0, 0}}})});
// The shapefile's zone name comes from the DBF's NOME column, which is why that set needs both
// files.
const std::string kDbf = dbfFile({{"NOME", 'C', 10}}, {{"shp"}});

TEST(FileReaderTest, ChoiceOrder) {
  struct Row {
    const char* name;
    std::vector<ArquivoEntrada> arquivos;
    const char* zone;
  };
  const Row rows[] = {
      {"kml beats shapefile", {{"z.shp", kShp}, {"z.dbf", kDbf}, {"Z.KML", kKml}}, "kml"},
      {"geojson beats json", {{"a.json", kJson}, {"b.geojson", kGeoJson}}, "geojson"},
      {"json alone", {{"a.JSON", kJson}, {"z.shx", "junk"}, {"z.cpg", "LATIN1"}}, "json"},
      {"upper-case shapefile set", {{"Zonas.SHP", kShp}, {"Zonas.DBF", kDbf}}, "shp"},
      {"the later file of a kind counts",
       {{"a.geojson", "not json"}, {"b.geojson", kGeoJson}},
       "geojson"},
  };
  for (const Row& row : rows) {
    const auto lista = lerArquivosZonas(row.arquivos);
    ASSERT_EQ(lista.zonas.size(), 1u) << row.name;
    EXPECT_EQ(lista.zonas[0].nome, row.zone) << row.name;
  }
}

TEST(FileReaderTest, Messages) {
  struct Row {
    const char* name;
    std::vector<ArquivoEntrada> arquivos;
    const char* message;
  };
  const char* kUnknown =
      "Formato não reconhecido. Selecione um .kml, um .geojson, ou os arquivos do shapefile (.shp "
      "+ .dbf + .prj).";
  const Row rows[] = {
      {"shp without dbf",
       {{"z.shp", kShp}, {"z.prj", kUtm23SPrj}},
       "Shapefile incompleto: selecione também o arquivo .dbf (e o .prj, se houver) junto com o "
       ".shp."},
      {"kmz", {{"mapa.kmz", "PK"}}, kUnknown},
      {"zip", {{"shapes.zip", "PK"}}, kUnknown},
      {"no extension", {{"README", "x"}}, kUnknown},
      {"nothing", {}, kUnknown},
      {"invalid json", {{"z.geojson", "{\"type\": "}}, "JSON inválido."},
  };
  for (const Row& row : rows) {
    try {
      lerArquivosZonas(row.arquivos);
      // Reached only when no UserError was thrown.
      ADD_FAILURE() << row.name;
    } catch (const UserError& error) {
      EXPECT_STREQ(error.what(), row.message) << row.name;
    }
  }
}

TEST(FileReaderTest, PointsAndColumns) {
  const std::string geoJson = R"({"type":"FeatureCollection","features":[
    {"type":"Feature","properties":{"Ponto":"P1","marker-color":"#f00","área":1},"geometry":{"type":"Point","coordinates":[-47,-15]}},
    {"type":"Feature","properties":{"Ponto":"P2","Amostra":"A"},"geometry":{"type":"MultiPoint","coordinates":[[-47.1,-15.1],[-47.2,-15.2]]}},
    {"type":"Feature","properties":{"zzz":1},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}},
    {"type":"Feature","properties":null,"geometry":{"type":"Point","coordinates":[1,2]}}
  ]})";
  const auto lista = lerArquivosPontos({{"pontos.geojson", geoJson}});
  // The MultiPoint becomes two points sharing its properties, and the Polygon feature is dropped,
  // which leaves 4 points.
  ASSERT_EQ(lista.pontos.size(), 4u);
  EXPECT_EQ(lista.pontos[1].coord, (Position{-47.1, -15.1, std::nullopt}));
  EXPECT_EQ(lista.pontos[2].propriedades["Ponto"], "P2");
  // Null properties become an empty object.
  EXPECT_EQ(lista.pontos[3].propriedades, nlohmann::json::object());
  // "marker-color" is left out, and "zzz" from the dropped polygon does not appear.
  EXPECT_EQ(lista.campos, (std::vector<std::string>{"Amostra", "área", "Ponto"}));

  const auto styleOnly = lerArquivosPontos(
      {{"p.kml",
        R"(<kml><Placemark><styleUrl>#x</styleUrl><visibility>1</visibility><Point><coordinates>1,2</coordinates></Point></Placemark></kml>)"}});
  EXPECT_EQ(styleOnly.pontos.size(), 1u);
  // KML styleUrl and visibility tags do not become columns.
  EXPECT_TRUE(styleOnly.campos.empty());
}

}  // namespace
}  // namespace terralux::geo
