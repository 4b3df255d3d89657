/*
 * Tests `zonearRaster`, which splits a raster into value classes, smooths the class labels with a
 * majority filter, merges small regions, and returns zones numbered from the lowest mean with a
 * rounded mean, an area in hectares and a FeatureCollection. The `detail` helpers for class
 * centres, majority passes and region merging are tested on their own. `parseRaster` is tested
 * through its rejections and its NaN/null round-trip. Grids use 10 m cells, so areas follow from
 * cell counts, and `Validade` sets which values count as data.
 */
#include "terralux/geo/raster_zoning.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "terralux/error.hpp"
#include "terralux/geo/geos.hpp"

namespace terralux::geo {
namespace {

// NaN marks a cell with no data.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kPoucosDados =
    "Poucos dados de satélite válidos para este talhão (nuvens demais ou área muito pequena). "
    "Tente um período maior.";

//! Cells of 10 m × 10 m (0.01 ha) on the equator.
Raster hectareGrid(int width, int height, const std::function<double(int col, int row)>& value) {
  Raster raster;
  raster.largura = width;
  raster.altura = height;
  const double dx = 10 / 111320.0, dy = 10 / 110540.0;
  // The bbox is centred on longitude -47 and latitude 0, and cells are filled row-major through
  // value(col, row).
  raster.bbox = {-47 - width * dx / 2, -height * dy / 2, -47 + width * dx / 2, height * dy / 2};
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) raster.valores.push_back(value(col, row));
  }
  return raster;
}

std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const UserError& error) {
    return error.what();
  }
  return "";
}

// Seven vertical bands of distinct values, each wide enough to survive filtering.
Raster sevenBands() {
  // Integer division col / 10 gives bands 0 to 6 with values -0.2, -0.1 … 0.4. Each band is 10 ×
  // 20 = 200 cells, or 2 ha.
  return hectareGrid(70, 20, [](int col, int) { return 0.1 * (col / 10) - 0.2; });
}

struct ZoneCountCase {
  std::string name;
  std::optional<double> nZonas;
  size_t zones;
};

class ZoneCount : public ::testing::TestWithParam<ZoneCountCase> {};

TEST_P(ZoneCount, RoundsAndClampsTheWantedNumberOfZones) {
  OpcoesZoneamento opcoes{GetParam().nZonas, 0.0};
  EXPECT_EQ(zonearRaster(sevenBands(), opcoes, Validade::Ndvi).zonas.size(), GetParam().zones);
}

INSTANTIATE_TEST_SUITE_P(Options, ZoneCount,
                         ::testing::Values(ZoneCountCase{"NineGivesSeven", 9.0, 7},
                                           ZoneCountCase{"OnePointFourGivesTwo", 1.4, 2},
                                           ZoneCountCase{"AbsentGivesThree", std::nullopt, 3},
                                           ZoneCountCase{"FourPointFiveGivesFive", 4.5, 5}),
                         [](const auto& info) { return info.param.name; });

TEST(RasterZoning, NumbersZonesFromTheLowestMeanWithRoundedMeansAndCellAreas) {
  const Raster raster = sevenBands();
  const auto result = zonearRaster(raster, {7.0, 0.0}, Validade::Ndvi);
  ASSERT_EQ(result.zonas.size(), 7u);
  for (size_t zone_idx = 0; zone_idx < 7; ++zone_idx) {
    const ZonaRaster& zona = result.zonas[zone_idx].zona;
    EXPECT_EQ(zona.numero, static_cast<int>(zone_idx) + 1);
    // Means are rounded to three decimals. That absorbs float noise: 0.1 · 3 − 0.2 is
    // 0.10000000000000003 before rounding and 0.1 after.
    EXPECT_DOUBLE_EQ(zona.ndviMedio, std::round((0.1 * zone_idx - 0.2) * 1000) / 1000);
    EXPECT_DOUBLE_EQ(zona.areaHa, 2.0);  // 200 cells of 0.01 ha
  }
  // In JSON each feature is a MultiPolygon whose properties add "id" and "nome" built from the
  // number, while the "zonas" entries carry only the number, the mean and the area.
  const nlohmann::json json = result;
  const auto& first = json["featureCollection"]["features"][0];
  EXPECT_EQ(first["geometry"]["type"], "MultiPolygon");
  EXPECT_EQ(first["properties"],
            nlohmann::json({{"id", "zona-1"}, {"nome", "Zona 1"}, {"numero", 1},
                            {"ndviMedio", -0.2}, {"areaHa", 2.0}}));
  EXPECT_EQ(json["zonas"][6], nlohmann::json({{"numero", 7}, {"ndviMedio", 0.4}, {"areaHa", 2.0}}));
}

