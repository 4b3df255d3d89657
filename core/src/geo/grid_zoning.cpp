/*
 * Splits a field boundary into grid cells of a given number of hectares. zonearGrade reads and
 * repairs the boundary and simplifies it. It then turns the boundary about its vertex centroid by
 * the angle, reduced modulo 90°, of the hull edge whose alignment gives the smallest bounding box.
 * Over the turned shape it lays an axis-aligned square grid, clips the squares to the shape,
 * merges pieces under half a cell into a neighbour, and turns every cell back. Rotations follow
 * rhumb lines, keeping each vertex's rhumb distance from the pivot. estimarCelulasGrade gives a
 * quick count from the unrotated bounding box without building any cells.
 */
#include "terralux/geo/grid_zoning.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>

#include "terralux/error.hpp"
#include "terralux/geo/area.hpp"
#include "terralux/geo/bbox.hpp"
#include "terralux/geo/geos.hpp"

namespace terralux::geo {

namespace {

constexpr const char* kInformeHectares = "Informe os hectares por célula.";
constexpr const char* kSemGrade = "Não foi possível gerar a grade. Verifique o contorno.";
constexpr const char* kForaDeWgs84 =
    "O contorno não está em longitude/latitude (WGS84). Reprojete-o antes de gerar a grade.";
constexpr const char* kCelulaPequena =
    "Célula muito pequena para este talhão — aumente os ha por célula.";

// Metres per degree of latitude. A degree of longitude is this times the cosine of the latitude.
constexpr double kMetresPerDegree = 111320;
constexpr double kSimplifyTolerance = 3e-5;  // degrees
// Pieces of 1 m² or less are discarded.
constexpr double kMinPieceM2 = 1;
constexpr double kPi = std::numbers::pi;

double radians(double degrees) { return degrees * kPi / 180; }
double degrees(double radians) { return radians * 180 / kPi; }

double checkedHectares(double haCelula) {
  // Zero, negative, NaN and infinite values all throw.
  if (!std::isfinite(haCelula) || !(haCelula > 0)) throw UserError(kInformeHectares);
  return haCelula;
}

// Rhumb-line helpers on the unit sphere (the radius cancels out of a turn).
double wrapLongitudeDelta(double deltaLambda) {
  // Wraps a longitude difference into [-π, π]. For example, +350° becomes -10°.
  if (std::abs(deltaLambda) > kPi) {
    deltaLambda = deltaLambda > 0 ? -(2 * kPi - deltaLambda) : 2 * kPi + deltaLambda;
  }
  return deltaLambda;
}

double stretchedLatitudeDelta(double phi1, double phi2) {
  // Difference of the stretched latitudes ψ = ln tan(π/4 + φ/2). Straight lines in this stretched
  // space are rhumb lines.
  return std::log(std::tan(phi2 / 2 + kPi / 4) / std::tan(phi1 / 2 + kPi / 4));
}

double rhumbBearing(const Position& from, const Position& to) {
  const double phi1 = radians(from.lat), phi2 = radians(to.lat);
  const double deltaLambda = wrapLongitudeDelta(radians(to.lon - from.lon));
  // Bearing in degrees, clockwise from north, in (-180, 180].
  return degrees(std::atan2(deltaLambda, stretchedLatitudeDelta(phi1, phi2)));
}

double rhumbDistance(const Position& from, Position to) {
  // Across the antimeridian, take the short way round.
  to.lon += to.lon - from.lon > 180 ? -360 : from.lon - to.lon > 180 ? 360 : 0;
  const double phi1 = radians(from.lat), phi2 = radians(to.lat);
  const double deltaPhi = phi2 - phi1;
  const double deltaLambda = wrapLongitudeDelta(radians(to.lon - from.lon));
  const double deltaPsi = stretchedLatitudeDelta(phi1, phi2);
  // q links the change in latitude to the change in stretched latitude. On an east-west line Δψ is
  // near zero, so cos φ is used instead to avoid dividing by zero.
  const double q = std::abs(deltaPsi) > 1e-11 ? deltaPhi / deltaPsi : std::cos(phi1);
  // The distance is an angle in radians on the unit sphere, which is the unit rhumbDestination
  // expects.
  return std::sqrt(deltaPhi * deltaPhi + q * q * deltaLambda * deltaLambda);
}

Position rhumbDestination(const Position& origin, double distance, double bearingDegrees) {
  const double lambda1 = radians(origin.lon), phi1 = radians(origin.lat);
  const double theta = radians(bearingDegrees);
  const double deltaPhi = distance * std::cos(theta);
  double phi2 = phi1 + deltaPhi;
  // A latitude carried past a pole is reflected back, so 100° becomes 80°.
  if (std::abs(phi2) > kPi / 2) phi2 = phi2 > 0 ? kPi - phi2 : -kPi - phi2;
  const double deltaPsi = stretchedLatitudeDelta(phi1, phi2);
  const double q = std::abs(deltaPsi) > 1e-11 ? deltaPhi / deltaPsi : std::cos(phi1);
  const double lambda2 = lambda1 + distance * std::sin(theta) / q;
  // Longitude is brought into [-180, 180). For example, 190 + 540 = 730, 730 mod 360 = 10, and 10
  // - 180 = -170.
  Position out{std::fmod(degrees(lambda2) + 540, 360) - 180, degrees(phi2), origin.alt};
  // The point is then moved by 360° if it lands more than 180° from the origin, so points near the
  // antimeridian stay on the origin's side.
  out.lon += out.lon - origin.lon > 180 ? -360 : origin.lon - out.lon > 180 ? 360 : 0;
  return out;
}

//! Mean of every position, each ring's closing position left out.
Position vertexCentroid(const AreaGeometry& geometry) {
  double lon = 0, lat = 0;
  size_t count = 0;
  for (const Polygon& polygon : geometry.polygons) {
    for (const Ring& ring : polygon) {
      size_t size = ring.size();
      if (size >= 2 && ring.front().lon == ring.back().lon && ring.front().lat == ring.back().lat) --size;
      for (size_t point_idx = 0; point_idx < size; ++point_idx) {
        lon += ring[point_idx].lon;
        lat += ring[point_idx].lat;
        ++count;
      }
    }
  }
  // An empty geometry gives a default Position.
  if (count == 0) return {};
  return {lon / count, lat / count, {}};
}

bool outsideWgs84(const BBox& box) {
  // Any coordinate beyond ±180 or ±90 means the boundary is not in longitude/latitude, for example
  // projected metres.
  return box.west < -180 || box.east > 180 || box.south < -90 || box.north > 90;
}

AreaGeometry withoutRepeats(AreaGeometry geometry) {
  for (Polygon& polygon : geometry.polygons) {
    for (Ring& ring : polygon) {
      // Only consecutive positions equal in lon and lat are removed, and altitude is ignored.
      ring.erase(std::unique(ring.begin(), ring.end(),
                             [](const Position& a, const Position& b) {
                               return a.lon == b.lon && a.lat == b.lat;
                             }),
                 ring.end());
    }
  }
  return geometry;
}

//! The polygonal part of a geometry, or null when it has none.
geos::GeometryPtr polygonalPart(const GEOSGeometry* geometry) {
  // The round trip through AreaGeometry drops the points and lines that operations such as
  // MakeValid or intersection can leave behind.
  auto area = geos::areaFromGeos(geometry);
  if (!area) return nullptr;
  return geos::toGeos(*area);
}

//! The boundary as GEOS, repaired when it crosses itself; null when nothing is left.
geos::GeometryPtr readBoundary(const AreaGeometry& contorno) {
  auto handle = geos::context();
  auto boundary = geos::toGeos(contorno);
  // toGeos gives an empty geometry when no ring could be built, and that is reported here as null.
  if (GEOSisEmpty_r(handle, boundary.get()) == 1) return nullptr;
  if (GEOSisValid_r(handle, boundary.get()) != 1) {
    // MakeValid can return a collection mixing polygons and lines, and only the polygonal part is
    // kept.
    auto fixed = geos::checked(GEOSMakeValid_r(handle, boundary.get()), "reparo do contorno");
    boundary = polygonalPart(fixed.get());
    if (!boundary || GEOSisEmpty_r(handle, boundary.get()) == 1) return nullptr;
  }
  return boundary;
}

//! Douglas–Peucker that keeps the topology (no ring collapses or crossings); the boundary
//! as it stands when simplification fails or leaves something unusable.
AreaGeometry simplifyBoundary(const GEOSGeometry* boundary) {
  auto handle = geos::context();
  try {
    auto deduplicated = geos::checked(GEOSRemoveRepeatedPoints_r(handle, boundary, 0), "repetidos");
    auto simplified = geos::checked(
        GEOSTopologyPreserveSimplify_r(handle, deduplicated.get(), kSimplifyTolerance), "simplificação");
    if (GEOSisValid_r(handle, simplified.get()) == 1 && GEOSisEmpty_r(handle, simplified.get()) == 0) {
      if (auto area = geos::areaFromGeos(simplified.get())) return *area;
    }
  } catch (const geos::GeosError&) {
  }
  return *geos::areaFromGeos(boundary);
}

geos::GeometryPtr square(double x0, double y0, double x1, double y1) {
  auto handle = geos::context();
  // The corners run counter-clockwise from the south-west, and the first is repeated to close the
  // ring: 5 points, 10 doubles.
  const double xy[] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
  GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(handle, xy, 5, 0, 0);
  if (!sequence) throw geos::GeosError(geos::lastError());
  GEOSGeometry* ring = GEOSGeom_createLinearRing_r(handle, sequence);
  if (!ring) throw geos::GeosError(geos::lastError());
  // The polygon takes ownership of the ring.
  return geos::checked(GEOSGeom_createPolygon_r(handle, ring, nullptr, 0), "célula");
}

double areaM2(const GEOSGeometry* geometry) {
  auto area = geos::areaFromGeos(geometry);
  // Square metres through areaOperacoesM2. A geometry with no polygon counts as 0.
  return area ? areaOperacoesM2(*area) : 0;
}

// A grid piece with its area in m². working is cleared once the piece has been merged away or set
// aside.
struct Cell {
  geos::GeometryPtr geometry;
  double area = 0;
  bool working = true;
};

//! Length of the border two cells share; 0 when GEOS cannot measure it.
double sharedBorder(const GEOSGeometry* a, const GEOSGeometry* b) {
  auto handle = geos::context();
  // The length of the two outlines' intersection is measured in degrees. It is only compared
  // between candidates.
  geos::GeometryPtr outlineA(GEOSBoundary_r(handle, a));
  geos::GeometryPtr outlineB(GEOSBoundary_r(handle, b));
  if (!outlineA || !outlineB) return 0;
  geos::GeometryPtr shared(GEOSIntersection_r(handle, outlineA.get(), outlineB.get()));
  double length = 0;
  if (!shared || !GEOSLength_r(handle, shared.get(), &length)) return 0;
  return length;
}

//! Merges pieces below half a cell into the neighbour with the longest shared border,
//! smallest piece first. Neighbours come from an R-tree of the original cells: a merged
//! cell is found through any of the cells it absorbed.
std::vector<geos::GeometryPtr> mergeSlivers(std::vector<Cell> cells, double threshold) {
  auto handle = geos::context();
  const size_t count = cells.size();
  // owner is a union-find over cell indices, in which an absorbed cell points at the cell that
  // took it.
  std::vector<size_t> owner(count);
  std::iota(owner.begin(), owner.end(), 0);
  auto find = [&](size_t cell) {
    while (owner[cell] != cell) cell = owner[cell] = owner[owner[cell]];
    return cell;
  };
  struct TreeDeleter {
    void operator()(GEOSSTRtree* tree) const { GEOSSTRtree_destroy_r(geos::context(), tree); }
  };
  // 10 is the node capacity of the STR tree.
  std::unique_ptr<GEOSSTRtree, TreeDeleter> tree(GEOSSTRtree_create_r(handle, 10));
  if (!tree) throw geos::GeosError(geos::lastError());
  // The envelopes stay owned here for the tree's lifetime. Each one is stored with its cell index
  // packed into the item pointer.
  std::vector<geos::GeometryPtr> envelopes;
  for (size_t cell_idx = 0; cell_idx < count; ++cell_idx) {
    envelopes.push_back(geos::checked(GEOSEnvelope_r(handle, cells[cell_idx].geometry.get()), "envelope"));
    GEOSSTRtree_insert_r(handle, tree.get(), envelopes.back().get(),
                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(cell_idx)));
  }

