/*
 * Tests zone union. uniteAreas merges area geometries into one Polygon or MultiPolygon, depending
 * on how many pieces remain, and returns nullopt when nothing has area. uniaoZonas does the same
 * for GeoJSON features. Expected areas are computed independently with GEOS, so the union is
 * checked against GEOS's intersection and its repair of invalid rings.
 */
#include "terralux/geo/zone_union.hpp"

#include <gtest/gtest.h>

#include "geo_test_shapes.hpp"
#include "terralux/geo/area.hpp"
#include "terralux/geo/geos.hpp"

namespace terralux::geo {
namespace {

using testing::box;
using testing::polygon;
using testing::ring;

// Properties default to an empty object, and the geometry is serialised through AreaGeometry's
// JSON conversion.
nlohmann::json feature(const AreaGeometry& geometry,
                       nlohmann::json properties = nlohmann::json::object()) {
  return {{"type", "Feature"}, {"properties", properties}, {"geometry", geometry}};
}

TEST(ZoneUnionTest, PiecesDecidePolygonOrMultiPolygon) {
  struct Row {
    const char* name;
    std::vector<AreaGeometry> zones;
    std::optional<AreaGeometry::Kind> kind;
    size_t pieces;
  };
  // Touching squares merge into one piece because they share an edge.
  const Row rows[] = {
      {"touching squares",
       {polygon({box(0, 0, 1, 1)}), polygon({box(1, 0, 2, 1)})},
       AreaGeometry::Kind::Polygon,
       1},
      {"distant squares",
       {polygon({box(0, 0, 1, 1)}), polygon({box(3, 0, 4, 1)})},
       AreaGeometry::Kind::MultiPolygon,
       2},
      {"overlapping squares",
       {polygon({box(0, 0, 2, 2)}), polygon({box(1, 1, 3, 3)})},
       AreaGeometry::Kind::Polygon,
       1},
      {"only empty geometries",
       {AreaGeometry::polygon({}), AreaGeometry::multiPolygon({})},
       std::nullopt,
       0},
  };
  for (const Row& row : rows) {
    auto united = uniteAreas(row.zones);
    ASSERT_EQ(united.has_value(), row.kind.has_value()) << row.name;
    if (!united) continue;
    EXPECT_EQ(united->kind, *row.kind) << row.name;
    EXPECT_EQ(united->polygons.size(), row.pieces) << row.name;
  }
}

// The union's area equals the sum of the zones less their overlap, as GEOS computes it.
TEST(ZoneUnionTest, AreaMatchesGeosOverlap) {
  // a and b overlap in a 0.05 by 0.05 square. The bowtie lies outside both and touches a only at
  // the corner (-47.1, -15.1).
  const AreaGeometry a = polygon({box(-47.10, -15.10, -47.00, -15.00)});
  const AreaGeometry b = polygon({box(-47.05, -15.05, -46.95, -14.95)});
  const AreaGeometry selfIntersecting = polygon(
      {ring({{-47.2, -15.2}, {-47.1, -15.1}, {-47.2, -15.1}, {-47.1, -15.2}, {-47.2, -15.2}})});
  auto united = uniteAreas({a, b, selfIntersecting});
  ASSERT_TRUE(united);

  auto handle = geos::context();
  auto ga = geos::toGeos(a), gb = geos::toGeos(b);
  auto overlap = geos::checked(GEOSIntersection_r(handle, ga.get(), gb.get()), "overlap");
  // MakeValid turns the bowtie into valid polygons with positive area, which the union is expected
  // to include.
  auto bowtie =
      geos::checked(GEOSMakeValid_r(handle, geos::toGeos(selfIntersecting).get()), "valid");
  // Inclusion–exclusion gives a + b − overlap, and the repaired bowtie is added whole because it
  // overlaps neither.
  const double expected = geos::planarArea(ga.get()) + geos::planarArea(gb.get()) -
                          geos::planarArea(overlap.get()) + geos::planarArea(bowtie.get());
  EXPECT_NEAR(geos::planarArea(geos::toGeos(*united).get()), expected, 1e-12);
  EXPECT_GT(geos::planarArea(bowtie.get()), 0);
}

TEST(ZoneUnionTest, FeatureRules) {
  // No features give nullopt.
  EXPECT_EQ(uniaoZonas({}), std::nullopt);

  const auto only = feature(polygon({box(0, 0, 1, 1)}), {{"nome", "Zona 1"}});
  // A single feature is returned unchanged, properties included.
  EXPECT_EQ(uniaoZonas({only}), only);

  auto united = uniaoZonas({only, feature(polygon({box(1, 0, 2, 1)}), {{"nome", "Zona 2"}})});
  ASSERT_TRUE(united);
  // Merged features drop all properties.
  EXPECT_EQ((*united)["properties"], nlohmann::json::object());
  EXPECT_EQ((*united)["geometry"]["type"], "Polygon");
  EXPECT_NEAR(areaHa(*parseAreaGeometry((*united)["geometry"])), areaHa(polygon({box(0, 0, 2, 1)})),
              1e-6);

  const nlohmann::json point = {{"type", "Feature"},
                                {"properties", {}},
                                {"geometry", {{"type", "Point"}, {"coordinates", {0, 0}}}}};
  // Features without area give no union, even when there are several of them.
  EXPECT_EQ(uniaoZonas({point, point}), std::nullopt);
}

}  // namespace
}  // namespace terralux::geo
