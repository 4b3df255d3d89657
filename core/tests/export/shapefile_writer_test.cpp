/*
 * Checks the shapefile exporters byte by byte and then through OGR. shapefilePoligonos yields
 * .shp, .shx, .dbf and .prj for one numeric field. The tests read big- and little-endian words at
 * fixed offsets of the shapefile and dBase layouts, deriving expected sizes from part and point
 * counts. shapefilePontos does the same for sampling points with a text ID column. shapefilesDoses
 * and shapefileAmostragem zip such sets, and the zip tests list them with unzip and read them with
 * ogrinfo and ogr2ogr.
 */
#include "terralux/export/shapefile_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "tool_runner.hpp"

namespace terralux::exporting {
namespace {

using testing::ogrLayer;
using testing::ogrLayers;
using testing::quote;
using testing::runTool;
using testing::TempDir;

// Big-endian signed 32-bit read, byte by byte, used for the header's first word, the file length
// and the record headers.
std::int32_t be32(const std::string& bytes, size_t at) {
  return static_cast<std::int32_t>((static_cast<std::uint8_t>(bytes[at]) << 24) |
                                   (static_cast<std::uint8_t>(bytes[at + 1]) << 16) |
                                   (static_cast<std::uint8_t>(bytes[at + 2]) << 8) |
                                   static_cast<std::uint8_t>(bytes[at + 3]));
}
// memcpy reads in host order, so these helpers assume a little-endian machine to match the
// little-endian fields.
std::int32_t le32(const std::string& bytes, size_t at) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
std::uint16_t le16(const std::string& bytes, size_t at) {
  std::uint16_t v;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}
double leDouble(const std::string& bytes, size_t at) {
  double v;
  std::memcpy(&v, bytes.data() + at, 8);
  return v;
}

// Counter-clockwise outer ring with a clockwise hole: both must be flipped on the way out.
const char* kQuadradoComFuro = R"j({"id":"q","nome":"Quadrado","geometry":{"type":"Polygon","coordinates":[
  [[0,0],[10,0],[10,10],[0,10],[0,0]],
  [[2,2],[2,4],[4,4],[4,2],[2,2]]]},
  "propriedades":{"Dose A":2500,"Calcário dolomítico (kg/ha)":"1234567890123,5"}})j";
// Two polygons, each a square with a square hole, make one record of 4 parts and 20 points. The
// dose "-3,25" uses a decimal comma, and this zone stretches the bounding box to -5 and 50.
const char* kMultiDoisFuros = R"j({"id":"m","geometry":{"type":"MultiPolygon","coordinates":[
  [[[20,0],[30,0],[30,10],[20,10],[20,0]],[[22,2],[24,2],[24,4],[22,4],[22,2]]],
  [[[40,-5],[50,-5],[50,5],[40,5],[40,-5]],[[42,0],[44,0],[44,2],[42,2],[42,0]]]]},
  "propriedades":{"Dose A":"-3,25"}})j";

std::vector<ZonaMapa> zonas() {
  return {nlohmann::json::parse(kQuadradoComFuro).get<ZonaMapa>(),
          nlohmann::json::parse(kMultiDoisFuros).get<ZonaMapa>()};
}