  std::vector<size_t> kept;
  std::vector<size_t> nearby;
  // A round limit that grows with the cell count; 100 cells allow 460 rounds. Each round retires
  // one sliver.
  const size_t rounds = 4 * count + 60;
  for (size_t round = 0; round < rounds; ++round) {
    size_t smallest = count;
    for (size_t cell_idx = 0; cell_idx < count; ++cell_idx) {
      // The !(area < threshold) form also skips NaN areas. A cell that grows by absorbing slivers
      // can rise above the threshold and stop being a candidate.
      if (!cells[cell_idx].working || !(cells[cell_idx].area < threshold)) continue;
      if (smallest == count || cells[cell_idx].area < cells[smallest].area) smallest = cell_idx;
    }
    if (smallest == count) break;
    Cell& sliver = cells[smallest];

    nearby.clear();
    auto envelope = geos::checked(GEOSEnvelope_r(handle, sliver.geometry.get()), "envelope");
    GEOSSTRtree_query_r(
        handle, tree.get(), envelope.get(),
        [](void* item, void* found) {
          static_cast<std::vector<size_t>*>(found)->push_back(reinterpret_cast<std::uintptr_t>(item));
        },
        &nearby);
    // Tree hits are original cell indices, so each one is mapped to the cell that now owns it.
    for (size_t& cell : nearby) cell = find(cell);
    std::sort(nearby.begin(), nearby.end());  // list order decides ties
    nearby.erase(std::unique(nearby.begin(), nearby.end()), nearby.end());

    size_t winner = count;
    double longest = -1;
    geos::GeometryPtr winnerUnion;
    for (size_t candidate : nearby) {
      if (candidate == smallest || !cells[candidate].working) continue;
      const GEOSGeometry* other = cells[candidate].geometry.get();
      if (GEOSIntersects_r(handle, sliver.geometry.get(), other) != 1) continue;
      geos::GeometryPtr joined(GEOSUnion_r(handle, sliver.geometry.get(), other));
      // A union that is not one valid polygon is rejected. Two squares meeting only at a corner,
      // for example, give a MultiPolygon.
      if (!joined || GEOSGeomTypeId_r(handle, joined.get()) != GEOS_POLYGON ||
          GEOSisValid_r(handle, joined.get()) != 1) {
        continue;
      }
      const double border = sharedBorder(sliver.geometry.get(), other);
      // A measured border of 0 still beats the initial -1, so a touching neighbour whose border
      // GEOS cannot measure can still win.
      if (border > longest) {
        longest = border;
        winner = candidate;
        winnerUnion = std::move(joined);
      }
    }
    // The sliver leaves the working set either way. With no acceptable neighbour it is kept as a
    // cell of its own.
    sliver.working = false;
    if (winner == count) {
      kept.push_back(smallest);
      continue;
    }
    cells[winner].geometry = std::move(winnerUnion);
    // The grown cell's area is recomputed, so it may no longer fall under the threshold.
    cells[winner].area = areaM2(cells[winner].geometry.get());
    owner[smallest] = winner;
  }

