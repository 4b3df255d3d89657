/*
 * Splits an NDVI raster into numbered zones. Valid cells are sorted and clustered into at most
 * nZonas value classes by a one-dimensional k-means, and each valid cell takes label 1 + its
 * nearest centre while invalid cells keep label 0. Two 3×3 majority passes smooth the labels, then
 * connected regions under the minimum area are merged into their most common neighbouring label.
 * The labelled grid is traced, converted to lon/lat, repaired with GEOS when invalid, ordered by
 * mean NDVI and reported with its area in hectares.
 */
#include "terralux/geo/raster_zoning.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

#include "terralux/error.hpp"
#include "terralux/geo/contours.hpp"
#include "terralux/geo/geos.hpp"

namespace terralux::geo {

namespace {

constexpr const char* kRasterInvalido = "Raster NDVI inválido.";
constexpr const char* kPoucosDados =
    "Poucos dados de satélite válidos para este talhão (nuvens demais ou área muito pequena). "
    "Tente um período maior.";
constexpr const char* kSemZonas = "Não foi possível formar zonas com estes dados de satélite.";

constexpr int kMinCellsPerZone = 20;
constexpr int kKMeansRounds = 60;
constexpr double kKMeansShift = 1e-6;
constexpr int kMajorityPasses = 2;
constexpr double kSimplifyTolerance = 0.4;  // grid units
constexpr double kMinRingArea = 1.5;        // square grid units
constexpr double kMetresPerDegreeLon = 111320;
constexpr double kMetresPerDegreeLat = 110540;

//! Half away from zero for positives, like the page's rounding of shown numbers.
double roundTo(double value, double scale) { return std::floor(value * scale + 0.5) / scale; }

// Rounds half up and clamps to 2..7, with 3 when absent or NaN: 6.5 gives 7, 10 gives 7 and 1
// gives 2.
int zoneCount(const OpcoesZoneamento& opcoes) {
  const double wanted = opcoes.nZonas.value_or(3);
  if (std::isnan(wanted)) return 3;
  return static_cast<int>(std::clamp(std::floor(wanted + 0.5), 2.0, 7.0));
}

// Finito accepts any finite value; the other mode also requires the NDVI range -1..1.
bool isValid(double value, Validade validade) {
  if (!std::isfinite(value)) return false;
  return validade == Validade::Finito || (value >= -1 && value <= 1);
}

//! Nearest centre, the lower index on a tie.
int nearestCentre(double value, const std::vector<double>& centres) {
  int best = 0;
  double bestDistance = std::abs(value - centres[0]);
  for (int centre_idx = 1; centre_idx < static_cast<int>(centres.size()); ++centre_idx) {
    const double distance = std::abs(value - centres[centre_idx]);
    if (distance < bestDistance) {
      best = centre_idx;
      bestDistance = distance;
    }
  }
  return best;
}

// Grid x grows east from bbox.west and grid y grows south from bbox.north; the first point is
// repeated at the end to close the ring, so the ring must not be empty.
Ring toDegrees(const GridRing& ring, const Raster& raster, double dx, double dy) {
  // Outer rings run clockwise in grid units (y south): reversed they run counter-clockwise
  // in lon/lat, as GeoJSON asks, and holes the other way.
  Ring out;
  out.reserve(ring.size() + 1);
  for (auto point = ring.rbegin(); point != ring.rend(); ++point) {
    out.push_back({raster.bbox.west + point->x * dx, raster.bbox.north - point->y * dy, {}});
  }
  out.push_back(out.front());
  return out;
}

//! Simplification works ring by ring, so a rare ring may touch itself or a neighbour;
//! such a zone is repaired by GEOS rather than handed on invalid.
void repairIfInvalid(AreaGeometry& geometry) {
  // A valid zone returns untouched, and when MakeValid yields no area the traced geometry is kept.
  try {
    auto handle = geos::context();
    auto built = geos::toGeos(geometry);
    if (GEOSisValid_r(handle, built.get()) == 1) return;
    auto fixed = geos::checked(GEOSMakeValid_r(handle, built.get()), "reparo da zona");
    if (auto area = geos::areaFromGeos(fixed.get())) {
      geometry = AreaGeometry::multiPolygon(std::move(area->polygons));
    }
  } catch (const geos::GeosError&) {
    // Keep the traced outline: it is still the best answer we have.
  }
}

}  // namespace

void from_json(const nlohmann::json& in, OpcoesZoneamento& opcoes) {
  // Resetting first means absent or non-numeric keys, or a non-object input, leave the defaults
  // applied later.
  opcoes = {};
  if (!in.is_object()) return;
  auto number = [&](const char* key) -> std::optional<double> {
    auto found = in.find(key);
    if (found == in.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
  };
  opcoes.nZonas = number("nZonas");
  opcoes.minAreaHa = number("minAreaHa");
}

void to_json(nlohmann::json& out, const ZonaRaster& zona) {
  out = {{"numero", zona.numero}, {"ndviMedio", zona.ndviMedio}, {"areaHa", zona.areaHa}};
}

void to_json(nlohmann::json& out, const ResultadoZoneamento& resultado) {
  nlohmann::json features = nlohmann::json::array();
  nlohmann::json zonas = nlohmann::json::array();
  // Each zone is written twice: as a GeoJSON Feature with id "zona-N", and in the flat zonas list.
  for (const ZonaGerada& gerada : resultado.zonas) {
    const ZonaRaster& zona = gerada.zona;
    features.push_back({{"type", "Feature"},
                        {"properties",
                         {{"id", fmt::format("zona-{}", zona.numero)},
                          {"nome", fmt::format("Zona {}", zona.numero)},
                          {"numero", zona.numero},
                          {"ndviMedio", zona.ndviMedio},
                          {"areaHa", zona.areaHa}}},
                        {"geometry", gerada.geometria}});
    zonas.push_back(zona);
  }
  out = {{"featureCollection", {{"type", "FeatureCollection"}, {"features", std::move(features)}}},
         {"zonas", std::move(zonas)}};
}

namespace detail {

// Needs values sorted ascending. Starting centres are the values at quantiles (i + 0.5) / n; with
// 10 values and n = 3 they sit at indices 1, 5 and 8.
std::vector<double> classCentres(const std::vector<double>& sortedValues, int nZonas) {
  const size_t count = sortedValues.size();
  if (count == 0) return {};
  size_t distinct = 1;
  for (size_t value_idx = 1; value_idx < count; ++value_idx) {
    distinct += sortedValues[value_idx] != sortedValues[value_idx - 1];
  }
  // At least one centre and never more than the number of distinct values, so two distinct values
  // give at most two classes.
  const size_t n = std::max<size_t>(1, std::min<size_t>(std::max(nZonas, 1), distinct));
  std::vector<double> centres;
  for (size_t centre_idx = 0; centre_idx < n; ++centre_idx) {
    const auto at = static_cast<size_t>(std::floor((centre_idx + 0.5) / n * count));
    centres.push_back(sortedValues[std::min(count - 1, at)]);
  }
  // Equal values can yield repeated picks; unique removes them because the picks are already
  // ascending.
  centres.erase(std::unique(centres.begin(), centres.end()), centres.end());

  // Centres start ascending and stay so (each moves to the mean of a run of sorted values
  // lying between its neighbours' midpoints), so one sweep assigns every value.
  std::vector<double> sums(centres.size());
  std::vector<size_t> counts(centres.size());
  for (int round = 0; round < kKMeansRounds; ++round) {
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(counts.begin(), counts.end(), 0);
    size_t nearest = 0;
    for (double value : sortedValues) {
      // The strict comparison keeps a value that is equally far from two centres on the lower one.
      while (nearest + 1 < centres.size() &&
             std::abs(value - centres[nearest + 1]) < std::abs(value - centres[nearest])) {
        ++nearest;
      }
      sums[nearest] += value;
      ++counts[nearest];
    }
    bool moved = false;
    for (size_t centre_idx = 0; centre_idx < centres.size(); ++centre_idx) {
      // A centre that gathered no values keeps its place.
      if (counts[centre_idx] == 0) continue;
      const double updated = sums[centre_idx] / static_cast<double>(counts[centre_idx]);
      moved |= std::abs(updated - centres[centre_idx]) >= kKMeansShift;
      centres[centre_idx] = updated;
    }
    // Stops once no centre moved by kKMeansShift, or after kKMeansRounds rounds.
    if (!moved) break;
  }
  std::sort(centres.begin(), centres.end());
  return centres;
}

std::vector<std::uint8_t> majorityPass(const std::vector<std::uint8_t>& labels, int width,
                                       int height) {
  // Reads only the input grid and writes a fresh one, so changes within a pass never feed each
  // other.
  std::vector<std::uint8_t> out(labels.size());
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const size_t index = static_cast<size_t>(row) * width + col;
      const std::uint8_t own = labels[index];
      out[index] = own;
      // Label 0 cells stay 0 and are never counted, so no-data cells neither change nor spread.
      if (own == 0) continue;
      std::array<int, 9> counts{};
      for (int near_row = std::max(row - 1, 0); near_row <= std::min(row + 1, height - 1); ++near_row) {
        for (int near_col = std::max(col - 1, 0); near_col <= std::min(col + 1, width - 1); ++near_col) {
          const std::uint8_t label = labels[static_cast<size_t>(near_row) * width + near_col];
          if (label >= 1 && label <= 8) ++counts[label];
        }
      }
      // The cell counts itself, and only a strictly larger count replaces its own label, so ties
      // keep it. Example: four neighbours labelled 1 against three cells labelled 2 including
      // itself turns a label-2 cell into 1.
      int best = own;
      for (int label = 1; label <= 8; ++label) {
        if (counts[label] > counts[best]) best = label;
      }
      out[index] = static_cast<std::uint8_t>(best);
    }
  }
  return out;
}

void mergeSmallRegions(std::vector<std::uint8_t>& labels, int width, int height,
                       std::int64_t minCells) {
  const size_t cells = labels.size();
  std::vector<std::uint8_t> visited(cells);
  // Each cell is enqueued at most once per round, so the queue also holds the region's members
  // once the fill ends.
  std::vector<std::int32_t> region(cells);  // the one preallocated flood-fill queue
  // Up to three rounds, since a merge can join regions that must then be measured again.
  for (int round = 0; round < 3; ++round) {
    std::fill(visited.begin(), visited.end(), 0);
    bool changed = false;
    for (size_t seed = 0; seed < cells; ++seed) {
      if (labels[seed] == 0 || visited[seed]) continue;
      const std::uint8_t own = labels[seed];
      size_t head = 0, tail = 0;
      region[tail++] = static_cast<std::int32_t>(seed);
      visited[seed] = 1;
      // Breadth-first fill over the four edge neighbours sharing the seed's label.
      while (head < tail) {
        const std::int32_t cell = region[head++];
        const int row = cell / width, col = cell % width;
        auto visit = [&](int near_row, int near_col) {
          if (near_row < 0 || near_col < 0 || near_row >= height || near_col >= width) return;
          const size_t near = static_cast<size_t>(near_row) * width + near_col;
          if (visited[near] || labels[near] != own) return;
          visited[near] = 1;
          region[tail++] = static_cast<std::int32_t>(near);
        };
        visit(row - 1, col);
        visit(row + 1, col);
        visit(row, col - 1);
        visit(row, col + 1);
      }
      if (static_cast<std::int64_t>(tail) >= minCells) continue;

      // Counts neighbouring cells by shared edge, so a cell touching two members counts twice.
      std::array<std::int64_t, 256> counts{};
      for (size_t member = 0; member < tail; ++member) {
        const int row = region[member] / width, col = region[member] % width;
        auto count = [&](int near_row, int near_col) {
          if (near_row < 0 || near_col < 0 || near_row >= height || near_col >= width) return;
          const std::uint8_t label = labels[static_cast<size_t>(near_row) * width + near_col];
          if (label != 0 && label != own) ++counts[label];
        };
        count(row - 1, col);
        count(row + 1, col);
        count(row, col - 1);
        count(row, col + 1);
      }
      int best = 0;
      // A label replaces best only with a strictly larger count, so ties go to the lower label.
      for (int label = 1; label < 256; ++label) {
        if (counts[label] > counts[best]) best = label;
      }
      if (best == 0) continue;  // an island with no labelled neighbour stays
      for (size_t member = 0; member < tail; ++member) {
        labels[region[member]] = static_cast<std::uint8_t>(best);
      }
      changed = true;
    }
    if (!changed) break;
  }
}

}  // namespace detail

