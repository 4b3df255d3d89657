/*
 * Tests the inverse-distance gridding `interpolar` and the zoning built on it,
 * `zonearInterpolacao`, against independent checks: a plain sample-by-sample formula,
 * `pointInPolygon` masks and the external `gdal_grid` tool. The helpers build rectangular fields
 * whose south-west corner is at (-47, -15), and reproducible random samples inside a box. Every
 * test finds cell centres the same way: west + (col + 0.5)·dx and north − (row + 0.5)·dy. Row 0 is
 * therefore the northern edge, and values are read row-major as valores[row * largura + col].
 */
#include "terralux/geo/idw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "terralux/error.hpp"
#include "terralux/geo/point_in_polygon.hpp"

namespace terralux::geo {
namespace {

// Closed five-point ring that runs counterclockwise from the south-west corner through SE, NE and
// NW and back to SW, with an empty third component on each position.
Ring rectangle(double west, double south, double east, double north) {
  return {{west, south, {}}, {east, south, {}}, {east, north, {}}, {west, north, {}}, {west, south, {}}};
}

// The default 0.02 × 0.01 degree field gives a 120 × 60 grid under the default options, and the
// cell indices in the tests below depend on that.
AreaGeometry field(double width = 0.02, double height = 0.01) {
  return AreaGeometry::polygon({rectangle(-47, -15, -47 + width, -15 + height)});
}

// The generator is seeded, so the same seed always gives the same samples. Each sample takes three
// draws in order (lon, lat, value), so positions fall inside the box and values fall in [4, 7).
std::vector<AmostraInterpolacao> randomSamples(unsigned seed, size_t count, const BBox& box) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<AmostraInterpolacao> samples;
  for (size_t sample = 0; sample < count; ++sample) {
    samples.push_back({box.west + unit(random) * (box.east - box.west),
                       box.south + unit(random) * (box.north - box.south), 4 + 3 * unit(random)});
  }
  return samples;
}

//! The weighted mean written plainly, sample by sample.
double plainIdw(double x, double y, const std::vector<AmostraInterpolacao>& samples, double power) {
  // Reference IDW for one point. The weight is 1 / d^power, and a sample closer than 1e-8 (d² <
  // 1e-16) returns its value at once, so the first such sample in order wins.
  double weighted = 0, weights = 0;
  for (const auto& sample : samples) {
    const double d2 = (sample.lon - x) * (sample.lon - x) + (sample.lat - y) * (sample.lat - y);
    if (d2 < 1e-16) return sample.valor;
    const double w = 1 / std::pow(std::sqrt(d2), power);
    weighted += w * sample.valor;
    weights += w;
  }
  return weighted / weights;
}

// Returns the text of a thrown UserError, or an empty string when the call does not throw. Any
// other exception passes through.
std::string messageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const UserError& error) {
    return error.what();
  }
  return "";
}

// One grid-size expectation: field width and height in degrees, an optional resolution, and the
// columns and rows the raster must have.
struct GridSizeCase {
  std::string name;
  double width, height;
  std::optional<double> resolucao;
  int columns, rows;
};

class GridSize : public ::testing::TestWithParam<GridSizeCase> {};

// The grid shape follows the boundary's aspect ratio, and the raster extent is exactly the
// boundary's bbox.
TEST_P(GridSize, FollowsTheBoundaryAspectAndClampedResolution) {
  const GridSizeCase& row = GetParam();
  const AreaGeometry boundary = field(row.width, row.height);
  const auto samples = randomSamples(1, 5, *bbox(boundary));
  // The first option is the resolution and the second is the power, as the other tests pass them.
  const Raster raster = interpolar(samples, boundary, {row.resolucao, std::nullopt, {}, {}});
  EXPECT_EQ(raster.largura, row.columns);
  EXPECT_EQ(raster.altura, row.rows);
  EXPECT_EQ(raster.valores.size(), static_cast<size_t>(row.columns * row.rows));
  EXPECT_EQ(raster.bbox, *bbox(boundary));
}