TEST(ShapefileBytes, PolygonFilesFollowTheLayout) {
  const Shapefile files = shapefilePoligonos(zonas(), "Dose A");
  const std::string& shp = files.shp;
  // Record 1: 2 parts, 10 points; record 2: 4 parts, 20 points.
  const size_t conteudo1 = 44 + 4 * 2 + 16 * 10;
  const size_t conteudo2 = 44 + 4 * 4 + 16 * 20;
  // The 100-byte file header plus an 8-byte header per record.
  ASSERT_EQ(shp.size(), 100 + 8 + conteudo1 + 8 + conteudo2);
  EXPECT_EQ(be32(shp, 0), 9994);
  // Lengths are counted in 16-bit words, hence the halving.
  EXPECT_EQ(be32(shp, 24), static_cast<std::int32_t>(shp.size() / 2));
  EXPECT_EQ(le32(shp, 28), 1000);
  EXPECT_EQ(le32(shp, 32), 5);
  // Bounding box of all zones, stored from 36 as xmin, ymin, xmax, ymax: x runs from 0 to 50 and y
  // from -5 to 10.
  EXPECT_EQ(leDouble(shp, 36), 0);
  EXPECT_EQ(leDouble(shp, 44), -5);
  EXPECT_EQ(leDouble(shp, 52), 50);
  EXPECT_EQ(leDouble(shp, 60), 10);
  // Record 1 begins at 100 with a big-endian number and content length. Its content starts at 108,
  // with the part count at 144, the point count at 148, part starts 0 and 5 at 152 and 156, and
  // points from 160.
  EXPECT_EQ(be32(shp, 100), 1);
  EXPECT_EQ(be32(shp, 104), static_cast<std::int32_t>(conteudo1 / 2));
  EXPECT_EQ(le32(shp, 144), 2);
  EXPECT_EQ(le32(shp, 148), 10);
  EXPECT_EQ(le32(shp, 152), 0);
  EXPECT_EQ(le32(shp, 156), 5);
  // Outer ring now clockwise: (0,0) → (0,10) → (10,10)…; the hole counter-clockwise.
  EXPECT_EQ(leDouble(shp, 160 + 16 + 8), 10);
  EXPECT_EQ(leDouble(shp, 160 + 16), 0);
  EXPECT_EQ(leDouble(shp, 160 + 5 * 16 + 16), 4);
  EXPECT_EQ(leDouble(shp, 160 + 5 * 16 + 16 + 8), 2);
  const size_t record2 = 100 + 8 + conteudo1;
  EXPECT_EQ(be32(shp, record2), 2);
  EXPECT_EQ(le32(shp, record2 + 44), 4);
  // Record 2's box starts 12 bytes in, past the 8-byte header and the shape type: xmin 20, ymin
  // -5.
  EXPECT_EQ(leDouble(shp, record2 + 12), 20);
  EXPECT_EQ(leDouble(shp, record2 + 20), -5);

  const std::string& shx = files.shx;
  // The 100-byte header plus one 8-byte entry per record makes 116 bytes, or 58 words.
  ASSERT_EQ(shx.size(), 116u);
  // The header matches the .shp except for the file length at 24.
  EXPECT_EQ(shx.substr(0, 24), shp.substr(0, 24));
  EXPECT_EQ(be32(shx, 24), 58);
  EXPECT_EQ(shx.substr(28, 72), shp.substr(28, 72));
  // Each entry holds the record's offset and content length in words; the first record starts at
  // 100 bytes, which is 50 words.
  EXPECT_EQ(be32(shx, 100), 50);
  EXPECT_EQ(be32(shx, 104), static_cast<std::int32_t>(conteudo1 / 2));
  EXPECT_EQ(be32(shx, 108), static_cast<std::int32_t>(record2 / 2));

  const std::string& dbf = files.dbf;
  // 65-byte header (32 fixed, 32 for the single field, 1 closing byte), plus 20 bytes per record
  // and one final byte.
  ASSERT_EQ(dbf.size(), 65u + 2 * 20 + 1);
  EXPECT_EQ(dbf.substr(0, 4), std::string("\x03\x18\x01\x01", 4));
  EXPECT_EQ(le32(dbf, 4), 2);
  EXPECT_EQ(le16(dbf, 8), 65);
  EXPECT_EQ(le16(dbf, 10), 20);
  // Field descriptor at 32: the name padded to 11 bytes with its space turned into an underscore,
  // then type N at 43. Width 19 and 6 decimals follow at 48 and 49.
  EXPECT_EQ(dbf.substr(32, 16), std::string("Dose_A\0\0\0\0\0N\0\0\0\0", 16));
  EXPECT_EQ(dbf[48], 19);
  EXPECT_EQ(dbf[49], 6);
  EXPECT_EQ(dbf[64], 0x0D);
  // Each record starts with one flag byte (a space here), followed by the value right-aligned in
  // 19 characters; "-3,25" was read with its decimal comma.
  EXPECT_EQ(dbf.substr(65, 20), "         2500.000000");
  EXPECT_EQ(dbf.substr(85, 20), "           -3.250000");
  EXPECT_EQ(dbf.back(), 0x1A);
  EXPECT_EQ(files.prj,
            R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])");
}

TEST(ShapefileBytes, DbfValuesAndNames) {
  const auto calcario = shapefilePoligonos(zonas(), "Calcário dolomítico (kg/ha)");
  // The accent is dropped and the name is cut to 10 characters.
  EXPECT_EQ(calcario.dbf.substr(32, 10), "Calcario_d");
  // Offset 66 skips the flag byte. The 13 integer digits leave room for only 5 decimals in 19
  // characters, so the decimals shrink rather than the width.
  EXPECT_EQ(calcario.dbf.substr(66, 19), "1234567890123.50000");
  EXPECT_EQ(calcario.dbf.substr(86, 19), "           0.000000");  // no value written as 0
  EXPECT_EQ(nomeCampoDbf(""), "valor");
  EXPECT_EQ(nomeCampoDbf("pH"), "pH");
  // The multi-byte ₂ becomes a single underscore, as do the space and each parenthesis.
  EXPECT_EQ(nomeCampoDbf("K₂O (kg)"), "K_O__kg_");
}

