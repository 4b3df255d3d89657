/*
 * Tests zonearGrade, which cuts a field boundary into grid cells of a set number of hectares,
 * turned to match the field's direction found by detail::gridAngle. The tests check cell count,
 * area, edge bearing and order. They also check that slivers under half a cell merge away, and
 * that cells are valid, do not overlap and cover the boundary. estimarCelulasGrade is tested as an
 * estimate. Bad sizes, metre coordinates and grids with too many cells throw a UserError. The
 * rhumb rotation helpers are checked too. Every test shape is built in metres around one reference
 * point.
 */
#include "terralux/geo/grid_zoning.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "terralux/error.hpp"
#include "terralux/geo/area.hpp"
#include "terralux/geo/geos.hpp"

namespace terralux::geo {
namespace {

// Reference point for every shape built in metres.
constexpr double kLat = -15.6;
constexpr double kLon = -47.8;

//! Position `east` and `north` metres from the reference point.
Position metres(double east, double north) {
  // Flat conversion taking 111320 m per degree of latitude, with longitude degrees shrunk by
  // cos(latitude).
  return {kLon + east / (111320 * std::cos(kLat * std::numbers::pi / 180)), kLat + north / 111320, {}};
}

//! A closed ring through points given in metres, turned by `degrees` clockwise about the
//! reference point.
Ring ringMetres(std::initializer_list<std::pair<double, double>> points, double degrees = 0) {
  const double turn = degrees * std::numbers::pi / 180;
  Ring ring;
  for (auto [x, y] : points) {
    // With θ = 90°, (1, 0) maps to (0, −1): east turns to south, which is clockwise.
    ring.push_back(metres(x * std::cos(turn) + y * std::sin(turn), -x * std::sin(turn) + y * std::cos(turn)));
  }
  ring.push_back(ring.front());
  return ring;
}

Ring rectangleMetres(double width, double height, double degrees = 0) {
  return ringMetres({{0, 0}, {width, 0}, {width, height}, {0, height}}, degrees);
}

// Returns the UserError message, or "" when none is thrown. Other exceptions pass through.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const UserError& error) {
    return error.what();
  }
  return "";
}

double hectares(const AreaGeometry& geometry) { return areaOperacoesM2(geometry) / 10000; }

//! Bearing of each outer-ring edge longer than 50 m, folded into 0..90.
std::vector<double> edgeDirections(const AreaGeometry& cell) {
  std::vector<double> out;
  // Only the outer ring of the first polygon is measured.
  const Ring& ring = cell.polygons.front().front();
  for (size_t point = 0; point + 1 < ring.size(); ++point) {
    const double east = (ring[point + 1].lon - ring[point].lon) * 111320 * std::cos(kLat * std::numbers::pi / 180);
    const double north = (ring[point + 1].lat - ring[point].lat) * 111320;
    if (std::hypot(east, north) < 50) continue;
    // atan2(east, north) is the bearing clockwise from north. Adding 360 and taking the remainder
    // by 90 folds it into 0..90, and values over 89.5 are shifted down by 90. An edge at 89.9°
    // then reads −0.1, close to 0.
    double direction = std::fmod(std::atan2(east, north) * 180 / std::numbers::pi + 360, 90);
    out.push_back(direction > 89.5 ? direction - 90 : direction);
  }
  return out;
}

TEST(GridZoning, ASquareOfTwentyHectaresGivesFourCellsOfFive) {
  // A side of √200000 m encloses 200000 m², which is 20 ha, so 5 ha cells give 4.
  const double side = std::sqrt(200000.0);
  const auto cells = zonearGrade(AreaGeometry::polygon({rectangleMetres(side, side)}), 5);
  ASSERT_EQ(cells.size(), 4u);
  for (const AreaGeometry& cell : cells) {
    EXPECT_NEAR(hectares(cell), 5, 0.1);
    for (double direction : edgeDirections(cell)) EXPECT_NEAR(direction, 0, 0.2);
  }
  // Column by column from the west, south to north within a column.
  auto centre = [](const AreaGeometry& cell) {
    const Ring& ring = cell.polygons.front().front();
    double lon = 0, lat = 0;
    // The closing point is skipped, so each corner counts once in the average.
    for (size_t point = 0; point + 1 < ring.size(); ++point) lon += ring[point].lon, lat += ring[point].lat;
    return std::pair{lon / (ring.size() - 1), lat / (ring.size() - 1)};
  };
  // Cell 0 lies south of cell 1 in the same column, and cell 2 lies in the next column east.
  EXPECT_LT(centre(cells[0]).second, centre(cells[1]).second);
  EXPECT_LT(centre(cells[1]).first, centre(cells[2]).first);
}