// The longer side gets the resolution and the shorter side scales by the aspect. With no
// resolution the wide field gives 120 columns and 0.01 / 0.02 · 120 = 60 rows. Asking 500 gives
// 240, 5 gives 20, and 99.5 rounds to 100, so 100 × 50. The 0.00001 sliver would get 0.06 rows and
// still keeps one.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, GridSize,
    ::testing::Values(GridSizeCase{"Wide", 0.02, 0.01, std::nullopt, 120, 60},
                      GridSizeCase{"Tall", 0.01, 0.02, std::nullopt, 60, 120},
                      GridSizeCase{"ResolutionCappedAt240", 0.02, 0.01, 500.0, 240, 120},
                      GridSizeCase{"ResolutionRaisedTo20", 0.02, 0.01, 5.0, 20, 10},
                      GridSizeCase{"ResolutionRounded", 0.02, 0.01, 99.5, 100, 50},
                      GridSizeCase{"SliverKeepsOneRow", 0.02, 0.00001, std::nullopt, 120, 1}),
    [](const auto& info) { return info.param.name; });

// Each cell must match plainIdw at its centre, using the power after clamping. The relative
// tolerance of 1e-12 · expected works because every sample value is positive.
TEST(Interpolation, MatchesThePlainFormulaForEveryClampedPower) {
  const AreaGeometry boundary = field();
  const auto samples = randomSamples(7, 37, *bbox(boundary));  // not a multiple of 8
  // Pairs of the power asked and the power expected. 0.5 rises to 1 and 7 drops to 4, while 2 and
  // 3.3 pass through unchanged.
  for (auto [asked, used] : {std::pair{0.5, 1.0}, {2.0, 2.0}, {3.3, 3.3}, {7.0, 4.0}}) {
    const Raster raster = interpolar(samples, boundary, {40.0, asked, {}, {}});
    const double dx = raster.dx(), dy = raster.dy();
    for (int row = 0; row < raster.altura; ++row) {
      for (int col = 0; col < raster.largura; ++col) {
        const double expected = plainIdw(raster.bbox.west + (col + 0.5) * dx,
                                         raster.bbox.north - (row + 0.5) * dy, samples, used);
        ASSERT_NEAR(raster.valores[row * raster.largura + col], expected, 1e-12 * expected)
            << "power " << asked << " cell " << col << "," << row;
      }
    }
  }
}

// With power 2 the result must equal, bit for bit, a loop that uses 1 / d² from the squared
// distance (no sqrt or pow), sums samples in input order, and then clamps to the range of the
// sample values.
TEST(Interpolation, PowerTwoIsTheSampleBySampleLoopToTheLastBit) {
  const AreaGeometry boundary = field();
  const auto samples = randomSamples(11, 53, *bbox(boundary));
  const Raster raster = interpolar(samples, boundary, {75.0, 2.0, {}, {}});
  // The smallest and largest sample values bound every interpolated cell.
  double lowest = samples.front().valor, highest = lowest;
  for (const auto& sample : samples) {
    lowest = std::min(lowest, sample.valor);
    highest = std::max(highest, sample.valor);
  }
  const double dx = raster.dx(), dy = raster.dy();
  for (int row = 0; row < raster.altura; ++row) {
    for (int col = 0; col < raster.largura; ++col) {
      const double x = raster.bbox.west + (col + 0.5) * dx, y = raster.bbox.north - (row + 0.5) * dy;
      double weighted = 0, weights = 0;
      for (const auto& sample : samples) {
        const double ddx = sample.lon - x, ddy = sample.lat - y;
        const double w = 1.0 / (ddx * ddx + ddy * ddy);
        weighted += w * sample.valor;
        weights += w;
      }
      // ASSERT_EQ rather than NEAR, so any change in summation order or in how the weight is
      // formed breaks this test.
      ASSERT_EQ(raster.valores[row * raster.largura + col], std::clamp(weighted / weights, lowest, highest))
          << "cell " << col << "," << row;
    }
  }
}