ResultadoZoneamento zonearRaster(const Raster& raster, const OpcoesZoneamento& opcoes,
                                 Validade validade) {
  const int width = raster.largura, height = raster.altura;
  if (width <= 0 || height <= 0 ||
      raster.valores.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    // Labels and values share cell indices, so the grid must match the value count.
    throw UserError(kRasterInvalido);
  }
  const int nZonas = zoneCount(opcoes);

  std::vector<double> valid;
  valid.reserve(raster.valores.size());
  for (double value : raster.valores) {
    if (isValid(value, validade)) valid.push_back(value);
  }
  // At least 20 valid cells per requested zone: 60 for three zones.
  if (valid.size() < static_cast<size_t>(kMinCellsPerZone) * nZonas) throw UserError(kPoucosDados);

  std::sort(valid.begin(), valid.end());
  const std::vector<double> centres = detail::classCentres(valid, nZonas);
  const int classCount = static_cast<int>(centres.size());

  std::vector<std::uint8_t> labels(raster.valores.size(), 0);
  for (size_t cell = 0; cell < labels.size(); ++cell) {
    const double value = raster.valores[cell];
    if (isValid(value, validade)) labels[cell] = static_cast<std::uint8_t>(1 + nearestCentre(value, centres));
  }

  const double dx = raster.dx(), dy = raster.dy();
  // Cell area is approximated from degrees. With dx = dy = 0.0001° at latitude 0, a cell is 11.132
  // m × 11.054 m ≈ 0.0123 ha, and the default 0.5 ha minimum becomes round(40.6) = 41 cells.
  const double midLatitude = (raster.bbox.south + raster.bbox.north) / 2 * std::numbers::pi / 180;
  const double cellWidthM = dx * kMetresPerDegreeLon * std::cos(midLatitude);
  const double cellHeightM = dy * kMetresPerDegreeLat;
  const double cellHa = std::abs(cellWidthM * cellHeightM) / 10000;
  // The 1e-9 floor avoids dividing by zero when the bbox has no extent.
  const double wantedCells = std::round(opcoes.minAreaHa.value_or(0.5) / std::max(cellHa, 1e-9));
  // Beyond the grid's own size every region is small; the clamp keeps the count finite.
  const auto minCells = static_cast<std::int64_t>(
      std::clamp(wantedCells, 1.0, static_cast<double>(labels.size()) + 1));

  for (int pass = 0; pass < kMajorityPasses; ++pass) {
    labels = detail::majorityPass(labels, width, height);
  }
  detail::mergeSmallRegions(labels, width, height, minCells);

  // Means use each cell's final label, so cells moved by smoothing or merging count for their new
  // class.
  std::vector<double> sums(classCount, 0.0);
  std::vector<std::int64_t> counts(classCount, 0);
  for (size_t cell = 0; cell < labels.size(); ++cell) {
    if (labels[cell] == 0 || !isValid(raster.valores[cell], validade)) continue;
    sums[labels[cell] - 1] += raster.valores[cell];
    ++counts[labels[cell] - 1];
  }

  // The result is indexed by class, like sums and counts.
  const auto outlines = traceClassOutlines(labels, width, height, classCount,
                                           {kSimplifyTolerance, kMinRingArea});
  struct Pending {
    double mean;
    std::int64_t cells;
    AreaGeometry geometry;
  };
  std::vector<Pending> pending;
  for (int class_idx = 0; class_idx < classCount; ++class_idx) {
    // Classes that lost all their cells or outline are skipped, so zone numbers stay consecutive.
    if (outlines[class_idx].empty() || counts[class_idx] == 0) continue;
    std::vector<Polygon> polygons;
    for (const GridPolygon& traced : outlines[class_idx]) {
      Polygon polygon{toDegrees(traced.outer, raster, dx, dy)};
      for (const GridRing& hole : traced.holes) polygon.push_back(toDegrees(hole, raster, dx, dy));
      polygons.push_back(std::move(polygon));
    }
    AreaGeometry geometry = AreaGeometry::multiPolygon(std::move(polygons));
    repairIfInvalid(geometry);
    pending.push_back({sums[class_idx] / static_cast<double>(counts[class_idx]), counts[class_idx],
                       std::move(geometry)});
  }
  if (pending.empty()) throw UserError(kSemZonas);

  // Zones are numbered from 1 in ascending mean NDVI, and stable sorting keeps class order on
  // equal means.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.mean < b.mean; });
  ResultadoZoneamento result;
  for (size_t zone_idx = 0; zone_idx < pending.size(); ++zone_idx) {
    Pending& zone = pending[zone_idx];
    // Mean NDVI is rounded to three decimals and area to two: 41 cells × 0.0123 ha gives 0.5.
    result.zonas.push_back({{static_cast<int>(zone_idx) + 1, roundTo(zone.mean, 1000),
                             roundTo(static_cast<double>(zone.cells) * cellHa, 100)},
                            std::move(zone.geometry)});
  }
  return result;
}

}  // namespace terralux::geo