  std::vector<geos::GeometryPtr> result;
  for (Cell& cell : cells) {
    // Working cells come first, in index order. Slivers kept alone follow, in the order they were
    // set aside.
    if (cell.working) result.push_back(std::move(cell.geometry));
  }
  for (size_t cell_idx : kept) result.push_back(std::move(cells[cell_idx].geometry));
  return result;
}

//! A cell as it goes out: kept when valid, else split into its valid pieces above 1 m².
void emitCell(const AreaGeometry& cell, std::vector<AreaGeometry>& out) {
  auto handle = geos::context();
  try {
    auto built = geos::toGeos(cell);
    if (GEOSisValid_r(handle, built.get()) == 1) {
      // A valid cell passes through unchanged.
      out.push_back(cell);
      return;
    }
    auto fixed = geos::checked(GEOSMakeValid_r(handle, built.get()), "divisão da célula");
    auto pieces = geos::areaFromGeos(fixed.get());
    if (!pieces) return;
    for (Polygon& polygon : pieces->polygons) {
      AreaGeometry piece = AreaGeometry::polygon(std::move(polygon));
      // Split pieces of 1 m² or less are dropped.
      if (areaOperacoesM2(piece) <= kMinPieceM2) continue;
      if (GEOSisValid_r(handle, geos::toGeos(piece).get()) == 1) out.push_back(std::move(piece));
    }
  } catch (const geos::GeosError&) {
    // A cell GEOS cannot test or split is dropped.
  }
}

}  // namespace

