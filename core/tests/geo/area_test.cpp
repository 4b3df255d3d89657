/*
 * Checks areaHa, ringAreaM2 and areaOperacoesM2 against shapes of known size, built from kKm-sided
 * boxes near the equator. The table covers closed and open rings, rings too short to enclose
 * anything, polygons with no rings, holes, holes larger than the outer ring, and multipolygon
 * members. Separate tests pin the sign of a ring's area to its orientation and tie the two area
 * functions to the ratio of their radii.
 */
#include "terralux/geo/area.hpp"

#include <gtest/gtest.h>

#include "geo_test_shapes.hpp"

namespace terralux::geo {
namespace {

using testing::box;
using testing::polygon;
using testing::ring;

// 1 km at the equator in degrees of longitude (and, near enough, of latitude).
constexpr double kKm = 1000.0 / (kAreaEarthRadius * 3.14159265358979323846 / 180.0);

TEST(AreaTest, HectaresTable) {
  struct Row {
    const char* name;
    AreaGeometry geometry;
    double hectares;
    double tolerance;
  };
  // With a tolerance of 0 the expected value must come out exactly; the hole case removes a
  // half-width box, 100 − 50 = 50 ha.
  const Row rows[] = {
      {"1 km square at the equator", polygon({box(0, 0, kKm, kKm)}), 100.0, 0.01},
      {"open ring gives the same", polygon({ring({{0, 0}, {kKm, 0}, {kKm, kKm}, {0, kKm}})}), 100.0,
       0.01},
      {"ring of two positions", polygon({ring({{0, 0}, {1, 1}})}), 0.0, 0},
      {"no rings", AreaGeometry::polygon({}), 0.0, 0},
      {"hole subtracted", polygon({box(0, 0, kKm, kKm), box(0, 0, kKm / 2, kKm)}), 50.0, 0.01},
      {"hole larger than outer ring floors at 0",
       polygon({box(0, 0, kKm, kKm), box(-kKm, -kKm, 2 * kKm, 2 * kKm)}), 0.0, 0},
      {"members summed",
       AreaGeometry::multiPolygon({{box(0, 0, kKm, kKm)}, {box(5 * kKm, 0, 6 * kKm, kKm)}}), 200.0,
       0.02},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(areaHa(row.geometry), row.hectares, row.tolerance) << row.name;
  }
}

TEST(AreaTest, RingSignFollowsOrientation) {
  const Ring counterClockwise = box(0, 0, 1, 1);
  Ring clockwise(counterClockwise.rbegin(), counterClockwise.rend());
  // box lists its corners counter-clockwise, which ringAreaM2 reports as negative; the reversed
  // ring has the same magnitude with a positive sign.
  EXPECT_LT(ringAreaM2(counterClockwise), 0);
  EXPECT_GT(ringAreaM2(clockwise), 0);
  EXPECT_DOUBLE_EQ(ringAreaM2(clockwise), -ringAreaM2(counterClockwise));
}

TEST(AreaTest, OperationsAreaUsesTheMeanRadius) {
  const AreaGeometry field =
      polygon({box(-47.1, -15.2, -47.0, -15.1), box(-47.08, -15.18, -47.06, -15.16)});
  // Area grows with the square of the radius, so the two functions must differ by the squared
  // ratio of their radii.
  const double ratio =
      (kOperacoesEarthRadius / kAreaEarthRadius) * (kOperacoesEarthRadius / kAreaEarthRadius);
  EXPECT_NEAR(areaOperacoesM2(field), ratio * areaHa(field) * 10000, 1e-6 * areaOperacoesM2(field));
  EXPECT_NEAR(ratio, 0.99777, 1e-5);
}

}  // namespace
}  // namespace terralux::geo
