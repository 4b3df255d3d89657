/*
 * Tests `kmlParaColecao`, which turns KML text into a GeoJSON-style FeatureCollection as JSON, and
 * `listaZonasDeGeoJson`, which keeps only the area features as zones and turns the rest into
 * warnings. A fixture file exercises folders, MultiGeometry, typed ExtendedData, styles and ring
 * closing. A table of hand-built documents covers entity bombs, deep nesting, namespace prefixes,
 * GroundOverlay boxes and invalid XML.
 */
#include "terralux/geo/kml_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "terralux/error.hpp"
#include "terralux/geo/zone_list.hpp"

namespace terralux::geo {
namespace {

// Reads a fixture from the geo subdirectory of TERRALUX_FIXTURES as raw bytes into a string.
std::string fixture(const char* name) {
  std::ifstream in(std::string(TERRALUX_FIXTURES) + "/geo/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KmlReaderTest, FoldersMultiGeometryAndExtendedData) {
  const auto collection = kmlParaColecao(fixture("zonas_pastas.kml"));
  const auto& features = collection["features"];
  ASSERT_EQ(features.size(), 4u);

  const auto& first = features[0];
  EXPECT_EQ(first["id"], "z1");
  EXPECT_EQ(first["properties"]["name"], "Zona 1");
  EXPECT_EQ(first["properties"]["amostra"], "A-01");
  // ExtendedData values come out typed: integers, floats and booleans become JSON numbers and
  // booleans.
  EXPECT_EQ(first["properties"]["numero"], 1);
  EXPECT_EQ(first["properties"]["ph"], 5.4);
  EXPECT_EQ(first["properties"]["irrigada"], true);
  // A value with a leading zero stays a string instead of becoming the number 7.
  EXPECT_EQ(first["properties"]["codigo"], "007");
  EXPECT_EQ(first["properties"]["styleUrl"], "#verde");
  EXPECT_EQ(first["properties"]["stroke"], "#00ff00");
  EXPECT_EQ(first["properties"]["stroke-width"], 2);
  // The expected fill opacity is 127 / 255, an alpha of 127 on a 0–255 scale.
  EXPECT_NEAR(first["properties"]["fill-opacity"].get<double>(), 127.0 / 255, 1e-9);
  EXPECT_EQ(first["geometry"]["type"], "Polygon");
  const auto& rings = first["geometry"]["coordinates"];
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].size(), 5u);  // closed by the reader
  EXPECT_EQ(rings[0][0], rings[0][4]);
  // Coordinates keep a third component, here 0.
  EXPECT_EQ(rings[0][0], nlohmann::json::parse("[-47.10,-15.10,0]"));

  // A placemark without an id gets no "id" key at all, not a null one.
  EXPECT_FALSE(features[1].contains("id"));
  EXPECT_EQ(features[1]["geometry"]["type"], "Polygon");
  EXPECT_FALSE(features[2].contains("id"));
  EXPECT_EQ(features[2]["properties"]["visibility"], false);
  EXPECT_EQ(features[2]["geometry"]["type"], "GeometryCollection");
  EXPECT_EQ(features[3]["properties"]["description"], "<b>coleta</b> & ok");
  EXPECT_EQ(features[3]["geometry"],
            nlohmann::json::parse(R"({"type":"Point","coordinates":[-47.02,-15.02,810]})"));

  // As zones: the two-area MultiGeometry and the point are skipped with warnings.
  const auto lista = listaZonasDeGeoJson(collection);
  ASSERT_EQ(lista.zonas.size(), 2u);
  EXPECT_EQ(lista.zonas[0].id, "z1");
  EXPECT_EQ(lista.zonas[0].nome, "Zona 1");
  // The second zone has no id of its own, so its id and name come from its position: feature index
  // 1 becomes "zona-2" and "Zona 2".
  EXPECT_EQ(lista.zonas[1].id, "zona-2");
  EXPECT_EQ(lista.zonas[1].nome, "Zona 2");
  ASSERT_EQ(lista.avisos.size(), 2u);
  // Warnings number features from 1, so features[2], the GeometryCollection, is reported as
  // "Feição 3".
  EXPECT_EQ(lista.avisos[0].mensagem,
            "Feição 3 ignorada: geometria do tipo \"GeometryCollection\" não é uma área (zona).");
}

// Hostile or unusual documents must still parse to the expected feature count.
TEST(KmlReaderTest, HostileAndOddDocuments) {
  struct Row {
    const char* name;
    std::string kml;
    size_t features;
  };
  const std::string bomb =
      R"(<?xml version="1.0"?><!DOCTYPE kml [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
         <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>
         <kml><Placemark><name>&d;</name></Placemark></kml>)";
  std::string deep = "<kml>";
  for (int level = 0; level < 20000; ++level) deep += "<Folder>";
  deep += "<Placemark><MultiGeometry>";
  // One MultiGeometry plus 100 more gives 101 levels, matched by the 101 closing tags below. All
  // of this sits under 20,000 nested Folders.
  for (int level = 0; level < 100; ++level) deep += "<MultiGeometry>";
  deep += "<Point><coordinates>1,2</coordinates></Point>";
  for (int level = 0; level < 101; ++level) deep += "</MultiGeometry>";
  deep += "</Placemark>";
  for (int level = 0; level < 20000; ++level) deep += "</Folder>";
  deep += "</kml>";
  const Row rows[] = {
      {"entity bomb stays unexpanded", bomb, 1},
      {"very deep folders", deep, 1},
      {"prefixed names",
       R"(<kml:kml xmlns:kml="http://www.opengis.net/kml/2.2"><kml:Placemark><kml:Point><kml:coordinates>1,2</kml:coordinates></kml:Point></kml:Placemark></kml:kml>)",
       1},
      {"no placemarks", "<kml><Document/></kml>", 0},
      {"ground overlay box",
       "<kml><GroundOverlay><LatLonBox><north>2</north><south>1</south><east>4</east><west>3</"
       "west></LatLonBox></GroundOverlay></kml>",
       1},
  };
  for (const Row& row : rows) {
    const auto collection = kmlParaColecao(row.kml);
    EXPECT_EQ(collection["features"].size(), row.features) << row.name;
  }
  EXPECT_LT(kmlParaColecao(bomb)["features"][0]["properties"]["name"].get<std::string>().size(),
            100u);
  // A two-value coordinate stays two-dimensional, and the kml: prefix is read like the bare
  // element names.
  EXPECT_EQ(kmlParaColecao(rows[2].kml)["features"][0]["geometry"]["coordinates"],
            nlohmann::json::parse("[1,2]"));
  // The LatLonBox becomes a polygon ring whose third vertex is (east, north) = (4, 2).
  EXPECT_EQ(kmlParaColecao(rows[4].kml)["features"][0]["geometry"]["coordinates"][0][2],
            nlohmann::json::parse("[4,2]"));

  // Unclosed tags, non-XML text and an empty string must all throw UserError with the invalid-XML
  // message. ADD_FAILURE runs only if no exception is thrown.
  for (const char* broken : {"<kml><Placemark>", "not xml at all <", ""}) {
    try {
      kmlParaColecao(broken);
      ADD_FAILURE() << broken;
    } catch (const UserError& error) {
      EXPECT_STREQ(error.what(), "Não foi possível ler o arquivo KML: o XML é inválido.");
    }
  }
}

}  // namespace
}  // namespace terralux::geo