namespace detail {

// Initial great-circle bearing in degrees, clockwise from north, in (-180, 180].
double bearing(const Position& from, const Position& to) {
  const double lambda1 = radians(from.lon), lambda2 = radians(to.lon);
  const double phi1 = radians(from.lat), phi2 = radians(to.lat);
  const double y = std::sin(lambda2 - lambda1) * std::cos(phi2);
  const double x = std::cos(phi1) * std::sin(phi2) -
                   std::sin(phi1) * std::cos(phi2) * std::cos(lambda2 - lambda1);
  return degrees(std::atan2(y, x));
}

AreaGeometry rotateRhumb(const AreaGeometry& geometry, double angle, const Position& pivot) {
  // A zero angle returns a copy without the rounding of a round trip.
  if (angle == 0) return geometry;
  AreaGeometry turned = geometry;
  for (Polygon& polygon : turned.polygons) {
    for (Ring& ring : polygon) {
      for (Position& position : ring) {
        // Each vertex keeps its rhumb distance from the pivot while its bearing shifts by angle.
        // Because bearings grow clockwise, a positive angle turns the shape clockwise.
        const double finalBearing = rhumbBearing(pivot, position) + angle;
        const double distance = rhumbDistance(pivot, position);
        const auto alt = position.alt;
        position = rhumbDestination(pivot, distance, finalBearing);
        // The altitude is restored because rhumbDestination carries the pivot's altitude.
        position.alt = alt;
      }
    }
  }
  return turned;
}

double gridAngle(const AreaGeometry& geometry) {
  auto handle = geos::context();
  auto hull = geos::checked(GEOSConvexHull_r(handle, geos::toGeos(geometry).get()), "envoltória");
  if (GEOSGeomTypeId_r(handle, hull.get()) != GEOS_POLYGON) return 0;
  const auto hullArea = geos::areaFromGeos(hull.get());
  if (!hullArea) return 0;
  // The hull is one polygon, and its outer ring is closed, so the last corner repeats the first.
  const Ring& corners = hullArea->polygons.front().front();  // closed
  // Fewer than four positions means a degenerate hull, and 0 is returned.
  if (corners.size() < 4) return 0;
  const Position hullPivot = vertexCentroid(*hullArea);

  double best = 0;
  double smallestBox = std::numeric_limits<double>::infinity();
  // Each hull edge is turned to point north, and the turned hull's bounding box is measured in
  // square degrees. The edge giving the smallest box wins.
  for (size_t corner = 0; corner + 1 < corners.size(); ++corner) {
    const double edgeBearing = bearing(corners[corner], corners[corner + 1]);
    const auto turned = rotateRhumb(*hullArea, -edgeBearing, hullPivot);
    const auto box = bbox(turned);
    const double boxArea = (box->east - box->west) * (box->north - box->south);
    if (boxArea < smallestBox) {
      smallestBox = boxArea;
      best = edgeBearing;
    }
  }
  // A square grid looks the same after a quarter turn, so the angle is reduced to [0, 90). For
  // example, -30 gives fmod -30, and adding 90 gives 60.
  double angle = std::fmod(best, 90.0);
  if (angle < 0) angle += 90;
  // Adding 90 to a tiny negative value can round to exactly 90, which is mapped back to 0.
  return angle >= 90 ? 0 : angle;
}

}  // namespace detail

