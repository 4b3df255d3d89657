/*
 * Tests the zone list built from GeoJSON text or from a parsed collection. listaZonasDeTexto
 * parses the text and wraps bare features or geometries into a FeatureCollection. It keeps only
 * area-like geometries as zones and reports skipped features and suspicious input as warnings.
 * zonasDeColecao picks each zone's id and name from feature and property keys, and ListaZonas and
 * Zona convert to and from JSON.
 */
#include "terralux/geo/zone_list.hpp"

#include <gtest/gtest.h>

#include "terralux/error.hpp"

namespace terralux::geo {
namespace {

TEST(ZoneListTest, LinesClosePointsAreSkipped) {
  // Six features in order: a point, a closed line, an open three-point line, a two-point line, a
  // null geometry, and a multi-line whose second part has two points. Zones come from positions 2,
  // 3 and 6; positions 1, 4 and 5 produce warnings.
  const auto lista = listaZonasDeTexto(R"({"type":"FeatureCollection","features":[
    {"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[0,0]}},
    {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[1,0],[1,1],[0,1],[0,0]]}},
    {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[1,0],[1,1]]}},
    {"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[1,0]]}},
    {"type":"Feature","properties":{},"geometry":null},
    {"type":"Feature","properties":{},"geometry":{"type":"MultiLineString","coordinates":[[[0,0],[1,0],[1,1]],[[5,5],[6,6]]]}}
  ]})");
  ASSERT_EQ(lista.zonas.size(), 3u);
  // With no id, a zone is named by its 1-based feature position, so position 2 gives zona-2 and
  // Zona 2.
  EXPECT_EQ(lista.zonas[0].id, "zona-2");
  EXPECT_EQ(lista.zonas[0].nome, "Zona 2");
  EXPECT_EQ(lista.zonas[1].id, "zona-3");
  EXPECT_EQ(lista.zonas[1].nome, "Zona 3");
  // The open line is closed by appending its first point, so three points become four.
  EXPECT_EQ(lista.zonas[1].geometry.polygons.at(0).at(0).size(), 4u);
  EXPECT_EQ(lista.zonas[1].geometry.polygons[0][0].back(),
            lista.zonas[1].geometry.polygons[0][0].front());
  // A MultiLineString stays a MultiPolygon even when only its first part survives as a ring.
  EXPECT_EQ(lista.zonas[2].geometry.kind, AreaGeometry::Kind::MultiPolygon);
  EXPECT_EQ(lista.zonas[2].geometry.polygons.size(), 1u);

  ASSERT_EQ(lista.avisos.size(), 3u);
  EXPECT_EQ(lista.avisos[0],
            (Aviso{"geometria_ignorada",
                   "Feição 1 ignorada: geometria do tipo \"Point\" não é uma área (zona)."}));
  EXPECT_EQ(lista.avisos[1].mensagem,
            "Feição 4 ignorada: geometria do tipo \"LineString\" não é uma área (zona).");
  // A null geometry is reported with the type name "nula".
  EXPECT_EQ(lista.avisos[2].mensagem,
            "Feição 5 ignorada: geometria do tipo \"nula\" não é uma área (zona).");
  // The collection keeps all six features, including the skipped ones.
  EXPECT_EQ(lista.featureCollection["features"].size(), 6u);
}

TEST(ZoneListTest, IdsAndNamesTable) {
  struct Row {
    const char* name;
    const char* feature;  // geometry added by the test
    const char* id;
    std::optional<std::string> nome;
  };
  // Rows show the precedence: a feature-level id beats property keys, and blank ids and names fall
  // through to the next key. With no usable id, the position-based zona-1 and Zona 1 are used. A
  // numeric ID such as 7 becomes its text and gives no name.
  const Row rows[] = {
      {"ID property, no name", R"({"properties":{"ID":7}})", "7", std::nullopt},
      {"id zona-1 at position 1 gets its name", R"({"properties":{"id":"zona-1"}})", "zona-1",
       "Zona 1"},
      {"feature id wins over properties", R"({"id":12,"properties":{"id":"x","nome":"Norte"}})",
       "12", "Norte"},
      {"blank id skipped", R"({"properties":{"id":"  ","AMOSTRA":"A-3","Name":"Gleba"}})", "A-3",
       "Gleba"},
      {"null properties", R"({"properties":null})", "zona-1", "Zona 1"},
      {"blank name falls to the next key", R"({"properties":{"zona":"Z","nome":" ","NAME":"Sul"}})",
       "Z", "Sul"},
  };
  for (const Row& row : rows) {
    auto feature = nlohmann::json::parse(row.feature);
    feature["type"] = "Feature";
    feature["geometry"] =
        nlohmann::json::parse(R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})");
    // Each feature is wrapped in a one-element collection, so every row is read at position 1.
    const auto zonas =
        zonasDeColecao({{"type", "FeatureCollection"}, {"features", {feature}}}).zonas;
    ASSERT_EQ(zonas.size(), 1u) << row.name;
    EXPECT_EQ(zonas[0].id, row.id) << row.name;
    EXPECT_EQ(zonas[0].nome, row.nome) << row.name;
  }
}

