/*
 * Tests `labelPoint`, which picks a point for placing a label inside an area geometry. The tests
 * cover degenerate input, a square, a multipolygon, a sliver, and a depth check against GEOS's
 * maximum inscribed circle. The shapes come from the shared test helpers, and `pointInPolygon`
 * confirms the chosen point lies inside.
 */
#include "terralux/geo/label_point.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "geo_test_shapes.hpp"
#include "terralux/geo/geos.hpp"
#include "terralux/geo/point_in_polygon.hpp"

namespace terralux::geo {
namespace {

using testing::box;
using testing::polygon;
using testing::ring;

// Input with no usable area gives (0, 0). This includes null, empty or missing rings, a
// GeometryCollection even when it wraps a polygon, and members with too few points. A ring of zero
// height gives its bbox's south-west corner, here (1, 1).
TEST(LabelPointTest, DegenerateInputTable) {
  struct Row {
    const char* name;
    nlohmann::json geometry;
    double lon, lat;
  };
  const Row rows[] = {
      {"no geometry", nullptr, 0, 0},
      {"Polygon with an empty outer ring",
       nlohmann::json::parse(R"({"type":"Polygon","coordinates":[[]]})"), 0, 0},
      {"Polygon without rings", nlohmann::json::parse(R"({"type":"Polygon","coordinates":[]})"), 0,
       0},
      {"GeometryCollection",
       nlohmann::json::parse(
           R"({"type":"GeometryCollection","geometries":[{"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2],[0,0]]]}]})"),
       0, 0},
      {"box of zero height: south-west corner",
       nlohmann::json::parse(R"({"type":"Polygon","coordinates":[[[3,1],[1,1],[2,1],[3,1]]]})"), 1,
       1},
      {"MultiPolygon with only invalid members",
       nlohmann::json::parse(R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,1]]],[]]})"), 0,
       0},
  };
  for (const Row& row : rows) {
    const Position point = labelPoint(row.geometry);
    EXPECT_DOUBLE_EQ(point.lon, row.lon) << row.name;
    EXPECT_DOUBLE_EQ(point.lat, row.lat) << row.name;
  }
}

TEST(LabelPointTest, SquareLabelIsItsCentre) {
  const Position point = labelPoint(polygon({box(-47.2, -15.2, -47.0, -15.0)}));
  EXPECT_NEAR(point.lon, -47.1, 1e-9);
  EXPECT_NEAR(point.lat, -15.1, 1e-9);
}

// The largest member is the 4 × 4 box (area 16, against 1 for each other box), so the label is its
// centre, (12, 12).
TEST(LabelPointTest, MultiPolygonUsesItsLargestMember) {
  const Position point = labelPoint(
      AreaGeometry::multiPolygon({{box(0, 0, 1, 1)}, {box(10, 10, 14, 14)}, {box(20, 0, 21, 1)}}));
  EXPECT_NEAR(point.lon, 12, 1e-9);
  EXPECT_NEAR(point.lat, 12, 1e-9);
}

// A ring flattened by rounding must still end with a point in its box, not search forever.
TEST(LabelPointTest, SliverEndsInsideItsBox) {
  // The ring is only 1e-13 tall, so the longitude only has to fall within the box, while the
  // latitude must stay within 1e-12 of -15.
  const Position point =
      labelPoint(polygon({ring({{-47, -15}, {-46, -15}, {-46, -15 + 1e-13}, {-47, -15}})}));
  EXPECT_GE(point.lon, -47);
  EXPECT_LE(point.lon, -46);
  EXPECT_NEAR(point.lat, -15, 1e-12);
}

// GEOS's largest inscribed circle is the same pole of inaccessibility: our point must be
// as deep inside the shape as GEOS's centre, to the search's precision.
TEST(LabelPointTest, AgreesWithGeosInscribedCircle) {
  struct Row {
    const char* name;
    AreaGeometry shape;
  };
  const Row rows[] = {
      {"L shape", testing::lShape()},
      {"square with an off-centre hole", polygon({box(0, 0, 10, 10), box(1, 1, 6, 6)})},
      {"concave field", polygon({ring({{-47.0, -15.0},
                                       {-46.9, -15.0},
                                       {-46.9, -14.9},
                                       {-46.95, -14.97},
                                       {-47.0, -14.9},
                                       {-47.0, -15.0}})})},
  };
  // One GEOS context handle serves every reentrant call in the loop.
  auto handle = geos::context();
  for (const Row& row : rows) {
    const Position point = labelPoint(row.shape);
    EXPECT_TRUE(pointInPolygon(point.lon, point.lat, row.shape)) << row.name;

    auto shape = geos::toGeos(row.shape);
    // The point's distance to the shape's boundary is its depth: the radius of the largest circle
    // centred on it that fits inside.
    auto boundary = geos::checked(GEOSBoundary_r(handle, shape.get()), "boundary");
    auto ours = geos::pointToGeos(point.lon, point.lat);
    double ourDepth = 0;
    ASSERT_TRUE(GEOSDistance_r(handle, ours.get(), boundary.get(), &ourDepth));

    double minX, minY, maxX, maxY;
    GEOSGeom_getXMin_r(handle, shape.get(), &minX);
    GEOSGeom_getYMin_r(handle, shape.get(), &minY);
    GEOSGeom_getXMax_r(handle, shape.get(), &maxX);
    GEOSGeom_getYMax_r(handle, shape.get(), &maxY);
    // The tolerance is one thousandth of the shorter bbox side, for example 0.01 for the 10 × 10
    // square. GEOS runs at a tenth of that, so its own error leaves most of the margin for ours.
    const double precision = std::min(maxX - minX, maxY - minY) / 1000;
    auto circle =
        geos::checked(GEOSMaximumInscribedCircle_r(handle, shape.get(), precision / 10), "mic");
    double geosRadius = 0;
    // GEOS returns the inscribed circle as a line from its centre to the nearest boundary point,
    // so the line's length is the radius.
    ASSERT_TRUE(GEOSLength_r(handle, circle.get(), &geosRadius));
    EXPECT_NEAR(ourDepth, geosRadius, precision) << row.name;
  }
}

}  // namespace
}  // namespace terralux::geo
