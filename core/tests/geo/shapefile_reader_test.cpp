/*
 * Tests the shapefile reader end to end on bytes built in memory. lerShapefile turns a .shp and
 * .dbf pair, plus an optional projection, into GeoJSON-like features. lerArquivosZonas takes a map
 * of file names to contents and returns zones plus warnings. The tables cover how rings are
 * grouped into polygons, how each dBase column type is converted and how a .prj reprojects
 * coordinates. They also cover which malformed inputs raise a UserError with an exact user-facing
 * message and which are read partially.
 */
#include "terralux/geo/shapefile_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "shapefile_bytes.hpp"
#include "terralux/error.hpp"
#include "terralux/geo/file_reader.hpp"

namespace terralux::geo {
namespace {

using namespace testing;

// Clockwise (outer by the shapefile convention) and counter-clockwise rings.
std::vector<XY> cw(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}
std::vector<XY> ccw(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// A one-column table with no rows, for tests where only geometry matters. Records beyond the
// table's rows still come back as features, as the third feature in DbfValuesAndRows shows.
const std::string kNoRows = dbfFile({{"ID", 'N', 4}}, {});

// Reads a single-record shapefile of the given header type and returns that record's geometry;
// std::nullopt means no projection is given.
nlohmann::json geometryOf(uint32_t type, const std::string& content) {
  return lerShapefile(shpFile(type, {content}), kNoRows, std::nullopt)["features"][0]["geometry"];
}

TEST(ShapefileReaderTest, GeometryTable) {
  const std::vector<double> zs{1, 2, 3, 4, 5};
  struct Row {
    const char* name;
    uint32_t type;
    std::string content;
    const char* geoJsonType;
    std::vector<size_t> ringsPerPolygon;  // polygons only
  };
  const Row rows[] = {
      {"outer with hole",
       5,
       multiPartContent(5, {cw(0, 0, 10, 10), ccw(2, 2, 4, 4)}),
       "Polygon",
       {2}},
      {"two outer rings",
       5,
       multiPartContent(5, {cw(0, 0, 1, 1), cw(5, 5, 6, 6)}),
       "MultiPolygon",
       {1, 1}},
      {"hole goes to the smallest enclosing outer ring",
       5,
       multiPartContent(5, {cw(0, 0, 10, 10), cw(1, 1, 5, 5), ccw(2, 2, 3, 3)}),
       "MultiPolygon",
       {1, 2}},
      {"reversed winding read the other way",
       5,
       multiPartContent(5, {ccw(0, 0, 10, 10), cw(2, 2, 4, 4)}),
       "Polygon",
       {2}},
      {"orphan hole dropped",
       5,
       multiPartContent(5, {cw(0, 0, 1, 1), ccw(5, 5, 6, 6), cw(20, 20, 30, 30)}),
       "MultiPolygon",
       {1, 1}},
      {"polyline one part", 3, multiPartContent(3, {{{0, 0}, {1, 1}}}), "LineString", {}},
      {"polyline two parts",
       3,
       multiPartContent(3, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}),
       "MultiLineString",
       {}},
      {"multipoint of one", 8, multiPointContent({{1, 2}}), "Point", {}},
      {"multipoint of two", 8, multiPointContent({{1, 2}, {3, 4}}), "MultiPoint", {}},
      {"point", 1, pointContent(1, 2), "Point", {}},
      {"polygon Z", 15, multiPartContent(15, {cw(0, 0, 1, 1)}, &zs), "Polygon", {1}},
  };
  // First checks the GeoJSON type, then, for polygon rows, counts the rings in each polygon so
  // that hole assignment can be compared.
  for (const Row& row : rows) {
    const auto geometry = geometryOf(row.type, row.content);
    ASSERT_EQ(geometry["type"], row.geoJsonType) << row.name;
    if (row.ringsPerPolygon.empty()) continue;
    // A Polygon's coordinates are its ring list, so it is wrapped in an array to read like a
    // one-polygon MultiPolygon.
    const auto polygons = geometry["type"] == "Polygon"
                              ? nlohmann::json::array({geometry["coordinates"]})
                              : geometry["coordinates"];
    std::vector<size_t> rings;
    for (const auto& polygon : polygons) rings.push_back(polygon.size());
    EXPECT_EQ(rings, row.ringsPerPolygon) << row.name;
  }
  // The third point of cw(0,0,1,1) is (1,1) and the third z is 3, so each Z value stays attached
  // to its own vertex in record order.
  EXPECT_EQ(geometryOf(15, multiPartContent(15, {cw(0, 0, 1, 1)}, &zs))["coordinates"][0][2],
            nlohmann::json::parse("[1,1,3]"));
  // A null-shape record yields a JSON null geometry rather than an error.
  EXPECT_TRUE(geometryOf(5, nullContent()).is_null());
}

TEST(ShapefileReaderTest, DbfValuesAndRows) {
  // One column per dBase type read: C text, N and F numbers, D date, L logical. The UTF-8 name
  // checks that text passes through unchanged, and the embedded NUL in the second row checks that
  // it is removed.
  const std::string dbf = dbfFile(
      {{"NOME", 'C', 12}, {"AREA", 'N', 8}, {"PH", 'F', 6}, {"DATA", 'D', 8}, {"ATIVO", 'L', 1}},
      {{"Talh\xc3\xa3o 1", "12.5", "", "20240305", "t"},
       {std::string("Zona\0 2", 7), "abc", "5.5e1", "", "N"}});
  // Three records against two rows, so the last feature has no attribute row and gets an empty
  // properties object.
  const std::string shp =
      shpFile(5, {multiPartContent(5, {cw(0, 0, 1, 1)}), multiPartContent(5, {cw(1, 0, 2, 1)}),
                  multiPartContent(5, {cw(2, 0, 3, 1)})});
  const auto features = lerShapefile(shp, dbf, std::nullopt)["features"];
  ASSERT_EQ(features.size(), 3u);
  const auto& first = features[0]["properties"];
  EXPECT_EQ(first["NOME"], "Talhão 1");
  EXPECT_EQ(first["AREA"], 12.5);
  // Blank and unparsable numbers both become NaN, not null or zero.
  EXPECT_TRUE(std::isnan(first["PH"].get<double>()));
  // D values are rewritten as YYYY-MM-DD, and a blank date becomes null.
  EXPECT_EQ(first["DATA"], "2024-03-05");
  EXPECT_EQ(first["ATIVO"], true);
  const auto& second = features[1]["properties"];
  EXPECT_EQ(second["NOME"], "Zona 2");
  EXPECT_TRUE(std::isnan(second["AREA"].get<double>()));
  EXPECT_EQ(second["PH"], 55.0);
  EXPECT_TRUE(second["DATA"].is_null());
  EXPECT_EQ(second["ATIVO"], false);
  EXPECT_EQ(features[2]["properties"], nlohmann::json::object());

  // The date reaches the zone as text.
  const auto lista = lerArquivosZonas({{"z.shp", shp}, {"z.dbf", dbf}});
  EXPECT_EQ(lista.zonas.at(0).propriedades["DATA"], "2024-03-05");
}

TEST(ShapefileReaderTest, UtmWithPrjIsReadInDegrees) {
  // A 10 km square whose west edge lies on the false easting of 500000, which is the central
  // meridian, hence a longitude of exactly -45.
  const std::string shp = shpFile(5, {multiPartContent(5, {{{500000, 8300000},
                                                            {500000, 8310000},
                                                            {510000, 8310000},
                                                            {510000, 8300000},
                                                            {500000, 8300000}}})});
  const std::string dbf = dbfFile({{"ID", 'N', 4}}, {{"1"}});

  // Upper-case extensions are matched too.
  const auto degrees =
      lerArquivosZonas({{"Zonas.SHP", shp}, {"Zonas.DBF", dbf}, {"Zonas.PRJ", kUtm23SPrj}});
  ASSERT_EQ(degrees.zonas.size(), 1u);
  EXPECT_TRUE(degrees.avisos.empty());
  const auto& ring = degrees.zonas[0].geometry.polygons[0][0];
  // Reference values from gdaltransform EPSG:31983 → EPSG:4326.
  EXPECT_NEAR(ring[0].lon, -45.0, 1e-7);
  EXPECT_NEAR(ring[0].lat, -15.3767779506861, 1e-7);
  EXPECT_NEAR(ring[2].lon, -44.9068581345628, 1e-7);
  EXPECT_NEAR(ring[2].lat, -15.2863489446497, 1e-7);

  // Without a .prj the coordinates stay in metres, and the out-of-range values raise a single
  // fora_de_wgs84 warning.
  const auto metres = lerArquivosZonas({{"Zonas.shp", shp}, {"Zonas.dbf", dbf}});
  EXPECT_EQ(metres.zonas.at(0).geometry.polygons[0][0][0].lon, 500000);
  ASSERT_EQ(metres.avisos.size(), 1u);
  EXPECT_EQ(metres.avisos[0].tipo, "fora_de_wgs84");

  // A geographic .prj keeps lon/lat order (no axis swap from the authority's lat/lon).
  const std::string degreesShp = shpFile(
      5, {multiPartContent(5, {{{-47.1, -15.1}, {-47.1, -15.0}, {-47.0, -15.0}, {-47.1, -15.1}}})});
  const auto geographic = lerArquivosZonas(
      {{"g.shp", degreesShp},
       {"g.dbf", dbf},
       {"g.prj",
        R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])"}});
  EXPECT_NEAR(geographic.zonas.at(0).geometry.polygons[0][0][0].lon, -47.1, 1e-9);
  EXPECT_NEAR(geographic.zonas.at(0).geometry.polygons[0][0][0].lat, -15.1, 1e-9);

  // An unparsable .prj does not throw, and the coordinates stay as read.
  const auto unreadablePrj =
      lerArquivosZonas({{"z.shp", shp}, {"z.dbf", dbf}, {"z.prj", "not a crs"}});
  EXPECT_EQ(unreadablePrj.zonas.at(0).geometry.polygons[0][0][0].lon, 500000);
}

TEST(ShapefileReaderTest, BadBytesTable) {
  const std::string good = multiPartContent(5, {cw(0, 0, 1, 1)});
  // Bytes 40–43 of a record content are the point count (see multiPartContent), set here to
  // 0xffffffff.
  std::string hugeCounts = good;
  hugeCounts[40] = hugeCounts[41] = hugeCounts[42] = hugeCounts[43] = '\xff';  // numPoints
  // Byte 44 is the first part's start index; the ring has only 5 points.
  std::string partPastPoints = good;
  partPastPoints[44] = 9;  // first part starts after the last point
  std::string wrongCode = shpFile(5, {good});
  // Byte 3 is the low byte of the big-endian file code 9994 (0x270A), so zeroing it turns the code
  // into 9984.
  wrongCode[3] = 0;

  struct Row {
    const char* name;
    std::string shp;
    std::string dbf;
    const char* message;  // empty: read without error
    size_t features;
  };
  // The last-record row keeps the whole first record plus the second's 8-byte header and 12
  // content bytes, so the cut record is dropped without error. The million-rows row shows that a
  // row count larger than the data also reads without error.
  const Row rows[] = {
      {"truncated header", shpFile(5, {}).substr(0, 60), kNoRows,
       "Arquivo .shp inválido: cabeçalho de shapefile não reconhecido.", 0},
      {"wrong file code", wrongCode, kNoRows,
       "Arquivo .shp inválido: cabeçalho de shapefile não reconhecido.", 0},
      {"multipatch", shpFile(31, {}), kNoRows,
       "Tipo de geometria do shapefile não suportado (código 31). Use pontos, linhas, polígonos ou "
       "multipontos.",
       0},
      {"huge point count", shpFile(5, {hugeCounts}), kNoRows,
       "Shapefile corrompido: o registro 1 do arquivo .shp é inválido.", 0},
      {"part index past the points", shpFile(5, {partPastPoints}), kNoRows,
       "Shapefile corrompido: o registro 1 do arquivo .shp é inválido.", 0},
      {"last record runs past the end",
       shpFile(5, {good, good}).substr(0, 100 + 8 + good.size() + 20), kNoRows, "", 1},
      {"dbf header cut", shpFile(5, {good}), kNoRows.substr(0, 20),
       "Arquivo .dbf inválido: cabeçalho incompleto.", 0},
      {"dbf claims a million rows", shpFile(5, {good}),
       [] {
         auto dbf = dbfFile({{"ID", 'C', 4}}, {{"a"}});
         // Byte 6 is the third byte of the little-endian row count, so the count of 1 becomes 1 +
         // 15·65536 = 983041 while only one row follows.
         dbf[6] = '\x0f';
         return dbf;
       }(),
       "", 1},
  };
  for (const Row& row : rows) {
    if (*row.message) {
      // Only UserError is caught; any other exception escapes and fails the test.
      try {
        lerShapefile(row.shp, row.dbf, std::nullopt);
        ADD_FAILURE() << row.name << ": no error";
      } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), row.message) << row.name;
      }
      continue;
    }
    EXPECT_EQ(lerShapefile(row.shp, row.dbf, std::nullopt)["features"].size(), row.features)
        << row.name;
  }
}

}  // namespace
}  // namespace terralux::geo
