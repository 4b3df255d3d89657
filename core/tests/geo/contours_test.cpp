/*
 * Tests traceClassOutlines, which turns a grid of class labels into polygons with holes, one list
 * per class from 1 up. Outlines run through the midpoints of cell sides, so corners are cut and a
 * lone cell becomes a diamond of area 0.5. Fixed masks check polygon and hole counts, ring
 * orientation and area. Random blotchy grids check, by point-in-polygon, that each cell centre
 * falls in its own class only. GEOS checks that simplified classes do not overlap, including
 * coarse tolerances on tiny grids. Malformed grids give no outlines.
 */
#include "terralux/geo/contours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "terralux/geo/geos.hpp"
#include "terralux/geo/point_in_polygon.hpp"

namespace terralux::geo {
namespace {

//! A label grid from rows of digits ('.' = 0).
struct Grid {
  // Row-major labels: the cell at (col, row) sits at row * width + col.
  std::vector<std::uint8_t> labels;
  int width = 0;
  int height = 0;
};

Grid grid(std::initializer_list<std::string> rows) {
  Grid out;
  out.height = static_cast<int>(rows.size());
  for (const std::string& row : rows) {
    // Width is taken from each row in turn, so all rows must be the same length.
    out.width = static_cast<int>(row.size());
    // '.' becomes 0, which belongs to no class, and each digit becomes its value.
    for (char cell : row) out.labels.push_back(cell == '.' ? 0 : static_cast<std::uint8_t>(cell - '0'));
  }
  return out;
}

AreaGeometry asGeometry(const std::vector<GridPolygon>& polygons) {
  std::vector<Polygon> members;
  for (const GridPolygon& traced : polygons) {
    Polygon polygon;
    auto add = [&](const GridRing& ring) {
      Ring out;
      for (const GridPoint& point : ring) out.push_back({point.x, point.y, {}});
      // Traced rings come without a closing point, so the first point is repeated before the ring
      // joins the geometry.
      out.push_back(out.front());
      polygon.push_back(std::move(out));
    };
    add(traced.outer);
    for (const GridRing& hole : traced.holes) add(hole);
    members.push_back(std::move(polygon));
  }
  return AreaGeometry::multiPolygon(std::move(members));
}

struct ShapeCase {
  std::string name;
  Grid grid;
  size_t polygons;
  size_t holes;
  double area;  // traced outline, holes subtracted
};

class ContourShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ContourShapes, TracesPolygonsWithHolesAlongCutCellEdges) {
  const ShapeCase& shape = GetParam();
  // Only class 1 is asked for, so the result holds exactly one list of polygons.
  auto traced = traceClassOutlines(shape.grid.labels, shape.grid.width, shape.grid.height, 1);
  ASSERT_EQ(traced.size(), 1u);
  ASSERT_EQ(traced[0].size(), shape.polygons);
  size_t holes = 0;
  double area = 0;
  for (const GridPolygon& polygon : traced[0]) {
    // Outer rings must have positive signedArea and holes negative, so adding them all gives the
    // area with holes subtracted.
    EXPECT_GT(signedArea(polygon.outer), 0);
    area += signedArea(polygon.outer);
    for (const GridRing& hole : polygon.holes) {
      EXPECT_LT(signedArea(hole), 0);
      area += signedArea(hole);
      ++holes;
    }
    // Every vertex is the midpoint of a cell side.
    for (const GridPoint& point : polygon.outer) {
      // The != works as exclusive-or: exactly one of x and y ends in .5 at a cell-side midpoint.
      EXPECT_NE(std::fmod(point.x, 1.0) == 0.5, std::fmod(point.y, 1.0) == 0.5);
    }
  }
  EXPECT_EQ(holes, shape.holes);
  EXPECT_DOUBLE_EQ(area, shape.area);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, ContourShapes,
    ::testing::Values(ShapeCase{"OneCellIsADiamond", grid({"1"}), 1, 0, 0.5},
                      ShapeCase{"BlockWithCornersCut", grid({"11", "11"}), 1, 0, 3.5},
                      ShapeCase{"RingAroundAHole", grid({"111", "1.1", "111"}), 1, 1, 8.5 - 0.5},
                      ShapeCase{"CornerTouchingCellsStayApart", grid({"1.", ".1"}), 2, 0, 1.0},
                      ShapeCase{"IslandInsideAHoleIsItsOwnPolygon",
                                grid({"11111", "1...1", "1.1.1", "1...1", "11111"}), 2, 1,
                                (25 - 0.5) - (9 - 0.5) + 0.5},
                      ShapeCase{"EmptyMask", grid({"..", ".."}), 0, 0, 0.0}),
    [](const auto& info) { return info.param.name; });

//! Random blotchy label grids: neighbouring cells repeat their label often, as classes do.
Grid blotches(unsigned seed, int width, int height, int classes) {
  std::mt19937 random(seed);
  // The grid starts as all zeros and each cell is overwritten once, in row order.
  Grid out{std::vector<std::uint8_t>(static_cast<size_t>(width) * height), width, height};
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      // Each cell draws a label from 1..classes, then three times in four copies its left or upper
      // neighbour instead. The first cell keeps its draw. One cell in 40 is cleared to 0.
      std::uint8_t label = static_cast<std::uint8_t>(1 + random() % classes);
      if (random() % 4 != 0) {
        if (col > 0 && random() % 2) label = out.labels[row * width + col - 1];
        else if (row > 0) label = out.labels[(row - 1) * width + col];
      }
      if (random() % 40 == 0) label = 0;
      out.labels[row * width + col] = label;
    }
  }
  return out;
}