// A constant raster yields one zone even though the default count is higher.
TEST(RasterZoning, AllEqualValuesGiveOneZone) {
  const auto result = zonearRaster(hectareGrid(10, 10, [](int, int) { return 0.5; }), {}, Validade::Ndvi);
  ASSERT_EQ(result.zonas.size(), 1u);
  EXPECT_EQ(result.zonas[0].zona.numero, 1);
  EXPECT_DOUBLE_EQ(result.zonas[0].zona.ndviMedio, 0.5);
}

// Three zones need 3 · 20 = 60 valid cells.
TEST(RasterZoning, NeedsTwentyValidCellsPerZone) {
  // 3 zones: 59 valid cells fail, 60 pass; NaN and 1.5 are no data for NDVI only.
  auto withValid = [](int valid, double filler) {
    // The first `valid` cells in row-major order hold 0, 0.1 or 0.2 by col % 3, and the rest hold
    // the filler.
    return hectareGrid(10, 10, [=](int col, int row) { return row * 10 + col < valid ? 0.1 * (col % 3) : filler; });
  };
  EXPECT_EQ(messageOf([&] { zonearRaster(withValid(59, kNull), {}, Validade::Ndvi); }), kPoucosDados);
  EXPECT_EQ(messageOf([&] { zonearRaster(withValid(59, 1.5), {}, Validade::Ndvi); }), kPoucosDados);
  EXPECT_EQ(messageOf([&] { zonearRaster(withValid(60, kNull), {}, Validade::Ndvi); }), "");
  // Under Finito the value 1.5 counts as data, so all 100 cells are valid.
  EXPECT_EQ(messageOf([&] { zonearRaster(withValid(59, 1.5), {}, Validade::Finito); }), "");
}

TEST(RasterZoning, RefusesAMalformedRaster) {
  Raster raster = hectareGrid(10, 10, [](int, int) { return 0.3; });
  // With 99 values for a 10 × 10 grid, the size check fails.
  raster.valores.pop_back();
  EXPECT_EQ(messageOf([&] { zonearRaster(raster, {}, Validade::Ndvi); }), "Raster NDVI inválido.");
  // Rejected in order: too few values for 2 × 1, zero width, a fractional width, a string width, a
  // bbox of three numbers, and a plain array.
  for (const char* text :
       {R"({"largura":2,"altura":1,"bbox":[0,0,1,1],"valores":[1]})",
        R"({"largura":0,"altura":1,"bbox":[0,0,1,1],"valores":[]})",
        R"({"largura":1.5,"altura":2,"bbox":[0,0,1,1],"valores":[1,2,3]})",
        R"({"largura":"1","altura":1,"bbox":[0,0,1,1],"valores":[1]})",
        R"({"largura":1,"altura":1,"bbox":[0,0,1],"valores":[1]})", R"([1,2])"}) {
    EXPECT_EQ(messageOf([&] { parseRaster(nlohmann::json::parse(text)); }), "Raster NDVI inválido.")
        << text;
  }
  const Raster read = parseRaster(nlohmann::json::parse(
      R"({"largura":2,"altura":1,"bbox":[-47,-15,-46,-14],"valores":[0.5,null]})"));
  // A JSON null reads as NaN and is written back as null.
  EXPECT_TRUE(std::isnan(read.valores[1]));
  EXPECT_EQ(nlohmann::json(read)["valores"], nlohmann::json::parse("[0.5,null]"));
}

TEST(RasterZoning, KMeansFindsSeparatedGroupsAndNeverMoreCentresThanDistinctValues) {
  // The centres are the group means, in ascending order. When there are fewer distinct values than
  // centres asked for, the result is capped at the distinct count.
  EXPECT_THAT(detail::classCentres({1, 1, 2, 2, 10, 10, 11, 11}, 2), ::testing::ElementsAre(1.5, 10.5));
  EXPECT_THAT(detail::classCentres({4, 4, 4, 9}, 5), ::testing::ElementsAre(4, 9));
  EXPECT_THAT(detail::classCentres({0.3}, 3), ::testing::ElementsAre(0.3));
}

TEST(RasterZoning, MajorityFilterRemovesALoneCellAndKeepsTies) {
  // A lone 2 inside 1s turns to 1; a 0 cell stays 0 and is not counted.
  const std::vector<std::uint8_t> lone = {1, 1, 1, 1, 2, 1, 1, 1, 0};
  EXPECT_THAT(detail::majorityPass(lone, 3, 3), ::testing::ElementsAre(1, 1, 1, 1, 1, 1, 1, 1, 0));
  // Corner cell of a 2×2 grid split 2/2: no label has strictly more, so each keeps its own.
  const std::vector<std::uint8_t> tie = {1, 2, 1, 2};
  EXPECT_THAT(detail::majorityPass(tie, 2, 2), ::testing::ElementsAre(1, 2, 1, 2));
  // Among higher counts the lowest label wins a tie: 3 vs 3 of labels 2 and 3 around a 1.
  const std::vector<std::uint8_t> contest = {2, 2, 2, 1, 1, 1, 3, 3, 3};
  EXPECT_EQ(detail::majorityPass(contest, 3, 3)[4], 1);  // 3 ones, 3 twos, 3 threes: keeps 1
  const std::vector<std::uint8_t> beaten = {2, 2, 2, 3, 1, 3, 3, 2, 3};
  EXPECT_EQ(detail::majorityPass(beaten, 3, 3)[4], 2);  // 4 twos and 4 threes: the lower label
}

