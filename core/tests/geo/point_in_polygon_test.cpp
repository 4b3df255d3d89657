/*
 * Tests `pointInPolygon` with a table. A hole excludes a point, any member of a multipolygon
 * includes it, and the L shape's notch lies outside. Only polygon and multipolygon JSON contain
 * points: null, a Point and a closed LineString contain none.
 */
#include "terralux/geo/point_in_polygon.hpp"

#include <gtest/gtest.h>

#include "geo_test_shapes.hpp"

namespace terralux::geo {
namespace {

using testing::box;
using testing::polygon;

TEST(PointInPolygonTest, EvenOddTable) {
  const AreaGeometry withHole = polygon({box(0, 0, 10, 10), box(4, 4, 6, 6)});
  const AreaGeometry twoMembers =
      AreaGeometry::multiPolygon({{box(0, 0, 1, 1)}, {box(5, 5, 6, 6)}});
  struct Row {
    const char* name;
    // A reference, not a copy. The geometries above live until the loop ends.
    const AreaGeometry& geometry;
    double lon, lat;
    bool inside;
  };
  const Row rows[] = {
      {"inside the outer ring", withHole, 2, 2, true},
      {"inside the hole", withHole, 5, 5, false},
      {"outside", withHole, 11, 5, false},
      {"second member", twoMembers, 5.5, 5.5, true},
      {"between members", twoMembers, 3, 3, false},
      {"L notch", testing::lShape(), 2, 2, false},
      {"L arm", testing::lShape(), 0.5, 2.5, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pointInPolygon(row.lon, row.lat, row.geometry), row.inside) << row.name;
  }
}

TEST(PointInPolygonTest, OnlyAreasContainPoints) {
  const nlohmann::json square = testing::polygon({box(0, 0, 1, 1)});
  EXPECT_TRUE(pointInPolygon(0.5, 0.5, square));
  EXPECT_FALSE(pointInPolygon(0.5, 0.5, nlohmann::json()));
  EXPECT_FALSE(pointInPolygon(
      0.5, 0.5, nlohmann::json::parse(R"({"type":"Point","coordinates":[0.5,0.5]})")));
  EXPECT_FALSE(pointInPolygon(
      0.5, 0.5,
      nlohmann::json::parse(R"({"type":"LineString","coordinates":[[0,0],[1,0],[1,1],[0,0]]})")));
}

}  // namespace
}  // namespace terralux::geo