TEST(Interpolation, ACellCentreOnASampleTakesItsValueExactly) {
  const AreaGeometry boundary = field();
  auto samples = randomSamples(3, 20, *bbox(boundary));
  // Centre of column 10, row 5 of the 120 × 60 grid; the second sample on it is ignored.
  const double x = -47 + 10.5 * (0.02 / 120), y = -15 + 0.01 - 5.5 * (0.01 / 60);
  // Inserting at index 4 puts this sample before the duplicate appended at the end, so the
  // expected value relies on the earlier coincident sample winning.
  samples.insert(samples.begin() + 4, {x, y, 123.456});
  samples.push_back({x, y, -1});
  // Default options on the default field give 120 columns, so cell (10, 5) is at index 5 · 120 +
  // 10.
  const Raster raster = interpolar(samples, boundary);
  EXPECT_EQ(raster.valores[5 * 120 + 10], 123.456);
}

// The hole covers 0.01 × 0.005 of the 0.02 × 0.01 outer ring. Of the 7200 default cells, about
// 1800 should therefore be NaN, well above the 1000 asserted.
TEST(Interpolation, CellsOutsideTheBoundaryOrInAHoleAreNull) {
  AreaGeometry boundary = AreaGeometry::polygon(
      {rectangle(-47, -15, -46.98, -14.99), rectangle(-46.995, -14.9975, -46.985, -14.9925)});
  const Raster raster = interpolar(randomSamples(5, 9, *bbox(boundary)), boundary);
  int nulls = 0;
  for (int row = 0; row < raster.altura; ++row) {
    for (int col = 0; col < raster.largura; ++col) {
      const double x = raster.bbox.west + (col + 0.5) * raster.dx();
      const double y = raster.bbox.north - (row + 0.5) * raster.dy();
      const bool inside = pointInPolygon(x, y, boundary);
      // A cell is NaN exactly when `pointInPolygon` puts its centre outside the outer ring or
      // inside the hole.
      EXPECT_EQ(std::isnan(raster.valores[row * raster.largura + col]), !inside);
      nulls += !inside;
    }
  }
  EXPECT_GT(nulls, 1000);  // the hole holds about a quarter of the cells
}

TEST(Interpolation, FieldMaskAgreesWithPointInPolygonOnAwkwardShapes) {
  // A star with vertices on cell-centre rows and columns, a hole, and a second member.
  Ring star;
  for (int corner = 0; corner < 18; ++corner) {
    // Eighteen corners at 20° steps. Even corners lie on radius 1 and odd corners on radius 0.25.
    // Rounding to multiples of 0.05 and adding 0.025 puts each vertex on the 50-cell centre
    // lattice.
    const double angle = corner * M_PI / 9, radius = corner % 2 ? 0.25 : 1.0;
    star.push_back({std::round(20 * radius * std::cos(angle)) / 20 + 0.025,
                    std::round(20 * radius * std::sin(angle)) / 20 + 0.025, {}});
  }
  star.push_back(star.front());
  // The first member is the star with a 0.2-degree square hole at its centre. The second member is
  // a separate square inside the box's north-east corner.
  const AreaGeometry shape = AreaGeometry::multiPolygon(
      {{star, rectangle(-0.1, -0.1, 0.1, 0.1)}, {rectangle(1.2, 1.2, 1.5, 1.5)}});
  const BBox box{-1, -1, 1.5, 1.5};
  for (int cells : {25, 50, 97}) {
    // The mask is row-major with row 0 at the north, and 1 marks a cell inside.
    const auto mask = detail::fieldMask(shape, box, cells, cells);
    const double step = 2.5 / cells;
    for (int row = 0; row < cells; ++row) {
      for (int col = 0; col < cells; ++col) {
        ASSERT_EQ(mask[row * cells + col] == 1,
                  pointInPolygon(box.west + (col + 0.5) * step, box.north - (row + 0.5) * step, shape))
            << cells << ": " << col << "," << row;
      }
    }
  }
}