TEST(ShapefileBytes, EmptyInputs) {
  const auto vazio = shapefilePoligonos({}, "x");
  // With no records only the header is left, and the .shx is byte-identical since both lengths are
  // 50 words.
  ASSERT_EQ(vazio.shp.size(), 100u);
  EXPECT_EQ(vazio.shx, vazio.shp);
  // With no geometry, the whole range-box area from 36 to 100 is zero.
  EXPECT_EQ(vazio.shp.substr(36, 64), std::string(64, '\0'));
  // The 65-byte header plus the closing byte, with a record count of 0.
  EXPECT_EQ(vazio.dbf.size(), 66u);
  EXPECT_EQ(le32(vazio.dbf, 4), 0);

  const auto pontos = shapefilePontos({{"1", -47.25, -15.5}, {"ponto com um nome muito comprido", -47, -15}});
  // 100 + 2 × (8 + 20): a point record holds the shape type plus x and y, 20 bytes or 10 words.
  ASSERT_EQ(pontos.shp.size(), 156u);
  EXPECT_EQ(le32(pontos.shp, 32), 1);
  EXPECT_EQ(be32(pontos.shp, 104), 10);
  EXPECT_EQ(leDouble(pontos.shp, 112), -47.25);
  EXPECT_EQ(leDouble(pontos.shp, 120), -15.5);
  // The second record's offset in words is (100 + 28) / 2 = 64.
  EXPECT_EQ(be32(pontos.shx, 108), 64);
  EXPECT_EQ(pontos.dbf.size(), 65u + 2 * 25 + 1);
  // Text field ID, of type C at 43 and width 24.
  EXPECT_EQ(pontos.dbf.substr(32, 3), std::string("ID\0", 3));
  EXPECT_EQ(pontos.dbf[43], 'C');
  EXPECT_EQ(pontos.dbf[48], 24);
  EXPECT_EQ(pontos.dbf.substr(65, 25), " 1                       ");
  // Text is left-aligned after the flag byte and cut at 24 characters, so "ponto com um nome muito
  // " keeps its trailing space.
  EXPECT_EQ(pontos.dbf.substr(90, 25), " ponto com um nome muito ");
}

