#include "terralux/geo/label_point.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

namespace terralux::geo {

namespace {

// Bounds for very thin boxes, so the search ends: at most this many cells in the first
// cover, and a precision no finer than the long side over kMaxPrecisionSteps.
constexpr double kMaxInitialCells = 100'000;
constexpr double kMaxPrecisionSteps = 1'000'000;

struct Cell {
  double x = 0;
  double y = 0;
  double h = 0;          //!< half side
  double d = 0;          //!< signed distance to the polygon, positive inside
  double potential = 0;  //!< d + h√2: the best distance any point of the cell can reach
  unsigned long long order = 0;
};

double segmentDistanceSquared(double px, double py, const Position& a, const Position& b) {
  double x = a.lon, y = a.lat;
  double dx = b.lon - x, dy = b.lat - y;
  if (dx != 0 || dy != 0) {
    const double t = ((px - x) * dx + (py - y) * dy) / (dx * dx + dy * dy);
    if (t > 1) {
      x = b.lon;
      y = b.lat;
    } else if (t > 0) {
      x += dx * t;
      y += dy * t;
    }
  }
  dx = px - x;
  dy = py - y;
  return dx * dx + dy * dy;
}

// Signed distance from (x, y) to the polygon's edges, positive inside (even–odd).
double signedDistance(double x, double y, const Polygon& polygon) {
  bool inside = false;
  double minSquared = std::numeric_limits<double>::infinity();
  for (const Ring& ring : polygon) {
    const size_t count = ring.size();
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
      const Position& a = ring[i];
      const Position& b = ring[j];
      if ((a.lat > y) != (b.lat > y) &&
          x < (b.lon - a.lon) * (y - a.lat) / (b.lat - a.lat) + a.lon) {
        inside = !inside;
      }
      minSquared = std::min(minSquared, segmentDistanceSquared(x, y, a, b));
    }
  }
  return (inside ? 1 : -1) * std::sqrt(minSquared);
}

double planarRingArea(const Ring& ring) {
  double sum = 0;
  const size_t count = ring.size();
  for (size_t i = 0, j = count - 1; i < count; j = i++) {
    sum += (ring[j].lon - ring[i].lon) * (ring[j].lat + ring[i].lat);
  }
  return std::abs(sum / 2);
}

const Polygon* chosenPolygon(const AreaGeometry& geometry) {
  auto valid = [](const Polygon& polygon) {
    return !polygon.empty() && polygon.front().size() >= 3;
  };
  if (geometry.kind == AreaGeometry::Kind::Polygon) {
    if (geometry.polygons.size() != 1 || !valid(geometry.polygons.front())) return nullptr;
    return &geometry.polygons.front();
  }
  const Polygon* best = nullptr;
  double bestArea = -1;
  for (const Polygon& polygon : geometry.polygons) {
    if (!valid(polygon)) continue;
    const double area = planarRingArea(polygon.front());
    if (area > bestArea) {
      bestArea = area;
      best = &polygon;
    }
  }
  return best;
}

}  // namespace

Position labelPoint(const AreaGeometry& geometry) {
  const Polygon* polygon = chosenPolygon(geometry);
  if (!polygon) return {};
  const Ring& outer = polygon->front();

  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  for (const Position& position : outer) {
    minX = std::min(minX, position.lon);
    minY = std::min(minY, position.lat);
    maxX = std::max(maxX, position.lon);
    maxY = std::max(maxY, position.lat);
  }
  const double width = maxX - minX, height = maxY - minY;
  if (!std::isfinite(width) || !std::isfinite(height)) return {};
  double cellSize = std::min(width, height);
  if (cellSize == 0) return {minX, minY, std::nullopt};
  double precision = cellSize / 1000;
  // Slivers (sides beyond 1:1000, often rounding noise on a flat ring) would need
  // billions of cells: the precision and the first cover are bounded by the long side.
  const double longSide = std::max(width, height);
  precision = std::max(precision, longSide / kMaxPrecisionSteps);
  cellSize = std::max(cellSize, longSide / kMaxInitialCells);

  unsigned long long nextOrder = 0;
  auto makeCell = [&](double x, double y, double h) {
    Cell cell{x, y, h, signedDistance(x, y, *polygon), 0, nextOrder++};
    cell.potential = cell.d + cell.h * std::sqrt(2.0);
    return cell;
  };
  // Largest potential first; among equals the cell made earliest.
  auto later = [](const Cell& a, const Cell& b) {
    if (a.potential != b.potential) return a.potential < b.potential;
    return a.order > b.order;
  };
  std::priority_queue<Cell, std::vector<Cell>, decltype(later)> queue(later);

  const double half = cellSize / 2;
  for (double x = minX; x < maxX; x += cellSize) {
    for (double y = minY; y < maxY; y += cellSize) queue.push(makeCell(x + half, y + half, half));
  }

  // The area centroid of the outer ring starts as the best guess; the box centre replaces
  // it when it lies deeper inside.
  Cell best;
  {
    double area = 0, cx = 0, cy = 0;
    const size_t count = outer.size();
    for (size_t i = 0, j = count - 1; i < count; j = i++) {
      const Position& a = outer[i];
      const Position& b = outer[j];
      const double f = a.lon * b.lat - b.lon * a.lat;
      cx += (a.lon + b.lon) * f;
      cy += (a.lat + b.lat) * f;
      area += f * 3;
    }
    best = area == 0 ? makeCell(outer.front().lon, outer.front().lat, 0)
                     : makeCell(cx / area, cy / area, 0);
    Cell boxCell = makeCell(minX + width / 2, minY + height / 2, 0);
    if (boxCell.d > best.d) best = boxCell;
  }

  while (!queue.empty()) {
    Cell cell = queue.top();
    queue.pop();
    if (cell.d > best.d) best = cell;
    if (cell.potential - best.d <= precision) continue;
    const double h = cell.h / 2;
    queue.push(makeCell(cell.x - h, cell.y - h, h));
    queue.push(makeCell(cell.x + h, cell.y - h, h));
    queue.push(makeCell(cell.x - h, cell.y + h, h));
    queue.push(makeCell(cell.x + h, cell.y + h, h));
  }
  return {best.x, best.y, std::nullopt};
}

Position labelPoint(const nlohmann::json& geometry) {
  auto area = parseAreaGeometry(geometry);
  if (!area) return {};
  return labelPoint(*area);
}

}  // namespace terralux::geo