// Counts cells over the bounding box rather than the field, as a fractional number. With 1 ha
// cells (100 m squares), a 0.01° × 0.01° box at the equator gives (0.01 × 111320 / 100)² ≈ 124.
double estimarCelulasGrade(const AreaGeometry& contorno, double haCelula) {
  checkedHectares(haCelula);
  const auto box = bbox(contorno);
  if (!box) throw UserError(kSemGrade);
  const double phi = radians((box->south + box->north) / 2);
  // Side in metres: hectares × 10,000 gives square metres, and the square root gives the side.
  const double side = std::sqrt(haCelula * 10000);
  const double cellHeight = side / kMetresPerDegree;
  // Width in degrees grows with latitude, using the box's middle latitude.
  const double cellWidth = side / (kMetresPerDegree * std::cos(phi));
  return ((box->east - box->west) / cellWidth) * ((box->north - box->south) / cellHeight);
}

std::vector<AreaGeometry> zonearGrade(const AreaGeometry& contorno, double haCelula) {
  checkedHectares(haCelula);
  const auto inputBox = bbox(contorno);
  // A boundary without a bounding box yields no cells.
  if (!inputBox) return {};
  if (outsideWgs84(*inputBox)) throw UserError(kForaDeWgs84);
  auto handle = geos::context();
  try {
    auto boundary = readBoundary(contorno);
    if (!boundary) return {};

    const AreaGeometry simplified = simplifyBoundary(boundary.get());
    const Position pivot = vertexCentroid(simplified);
    const double angle = detail::gridAngle(simplified);
    // Turning by -angle lines the grid up with the axes. Cells are turned back by +angle about the
    // same pivot at the end.
    const AreaGeometry turned = detail::rotateRhumb(simplified, -angle, pivot);
    // The turned shape is read again, so it is repaired if the rotation made it invalid.
    auto turnedGeometry = readBoundary(turned);
    if (!turnedGeometry) return {};

    const BBox box = *bbox(turned);
    const double phi = radians((box.south + box.north) / 2);
    const double side = std::sqrt(haCelula * 10000);
    const double dy = side / kMetresPerDegree;
    const double dx = side / (kMetresPerDegree * std::cos(phi));
    const double columns = std::ceil((box.east - box.west) / dx);
    const double rows = std::ceil((box.north - box.south) / dy);
    // The ! form also throws when the product is NaN.
    if (!(columns * rows <= kMaxCelulasGrade)) throw UserError(kCelulaPequena);

    // Squares share their grid-line coordinates exactly, so neighbours touch without gaps.
    geos::PreparedPtr prepared(GEOSPrepare_r(handle, turnedGeometry.get()));
    if (!prepared) throw geos::GeosError(geos::lastError());
    std::vector<Cell> cells;
    // Columns step east from the west edge by dx, so the last column may reach past the box.
    for (double x = box.west; x < box.east; x += dx) {
      for (double y = box.south; y < box.north; y += dy) {
        auto candidate = square(x, y, x + dx, y + dy);
        geos::GeometryPtr piece;
        // Squares wholly inside are kept as built. Squares that cross the boundary are clipped and
        // reduced to their polygonal part. Squares outside are skipped.
        if (GEOSPreparedContains_r(handle, prepared.get(), candidate.get()) == 1) {
          piece = std::move(candidate);
        } else if (GEOSPreparedIntersects_r(handle, prepared.get(), candidate.get()) == 1) {
          auto cut = geos::checked(GEOSIntersection_r(handle, candidate.get(), turnedGeometry.get()),
                                   "interseção");
          piece = polygonalPart(cut.get());
        }
        if (!piece) continue;
        const double area = areaM2(piece.get());
        if (area > kMinPieceM2) cells.push_back({std::move(piece), area, true});
      }
    }

    // The threshold is half a cell in m², so 1 ha cells give 5,000 m².
    const auto merged = mergeSlivers(std::move(cells), haCelula * 10000 * 0.5);
    std::vector<AreaGeometry> result;
    for (const auto& cell : merged) {
      auto area = geos::areaFromGeos(cell.get());
      if (!area) continue;
      // Each cell is turned back, stripped of consecutive duplicate vertices, and then checked and
      // possibly split by emitCell.
      emitCell(withoutRepeats(detail::rotateRhumb(*area, angle, pivot)), result);
    }
    return result;
  } catch (const geos::GeosError&) {
    throw UserError(kSemGrade);
  }
}

}  // namespace terralux::geo