// Each row must throw UserError with one of two exact messages. Two samples, or three with one
// NaN, give the too-few-samples message. A boundary of zero width on one meridian, a multipolygon
// with no rings, or coordinates far outside degree ranges give the invalid-boundary message.
TEST(Interpolation, RefusesTooFewSamplesAndUnusableBoundaries) {
  const std::string poucas = "A interpolação precisa de pelo menos 3 amostras com valor numérico.";
  const std::string contorno = "Contorno inválido para interpolação.";
  const auto samples = randomSamples(2, 3, *bbox(field()));
  auto withNaN = samples;
  withNaN[1].valor = std::nan("");
  const AreaGeometry meridian = AreaGeometry::polygon(
      {{{-47, -15, {}}, {-47, -14.9, {}}, {-47, -14.8, {}}, {-47, -15, {}}}});
  const AreaGeometry metres = AreaGeometry::polygon({rectangle(500000, 7500000, 501000, 7501000)});
  struct Row {
    const char* name;
    std::vector<AmostraInterpolacao> samples;
    AreaGeometry boundary;
    std::string message;
  };
  for (const Row& row : {Row{"two samples", {samples[0], samples[1]}, field(), poucas},
                         Row{"a NaN value", withNaN, field(), poucas},
                         Row{"all on one meridian", samples, meridian, contorno},
                         Row{"no rings", samples, AreaGeometry::multiPolygon({}), contorno},
                         Row{"in metres", samples, metres, contorno}}) {
    // If the call does not throw, messageOf returns an empty string and the comparison fails.
    EXPECT_EQ(messageOf([&] { interpolar(row.samples, row.boundary); }), row.message) << row.name;
  }
}

TEST(Interpolation, ThreeIdenticalSamplesGiveOneFlatZone) {
  const AreaGeometry boundary = field();
  // Three copies of one sample, so every cell interpolates to 5.5.
  const std::vector<AmostraInterpolacao> same(3, {-46.99, -14.995, 5.5});
  // A constant field must collapse to a single zone whose mean is the shared value.
  const auto result = zonearInterpolacao(same, boundary, {{}, {}, 3.0, {}});
  ASSERT_EQ(result.zonas.size(), 1u);
  EXPECT_DOUBLE_EQ(result.zonas[0].zona.ndviMedio, 5.5);
}

TEST(Interpolation, ZoneMeansAreMeanInterpolatedValues) {
  // Low values in the west, high in the east: zone 1 lies west and has the lowest mean.
  const AreaGeometry boundary = field();
  std::vector<AmostraInterpolacao> samples;
  for (int col = 0; col < 6; ++col) {
    // Eighteen samples in a 6 × 3 lattice, where the value is 10 times the column index (0 to 50)
    // and rises eastward.
    for (int row = 0; row < 3; ++row) samples.push_back({-47 + 0.002 + col * 0.0032, -15 + 0.002 + row * 0.003, 10.0 * col});
  }
  const auto result = zonearInterpolacao(samples, boundary, {{}, {}, 3.0, {}});
  ASSERT_EQ(result.zonas.size(), 3u);
  // Default options, on the assumption that the zoning grid matches this raster cell for cell.
  const Raster raster = interpolar(samples, boundary);
  double all = 0;
  // Summing every cell assumes there are no NaN cells, which holds because every centre of this
  // rectangular field lies inside it.
  for (double value : raster.valores) all += value;
  double weighted = 0, area = 0;
  for (const ZonaGerada& zona : result.zonas) {
    weighted += zona.zona.ndviMedio * zona.zona.areaHa;
    area += zona.zona.areaHa;
  }
  EXPECT_LT(result.zonas[0].zona.ndviMedio, result.zonas[1].zona.ndviMedio);
  EXPECT_LT(result.zonas[1].zona.ndviMedio, result.zonas[2].zona.ndviMedio);
  // Means weighted by area give back the raster's mean (up to the 3-decimal rounding).
  EXPECT_NEAR(weighted / area, all / raster.valores.size(), 0.01);
  // The lowest zone's eastern edge lies at most 0.005 degrees east of the highest zone's western
  // edge, so the low zone sits on the west side.
  EXPECT_LT(bbox(result.zonas[0].geometria)->east, bbox(result.zonas[2].geometria)->west + 0.005);
}

//! Runs a shell command; its exit status.
int run(const std::string& command) { return std::system(command.c_str()); }