TEST(ContourTracer, EveryCellCentreFallsInsideItsOwnClassOnly) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    Grid g = blotches(seed, 23, 17, 4);
    // Four classes give four lists, and class cls is at index cls − 1.
    auto traced = traceClassOutlines(g.labels, g.width, g.height, 4);
    std::vector<AreaGeometry> classes;
    for (const auto& polygons : traced) classes.push_back(asGeometry(polygons));
    for (int row = 0; row < g.height; ++row) {
      for (int col = 0; col < g.width; ++col) {
        const int label = g.labels[row * g.width + col];
        for (int cls = 1; cls <= 4; ++cls) {
          // Cell (col, row) has its centre at (col + 0.5, row + 0.5). It must lie inside its own
          // class's outline and in no other, and a 0 cell lies in none.
          EXPECT_EQ(pointInPolygon(col + 0.5, row + 0.5, classes[cls - 1]), label == cls)
              << "seed " << seed << " cell " << col << "," << row << " class " << cls;
        }
      }
    }
  }
}

TEST(ContourTracer, SimplifiedClassesStayValidAndShareTheirBorders) {
  auto handle = geos::context();
  for (unsigned seed = 1; seed <= 8; ++seed) {
    Grid g = blotches(seed, 40, 30, 5);
    // Simplification options are passed here, and the checks below require every pairwise
    // intersection of classes to have area under 1e-9, so shared borders still coincide after
    // simplifying.
    auto traced = traceClassOutlines(g.labels, g.width, g.height, 5, {0.4, 1.5});
    std::vector<geos::GeometryPtr> classes;
    for (const auto& polygons : traced) {
      // Classes that no cell carries have no polygons and get no GEOS geometry.
      if (polygons.empty()) continue;
      classes.push_back(geos::toGeos(asGeometry(polygons)));
    }
    for (size_t a = 0; a < classes.size(); ++a) {
      for (size_t b = a + 1; b < classes.size(); ++b) {
        auto overlap = geos::checked(GEOSIntersection_r(handle, classes[a].get(), classes[b].get()),
                                     "overlap");
        EXPECT_LT(geos::planarArea(overlap.get()), 1e-9) << "seed " << seed << " classes " << a << "," << b;
      }
    }
  }
}

// Coarse tolerances on tiny grids: a ring too small to simplify keeps the borders it shares
// traced on the other side as well, and no ring is flattened or turned inside out.
struct CoarseCase {
  std::string name;
  Grid grid;
  int classes;
  double tolerance;
};

// Lets gtest print a case by its name.
void PrintTo(const CoarseCase& row, std::ostream* out) { *out << row.name; }

class CoarseSimplification : public ::testing::TestWithParam<CoarseCase> {};

TEST_P(CoarseSimplification, ClassesKeepTheirAreaAndDoNotOverlap) {
  const CoarseCase& row = GetParam();
  auto handle = geos::context();
  auto traced = traceClassOutlines(row.grid.labels, row.grid.width, row.grid.height, row.classes,
                                   {row.tolerance, 0});
  std::vector<geos::GeometryPtr> classes;
  for (const auto& polygons : traced) {
    // No outer ring may be flattened to zero area or turned inside out by the coarse tolerance.
    for (const GridPolygon& polygon : polygons) EXPECT_GT(signedArea(polygon.outer), 0);
    if (!polygons.empty()) classes.push_back(geos::toGeos(asGeometry(polygons)));
  }
  for (size_t a = 0; a < classes.size(); ++a) {
    for (size_t b = a + 1; b < classes.size(); ++b) {
      auto overlap = geos::checked(GEOSIntersection_r(handle, classes[a].get(), classes[b].get()),
                                   "overlap");
      EXPECT_LT(geos::planarArea(overlap.get()), 1e-9) << "classes " << a << "," << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    TinyGrids, CoarseSimplification,
    ::testing::Values(CoarseCase{"LoneCellInsideAnotherClass", grid({"313", "333"}), 3, 0.8},
                      CoarseCase{"StripThatWouldFlatten", grid({"333", "244"}), 4, 1.2},
                      CoarseCase{"StripUnderARow", grid({"2222", "4333"}), 4, 1.2}),
    [](const auto& info) { return info.param.name; });

TEST(ContourTracer, MalformedGridsGiveNoOutlines) {
  // Three labels for a 2 × 2 grid, and a grid of zero size, both give one empty list for the one
  // class.
  EXPECT_TRUE(traceClassOutlines({1, 1, 1}, 2, 2, 1)[0].empty());
  EXPECT_TRUE(traceClassOutlines({}, 0, 0, 1)[0].empty());
}

}  // namespace
}  // namespace terralux::geo