TEST(ZoneListTest, PropertiesKeptOrTurnedIntoText) {
  const auto lista =
      listaZonasDeTexto(R"({"type":"Feature","properties":{"a":null,"b":"x","c":2.5,"d":true,
    "e":{"k":[1,2]},"f":[1,"y"]},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}})");
  ASSERT_EQ(lista.zonas.size(), 1u);
  // Null and scalar values are kept as they are, while objects and arrays are stored as their
  // compact JSON text.
  EXPECT_EQ(lista.zonas[0].propriedades,
            nlohmann::json::parse(
                R"({"a":null,"b":"x","c":2.5,"d":true,"e":"{\"k\":[1,2]}","f":"[1,\"y\"]"})"));
  // The featureCollection copy keeps the original nested value.
  EXPECT_EQ(lista.featureCollection["features"][0]["properties"]["e"],
            nlohmann::json::parse(R"({"k":[1,2]})"));
}

TEST(ZoneListTest, WrappingWarningsAndErrors) {
  // A bare geometry is wrapped as a one-feature collection. Its metre-scale coordinates are not
  // plausible lon/lat, so it raises fora_de_wgs84.
  const auto bare = listaZonasDeTexto(
      R"({"type":"Polygon","coordinates":[[[500000,8300000],[500100,8300000],[500100,8300100],[500000,8300000]]]})");
  EXPECT_EQ(bare.featureCollection["type"], "FeatureCollection");
  ASSERT_EQ(bare.zonas.size(), 1u);
  ASSERT_EQ(bare.avisos.size(), 1u);
  EXPECT_EQ(bare.avisos[0].tipo, "fora_de_wgs84");

  const auto empty = listaZonasDeTexto(R"({"type":"FeatureCollection","features":[]})");
  EXPECT_TRUE(empty.zonas.empty());
  ASSERT_EQ(empty.avisos.size(), 1u);
  EXPECT_EQ(empty.avisos[0],
            (Aviso{"sem_feicoes", "O arquivo de geometria não contém nenhuma feição."}));

  // Truncated JSON and very deep nesting both surface as UserError rather than as another
  // exception type.
  EXPECT_THROW(listaZonasDeTexto("{\"type\":"), UserError);
  EXPECT_THROW(listaZonasDeTexto(std::string(100000, '[')), UserError);
}

TEST(ZoneListTest, RoundTripsThroughJson) {
  const auto lista = listaZonasDeTexto(R"({"type":"Feature","id":"z1","properties":{"nome":"Um"},
    "geometry":{"type":"MultiPolygon","coordinates":[[[[0,0,5],[1,0,5],[1,1,5],[0,0,5]]]]}})");
  // Serialisation keeps the third (Z) coordinate.
  const nlohmann::json json = lista;
  EXPECT_EQ(json["zonas"][0]["geometry"]["coordinates"][0][0][0], nlohmann::json::parse("[0,0,5]"));
  const auto back = json.get<ListaZonas>();
  ASSERT_EQ(back.zonas.size(), 1u);
  EXPECT_EQ(back.zonas[0].id, "z1");
  EXPECT_EQ(back.zonas[0].nome, "Um");
  EXPECT_EQ(back.zonas[0].geometry, lista.zonas[0].geometry);
  // A Zona whose geometry is not an area is rejected when deserialised.
  EXPECT_THROW(
      nlohmann::json::parse(R"({"id":"x","geometry":{"type":"Point","coordinates":[0,0]}})")
          .get<Zona>(),
      UserError);
}

}  // namespace
}  // namespace terralux::geo