// Writes the samples to a CSV file and wraps it in an OGR VRT that reads x and y as the point and
// v as z. It then runs `gdal_grid` with invdist power 2 and no smoothing over the same extent and
// size, and reads the Float64 ENVI output alongside `gdalinfo`'s JSON. The test needs `gdal_grid`
// and `gdalinfo` on PATH.
TEST(Interpolation, AgreesWithGdalGridInverseDistance) {
  // The directory name joins the gtest random seed and a random_device draw, so that concurrent
  // runs do not share files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("terralux-idw-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  // A 0.012 × 0.008 field at resolution 90 gives 90 columns and 0.008 / 0.012 · 90 = 60 rows.
  const AreaGeometry boundary = field(0.012, 0.008);
  const BBox box = *bbox(boundary);
  const auto samples = randomSamples(11, 150, box);
  {
    // The enclosing block closes both streams, flushing the files to disk before `gdal_grid` reads
    // them.
    std::ofstream csv(dir / "amostras.csv");
    // Seventeen significant digits let every double round-trip through the text, so GDAL sees the
    // same coordinates and values.
    csv.precision(17);
    csv << "x,y,v\n";
    for (const auto& sample : samples) csv << sample.lon << ',' << sample.lat << ',' << sample.valor << '\n';
    std::ofstream vrt(dir / "amostras.vrt");
    vrt << "<OGRVRTDataSource><OGRVRTLayer name=\"amostras\"><SrcDataSource>" << (dir / "amostras.csv").string()
        << "</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
           "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"v\"/></OGRVRTLayer></OGRVRTDataSource>\n";
  }
  const Raster raster = interpolar(samples, boundary, {90.0, 2.0, {}, {}});
  std::ostringstream command;
  // Seventeen digits again, so the extent GDAL uses is bit-identical to box.
  command.precision(17);
  // GDAL's SIMD paths compute in single precision; the plain path is the double judge.
  command << "gdal_grid -q --config GDAL_USE_AVX NO --config GDAL_USE_SSE NO"
          << " -a invdist:power=2.0:smoothing=0.0 -ot Float64 -of ENVI -txe " << box.west << ' '
          << box.east << " -tye " << box.south << ' ' << box.north << " -outsize " << raster.largura << ' '
          << raster.altura << " -l amostras " << dir / "amostras.vrt" << ' ' << dir / "grade.bin"
          << " && gdalinfo -json " << dir / "grade.bin" << " > " << dir / "grade.json";
  ASSERT_EQ(run(command.str()), 0) << command.str();

  std::ifstream infoFile(dir / "grade.json");
  const auto info = nlohmann::json::parse(infoFile);
  // GDAL geotransform: [0] is the origin x, [1] the pixel width, [3] the origin y and [5] the
  // pixel height (negative for north-up). The loop below uses only these four entries.
  const auto transform = info["geoTransform"].get<std::vector<double>>();
  std::ifstream binary(dir / "grade.bin", std::ios::binary);
  std::vector<double> gdal(static_cast<size_t>(raster.largura) * raster.altura);
  // ENVI output is raw band data, so the doubles are read straight into a row-major buffer of
  // largura × altura.
  binary.read(reinterpret_cast<char*>(gdal.data()), static_cast<std::streamsize>(gdal.size() * sizeof(double)));
  ASSERT_TRUE(binary);

  size_t compared = 0;
  for (int line = 0; line < raster.altura; ++line) {
    for (int pixel = 0; pixel < raster.largura; ++pixel) {
      const double x = transform[0] + (pixel + 0.5) * transform[1];
      const double y = transform[3] + (line + 0.5) * transform[5];
      // Inverts our centre formula and rounds. For example, x = west + 2.5·dx gives 2.5 − 0.5 = 2,
      // so column 2.
      const int col = static_cast<int>(std::lround((x - box.west) / raster.dx() - 0.5));
      const int row = static_cast<int>(std::lround((box.north - y) / raster.dy() - 0.5));
      const double ours = raster.valores[row * raster.largura + col];
      const double ourX = box.west + (col + 0.5) * raster.dx(), ourY = box.north - (row + 0.5) * raster.dy();
      // Only cells that are non-null and whose centres coincide within 1e-12 are compared.
      if (std::isnan(ours) || std::abs(ourX - x) > 1e-12 || std::abs(ourY - y) > 1e-12) continue;
      EXPECT_NEAR(ours, gdal[line * raster.largura + pixel], 1e-9 * std::abs(ours)) << col << "," << row;
      ++compared;
    }
  }
  EXPECT_EQ(compared, gdal.size());  // a rectangle: every centre is inside and coincides
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace terralux::geo
