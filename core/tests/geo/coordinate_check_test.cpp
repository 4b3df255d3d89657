/*
 * verificarCoordenadas scans the geometry positions of a FeatureCollection. It returns one
 * warning, of type fora_de_wgs84 with a fixed message, when any position lies beyond −180..180 in
 * longitude or −90..90 in latitude. The bounds themselves are allowed. Positions inside
 * GeometryCollections are not scanned. Features with null geometry and empty collections give no
 * warning, while NaN counts as out of range.
 */
#include "terralux/geo/coordinate_check.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace terralux::geo {
namespace {

// Wraps each geometry of a JSON array in its own Feature, so a test can list bare geometries.
nlohmann::json collectionOf(const char* geometries) {
  nlohmann::json collection{{"type", "FeatureCollection"}, {"features", nlohmann::json::array()}};
  for (const auto& geometry : nlohmann::json::parse(geometries)) {
    collection["features"].push_back(
        {{"type", "Feature"}, {"properties", {}}, {"geometry", geometry}});
  }
  return collection;
}

TEST(CoordinateCheckTest, WarnsOnceForAnyPositionOutsideDegrees) {
  struct Row {
    const char* name;
    const char* geometries;
    bool warns;
  };
  const Row rows[] = {
      {"degrees, bounds included",
       R"([{"type":"Polygon","coordinates":[[[-180,-90],[180,90],[0,0]]]}])", false},
      {"UTM metres in many positions",
       R"([{"type":"Point","coordinates":[500000,8300000]},{"type":"Polygon","coordinates":[[[500000,8300000],[500100,8300000],[500100,8300100],[500000,8300000]]]}])",
       true},
      {"latitude just beyond 90", R"([{"type":"Point","coordinates":[0,90.0001]}])", true},
      {"geometry collections are skipped",
       R"([{"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[500000,0]}]}])",
       false},
      {"features without geometry", R"([null])", false},
      {"empty collection", R"([])", false},
  };
  for (const Row& row : rows) {
    auto warning = verificarCoordenadas(collectionOf(row.geometries));
    // The UTM row has out-of-range values in many positions, yet a single optional warning comes
    // back.
    EXPECT_EQ(warning.has_value(), row.warns) << row.name;
    if (warning) {
      EXPECT_EQ(warning->tipo, "fora_de_wgs84");
      EXPECT_EQ(
          warning->mensagem,
          "As coordenadas não parecem estar em WGS84 (lon/lat). O arquivo pode estar em um sistema "
          "projetado (ex.: UTM). Inclua o arquivo .prj correspondente ou reprojete para WGS84 "
          "antes "
          "de importar.");
    }
  }
}

TEST(CoordinateCheckTest, NaNIsOutOfRange) {
  auto collection = collectionOf(R"([{"type":"Point","coordinates":[0,0]}])");
  // NaN cannot be written in JSON text, so it is set on the parsed value; even though every
  // comparison with NaN is false, the warning must still appear.
  collection["features"][0]["geometry"]["coordinates"][1] =
      std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(verificarCoordenadas(collection).has_value());
}

}  // namespace
}  // namespace terralux::geo