TEST(ShapefileZip, OgrReadsEveryFieldAsItsOwnValidLayer) {
  // "Dose A" appears three times and yields folders dose_a, dose_a_1 and dose_a_3, so a repeat's
  // suffix is its index in the list, not a running count.
  const std::vector<CampoMapa> campos{{"Dose A", {}}, {"Dose A", {}}, {"Calcário dolomítico (kg/ha)", {}}, {"Dose A", {}}};
  const ArquivoExportado zip = shapefilesDoses(zonas(), campos, std::string("Fazenda Boa Vista"));
  // Archive and folder names are lower-cased with accents dropped; runs of other characters become
  // one underscore, and trailing ones are dropped.
  EXPECT_EQ(zip.nomeArquivo, "fazenda_boa_vista_shapefiles.zip");
  TempDir dir;
  const std::string path = dir.file(zip.nomeArquivo, zip.bytes);
  const auto listing = runTool("unzip -Z1 " + quote(path)).output;
  EXPECT_NE(listing.find("fazenda_boa_vista_dose_a/\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("fazenda_boa_vista_dose_a_1/fazenda_boa_vista_dose_a_1.prj"), std::string::npos);
  EXPECT_NE(listing.find("fazenda_boa_vista_calcario_dolomitico_kg_ha/fazenda_boa_vista_calcario_dolomitico_kg_ha.dbf"),
            std::string::npos);
  EXPECT_NE(listing.find("fazenda_boa_vista_dose_a_3/fazenda_boa_vista_dose_a_3.shx"), std::string::npos);

  // Every field's folder holds the one-field writer's bytes, the shared geometry files included.
  for (const auto& [pasta, campo] : {std::pair{"fazenda_boa_vista_dose_a_1", "Dose A"},
                                     std::pair{"fazenda_boa_vista_calcario_dolomitico_kg_ha", "Calcário dolomítico (kg/ha)"}}) {
    const Shapefile sozinho = shapefilePoligonos(zonas(), campo);
    const std::string base = quote(path) + " " + pasta + "/" + pasta;
    // EXPECT_TRUE keeps the binary bytes out of any failure message.
    EXPECT_TRUE(runTool("unzip -p " + base + ".shp").output == sozinho.shp) << pasta;
    EXPECT_TRUE(runTool("unzip -p " + base + ".shx").output == sozinho.shx) << pasta;
    EXPECT_TRUE(runTool("unzip -p " + base + ".dbf").output == sozinho.dbf) << pasta;
    EXPECT_EQ(runTool("unzip -p " + base + ".prj").output, sozinho.prj) << pasta;
  }

  // /vsizip/ lets OGR read the folder inside the zip without unpacking it.
  const std::string source = "/vsizip/" + path + "/fazenda_boa_vista_calcario_dolomitico_kg_ha";
  EXPECT_EQ(ogrLayers(source), (std::vector<std::string>{"fazenda_boa_vista_calcario_dolomitico_kg_ha"}));
  const auto layer = ogrLayer(source, "fazenda_boa_vista_calcario_dolomitico_kg_ha");
  ASSERT_TRUE(layer.is_object());
  ASSERT_EQ(layer["features"].size(), 2u);
  // OGR reports the 10-character DBF name, and the zone that has no value reads 0.
  EXPECT_DOUBLE_EQ(layer["features"][0]["properties"]["Calcario_d"].get<double>(), 1234567890123.5);
  EXPECT_EQ(layer["features"][1]["properties"]["Calcario_d"], 0.0);
  EXPECT_EQ(layer["features"][0]["geometry"]["type"], "Polygon");
  EXPECT_EQ(layer["features"][1]["geometry"]["type"], "MultiPolygon");
  // The second zone stays one MultiPolygon holding both of its polygons.
  EXPECT_EQ(layer["features"][1]["geometry"]["coordinates"].size(), 2u);
  // OGR keeps the stored order: the outer ring reads clockwise (negative shoelace).
  const auto& ring = layer["features"][0]["geometry"]["coordinates"][0];
  // The shoelace sum over consecutive points is twice the signed area, negative for a clockwise
  // ring.
  double shoelace = 0;
  for (size_t idx = 0; idx + 1 < ring.size(); ++idx) {
    shoelace += ring[idx][0].get<double>() * ring[idx + 1][1].get<double>() -
                ring[idx + 1][0].get<double>() * ring[idx][1].get<double>();
  }
  EXPECT_LT(shoelace, 0);

  const auto validity = runTool("ogrinfo -ro -q -dialect SQLite -sql " +
                                quote("SELECT ST_IsValid(geometry) AS v FROM fazenda_boa_vista_dose_a") + " " +
                                quote("/vsizip/" + path + "/fazenda_boa_vista_dose_a") + " 2>&1")
                            .output;
  // Passes when ogrinfo printed something, no row was reported invalid, and at least one was
  // valid.
  EXPECT_EQ(std::count(validity.begin(), validity.end(), '\n') > 0 &&
                validity.find("v (Integer) = 0") == std::string::npos &&
                validity.find("v (Integer) = 1") != std::string::npos,
            true)
      << validity;
  const auto srs = runTool("ogrinfo -ro -so " + quote(source) + " fazenda_boa_vista_calcario_dolomitico_kg_ha").output;
  // The .prj's WGS_1984 text is recognised as WGS 84.
  EXPECT_NE(srs.find("WGS 84"), std::string::npos) << srs;
}

TEST(ShapefileZip, SamplingPointsAtTheArchiveRoot) {
  const ArquivoExportado zip = shapefileAmostragem({{"1", -47.25, -15.5}, {"2", -47.2, -15.45}}, std::string("Talhão 3"));
  // The label is lower-cased with ã turned into a, unlike the CSV name, which keeps the case and
  // uses an underscore.
  EXPECT_EQ(zip.nomeArquivo, "talhao_3_amostragem.zip");
  TempDir dir;
  const std::string path = dir.file(zip.nomeArquivo, zip.bytes);
  // Point files sit at the archive root, with no folder, in the order shp, shx, dbf, prj.
  EXPECT_EQ(runTool("unzip -Z1 " + quote(path)).output,
            "talhao_3_amostragem.shp\ntalhao_3_amostragem.shx\ntalhao_3_amostragem.dbf\ntalhao_3_amostragem.prj\n");
  const auto layer = ogrLayer("/vsizip/" + path, "talhao_3_amostragem");
  ASSERT_TRUE(layer.is_object());
  ASSERT_EQ(layer["features"].size(), 2u);
  // The ID column reads back as text.
  EXPECT_EQ(layer["features"][0]["properties"]["ID"], "1");
  EXPECT_EQ(layer["features"][1]["geometry"], nlohmann::json::parse(R"({"type":"Point","coordinates":[-47.2,-15.45]})"));
}

}  // namespace
}  // namespace terralux::exporting
