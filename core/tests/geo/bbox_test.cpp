/*
 * Checks bbox over one geometry, over a vector of geometries and over a JSON list of GeoJSON
 * geometries. Each result is {minLon, minLat, maxLon, maxLat}, and a geometry with no positions
 * gives nullopt. In JSON, collections are walked, null entries are passed over, and the box
 * serialises as a four-number array.
 */
#include "terralux/geo/bbox.hpp"

#include <gtest/gtest.h>

#include "geo_test_shapes.hpp"

namespace terralux::geo {
namespace {

using testing::box;
using testing::polygon;

TEST(BBoxTest, OverGeometriesAndLists) {
  const AreaGeometry multi = AreaGeometry::multiPolygon({{box(0, 0, 1, 1)}, {box(5, -2, 6, 3)}});
  EXPECT_EQ(bbox(multi), (BBox{0, -2, 6, 3}));
  EXPECT_EQ(bbox(std::vector<AreaGeometry>{polygon({box(-1, 0, 0, 1)}), multi}),
            (BBox{-1, -2, 6, 3}));
  EXPECT_EQ(bbox(AreaGeometry::polygon({})), std::nullopt);

  const auto list = nlohmann::json::parse(R"([
    {"type":"Point","coordinates":[10,20,300]},
    {"type":"GeometryCollection","geometries":[{"type":"LineString","coordinates":[[-5,1],[2,2]]}]},
    null, {"type":"Polygon","coordinates":[[["x",1]]]}
  ])");
  // The Point's third value, 300, plays no part in the box: the answer spans only (10, 20) and the
  // line's positions.
  EXPECT_EQ(bbox(list), (BBox{-5, 1, 10, 20}));
  EXPECT_EQ(nlohmann::json(*bbox(list)), nlohmann::json::parse("[-5,1,10,20]"));
}

}  // namespace
}  // namespace terralux::geo