TEST(GridZoning, TheGridTurnsWithTheField) {
  const double side = std::sqrt(200000.0);
  const AreaGeometry turned = AreaGeometry::polygon({rectangleMetres(side, side, 30)});
  EXPECT_NEAR(detail::gridAngle(turned), 30, 0.2);
  const auto cells = zonearGrade(turned, 5);
  ASSERT_EQ(cells.size(), 4u);
  for (const AreaGeometry& cell : cells) {
    EXPECT_NEAR(hectares(cell), 5, 0.15);
    for (double direction : edgeDirections(cell)) EXPECT_NEAR(direction, 30, 0.3);
  }
}

TEST(GridZoning, SliversMergeSoNoCellIsBelowHalfACellUnlessNothingCanTakeIt) {
  // 400 m × 300 m = 12 ha cut into 5 ha cells leaves pieces of 1.3 to 3.9 ha.
  const auto field = zonearGrade(AreaGeometry::polygon({rectangleMetres(400, 300)}), 5);
  ASSERT_FALSE(field.empty());
  // 2.5 ha is half of the 5 ha cell.
  for (const AreaGeometry& cell : field) EXPECT_GE(hectares(cell), 2.5);

  // A detached 1 ha paddock touches no cell: it stays, last, as a small cell.
  Polygon paddock{ringMetres({{1000, 1000}, {1100, 1000}, {1100, 1100}, {1000, 1100}})};
  const auto withPaddock = zonearGrade(
      AreaGeometry::multiPolygon({{rectangleMetres(400, 300)}, paddock}), 5);
  ASSERT_EQ(withPaddock.size(), field.size() + 1);
  EXPECT_NEAR(hectares(withPaddock.back()), 1, 0.01);
}

struct CoverageCase {
  std::string name;
  AreaGeometry boundary;
  double haCelula;
};

class GridCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(GridCoverage, CellsAreValidDoNotOverlapAndCoverTheBoundary) {
  auto handle = geos::context();
  const auto cells = zonearGrade(GetParam().boundary, GetParam().haCelula);
  ASSERT_FALSE(cells.empty());
  std::vector<geos::GeometryPtr> built;
  double total = 0;
  for (const AreaGeometry& cell : cells) {
    built.push_back(geos::toGeos(cell));
    EXPECT_EQ(GEOSisValid_r(handle, built.back().get()), 1);
    total += areaOperacoesM2(cell);
  }
  for (size_t a = 0; a < built.size(); ++a) {
    for (size_t b = a + 1; b < built.size(); ++b) {
      auto overlap = geos::checked(GEOSIntersection_r(handle, built[a].get(), built[b].get()), "sobreposição");
      // The limit is in planar degree units, not square metres.
      EXPECT_LT(geos::planarArea(overlap.get()), 1e-12) << a << " x " << b;
    }
  }
  // The cells' total must match the boundary's area to within 0.1%.
  EXPECT_NEAR(total, areaOperacoesM2(GetParam().boundary), 0.001 * total);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, GridCoverage,
    ::testing::Values(
        CoverageCase{"TurnedRectangle", AreaGeometry::polygon({rectangleMetres(1200, 800, 17)}), 3},
        CoverageCase{"LShape",
                     AreaGeometry::polygon({ringMetres(
                         {{0, 0}, {900, 0}, {900, 300}, {300, 300}, {300, 900}, {0, 900}}, -8)}),
                     2},
        CoverageCase{"WithAHole",
                     AreaGeometry::polygon({rectangleMetres(800, 600),
                                            ringMetres({{300, 200}, {300, 400}, {500, 400}, {500, 200}})}),
                     1.5},
        CoverageCase{"TwoMembers",
                     AreaGeometry::multiPolygon({{rectangleMetres(500, 400)},
                                                 {ringMetres({{700, 0}, {1100, 0}, {1100, 450}, {700, 450}})}}),
                     2},
        CoverageCase{"Triangle", AreaGeometry::polygon({ringMetres({{0, 0}, {1500, 100}, {600, 1100}})}), 5}),
    [](const auto& info) { return info.param.name; });