TEST(RasterZoning, SmallRegionsMergeIntoTheirMostCommonNeighbour) {
  std::vector<std::uint8_t> labels = {
      1, 1, 1, 3,  //
      1, 2, 1, 3,  //
      1, 2, 3, 3,  //
      0, 0, 0, 0,  //
  };
  // The minimum is 3 cells, and neighbours are the four edge-adjacent cells. The two-cell region
  // of 2s sees four 1s and one 3, while 0s are not counted. The 3s form a 4-cell region and stay.
  detail::mergeSmallRegions(labels, 4, 4, 3);
  // The 2s (2 cells) see four 1s and one 3.
  EXPECT_THAT(labels, ::testing::ElementsAre(1, 1, 1, 3, 1, 1, 1, 3, 1, 1, 3, 3, 0, 0, 0, 0));

  std::vector<std::uint8_t> island = {0, 0, 0, 0, 2, 0, 0, 0, 0};
  detail::mergeSmallRegions(island, 3, 3, 5);
  EXPECT_EQ(island[4], 2);  // nothing labelled around: it stays
}

TEST(RasterZoning, MinimumAreaCountsCellsOfTheRaster) {
  // 0.01 ha cells and 0.5 ha: a band of 49 cells merges away, one of 50 stays a zone.
  auto band = [](int width, int rows) {
    return hectareGrid(width, 20, [=](int, int row) { return row >= 20 - rows ? 0.8 : 0.2; });
  };
  // 7 × 7 = 49 cells, or 0.49 ha, fall below the minimum and merge, while 10 × 5 = 50 cells reach
  // it.
  EXPECT_EQ(zonearRaster(band(7, 7), {2.0, std::nullopt}, Validade::Ndvi).zonas.size(), 1u);
  EXPECT_EQ(zonearRaster(band(10, 5), {2.0, std::nullopt}, Validade::Ndvi).zonas.size(), 2u);
}

TEST(RasterZoning, AClassOfOnlyTinyOutlinesYieldsNoZone) {
  // The bright class is a checkerboard walled in by no data: it survives filtering, but
  // every outline is a lone cell's 0.5 cells², so only the dim block becomes a zone.
  const Raster raster = hectareGrid(24, 12, [](int col, int row) {
    if (col < 12) return 0.2;
    return (col + row) % 2 == 0 ? 0.9 : kNull;
  });
  // Only the dim 12 × 12 block survives, so the single zone is number 1 with mean 0.2.
  const auto result = zonearRaster(raster, {2.0, 0.0}, Validade::Ndvi);
  ASSERT_EQ(result.zonas.size(), 1u);
  EXPECT_EQ(result.zonas[0].zona.numero, 1);
  EXPECT_DOUBLE_EQ(result.zonas[0].zona.ndviMedio, 0.2);
}

// For 3, 5 and 7 zones on a smoothly varying field, every zone must be GEOS-valid, and every pair
// must overlap by less than 1e-15 square degrees. That is far below the roughly 8e-9 square
// degrees of one 10 m cell.
TEST(RasterZoning, ZonesAreValidAndDoNotOverlap) {
  auto handle = geos::context();
  const Raster raster = hectareGrid(90, 60, [](int col, int row) {
    return 0.5 + 0.3 * std::sin(col / 7.0) * std::cos(row / 5.0) + 0.05 * std::sin(col * row);
  });
  for (double nZonas : {3.0, 5.0, 7.0}) {
    const auto result = zonearRaster(raster, {nZonas, 0.05}, Validade::Ndvi);
    std::vector<geos::GeometryPtr> zones;
    for (const ZonaGerada& zona : result.zonas) {
      zones.push_back(geos::toGeos(zona.geometria));
      EXPECT_EQ(GEOSisValid_r(handle, zones.back().get()), 1) << "zona " << zona.zona.numero;
    }
    for (size_t a = 0; a < zones.size(); ++a) {
      for (size_t b = a + 1; b < zones.size(); ++b) {
        auto overlap = geos::checked(GEOSIntersection_r(handle, zones[a].get(), zones[b].get()), "overlap");
        EXPECT_LT(geos::planarArea(overlap.get()), 1e-15) << nZonas << ": " << a << " x " << b;
      }
    }
  }
}

}  // namespace
}  // namespace terralux::geo