TEST(GridZoning, SmallOrBrokenBoundariesHaveAnAnswer) {
  // Smaller than one cell: the boundary itself.
  const AreaGeometry small = AreaGeometry::polygon({rectangleMetres(100, 80)});
  const auto one = zonearGrade(small, 5);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(hectares(one[0]), hectares(small), 1e-6);
  // No area: no grid.
  EXPECT_TRUE(zonearGrade(AreaGeometry::polygon({ringMetres({{0, 0}, {100, 0}, {200, 0}})}), 1).empty());
  EXPECT_TRUE(zonearGrade(AreaGeometry::multiPolygon({}), 1).empty());
  // A bow tie is split at its crossing and gridded as two triangles.
  const auto bowTie = zonearGrade(
      AreaGeometry::polygon({ringMetres({{0, 0}, {400, 400}, {400, 0}, {0, 400}})}), 1);
  double total = 0;
  for (const AreaGeometry& cell : bowTie) total += hectares(cell);
  EXPECT_NEAR(total, 8, 0.05);
}

TEST(GridZoning, RefusesSizesAndBoundariesItCannotGrid) {
  const AreaGeometry field = AreaGeometry::polygon({rectangleMetres(1000, 1000)});
  // Values in the hundreds of thousands cannot be degrees, so the metres message is expected.
  const AreaGeometry utm = AreaGeometry::polygon(
      {{{500000, 7500000, {}}, {501000, 7500000, {}}, {501000, 7501000, {}}, {500000, 7500000, {}}}});
  struct Row {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  for (const Row& row : {
           Row{"zero hectares", [&] { zonearGrade(field, 0); }, "Informe os hectares por célula."},
           Row{"negative hectares", [&] { estimarCelulasGrade(field, -1); }, "Informe os hectares por célula."},
           Row{"NaN hectares", [&] { zonearGrade(field, std::nan("")); }, "Informe os hectares por célula."},
           Row{"metres", [&] { zonearGrade(utm, 5); },
               "O contorno não está em longitude/latitude (WGS84). Reprojete-o antes de gerar a grade."},
           Row{"too many cells", [&] { zonearGrade(field, 0.005); },
               "Célula muito pequena para este talhão — aumente os ha por célula."},
       }) {
    EXPECT_EQ(messageOf(row.call), row.message) << row.name;
  }
}

TEST(GridZoning, EstimateCountsCellsOverTheBox) {
  const AreaGeometry field = AreaGeometry::polygon({rectangleMetres(1000, 1000)});  // 100 ha
  // The 1 km square's box is 100 ha: 100 / 0.01 = 10000 and 100 / 5 = 20.
  EXPECT_NEAR(estimarCelulasGrade(field, 0.01), 10000, 1);
  EXPECT_NEAR(estimarCelulasGrade(field, 5), 20, 0.01);
  EXPECT_GT(estimarCelulasGrade(field, 0.01), 3000);
}

TEST(GridZoning, RhumbTurnsAreExactInverses) {
  const Position pivot{kLon, kLat, {}};
  const AreaGeometry shape = AreaGeometry::polygon({rectangleMetres(700, 300, 12)});
  // Turning by 37° and back by −37° about the same pivot must return every point to within 1e-10
  // degrees.
  const AreaGeometry back = detail::rotateRhumb(detail::rotateRhumb(shape, 37, pivot), -37, pivot);
  for (size_t point = 0; point < shape.polygons[0][0].size(); ++point) {
    EXPECT_NEAR(back.polygons[0][0][point].lon, shape.polygons[0][0][point].lon, 1e-10);
    EXPECT_NEAR(back.polygons[0][0][point].lat, shape.polygons[0][0][point].lat, 1e-10);
  }
  // A point due north of the pivot turned by 90° lies due east, as far away.
  const Position north = metres(0, 500);
  // A polygon with a single point carries that position through rotateRhumb.
  const Position east = detail::rotateRhumb(AreaGeometry::polygon({{north}}), 90, pivot).polygons[0][0][0];
  EXPECT_NEAR(detail::bearing(pivot, east), 90, 1e-3);
  EXPECT_NEAR(east.lon, metres(500, 0).lon, 1e-7);
  // Bearings run from −180 to 180, so the south-west point reads −135 rather than 225.
  EXPECT_NEAR(detail::bearing(pivot, metres(-100, -100)), -135, 0.01);
}

}  // namespace
}  // namespace terralux::geo
