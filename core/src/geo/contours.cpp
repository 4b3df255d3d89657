#include "terralux/geo/contours.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace terralux::geo {

namespace {

// Corners of a marching square in cyclic order TL, TR, BR, BL (bits 1, 2, 4, 8); edge k
// joins corner k to corner k + 1: top, right, bottom, left.
enum Edge : std::uint8_t { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };

struct Segment {
  std::uint8_t from;
  std::uint8_t to;
};

struct Case {
  std::uint8_t count = 0;
  std::array<Segment, 2> segments{};
};

// Each run of inside corners yields one segment from the edge after the run to the edge
// before it, so the class stays on one side of every outline. Diagonal corners form two
// runs: cells touching at a corner stay apart, like the 4-connected regions they came from.
constexpr std::array<Case, 16> buildCases() {
  std::array<Case, 16> cases{};
  for (int bits = 1; bits < 15; ++bits) {
    auto inside = [bits](int corner) { return (bits >> (corner & 3)) & 1; };
    int start = 0;
    while (!(inside(start) && !inside(start + 3))) ++start;  // a corner that begins a run
    for (int offset = 0; offset < 4; ++offset) {
      const int corner = (start + offset) & 3;
      if (!inside(corner) || inside(corner + 3)) continue;
      int end = corner;
      while (inside(end + 1)) ++end;
      Case& entry = cases[bits];
      entry.segments[entry.count++] = {static_cast<std::uint8_t>(end & 3),
                                       static_cast<std::uint8_t>((corner + 3) & 3)};
    }
  }
  return cases;
}

constexpr std::array<Case, 16> kCases = buildCases();

//! Vertices are cell-side midpoints, named by the two cell centres they sit between in a
//! grid padded by one empty cell on every side. Each vertex has two slots: one for the
//! outline of the first centre's class, one for the second's.
class Tracer {
 public:
  Tracer(const std::vector<std::uint8_t>& labels, int width, int height)
      : labels_(labels), width_(width), height_(height), next_(scratch().next),
        prev_(scratch().prev), forced_(scratch().forced), visited_(scratch().visited) {
    horizontalCount_ = static_cast<size_t>(width + 1) * (height + 2);
    const size_t vertexCount = horizontalCount_ + static_cast<size_t>(width + 2) * (height + 1);
    next_.assign(vertexCount * 2, -1);
    prev_.assign(vertexCount * 2, -1);
    forced_.assign(vertexCount, 0);
    visited_.assign(vertexCount * 2, 0);
  }

  void march() {
    for (int j = 0; j <= height_; ++j) {
      for (int i = 0; i <= width_; ++i) {
        const std::uint8_t tl = label(i, j), tr = label(i + 1, j);
        const std::uint8_t br = label(i + 1, j + 1), bl = label(i, j + 1);
        if (tl == tr && tr == br && br == bl) continue;
        const std::array<std::int64_t, 4> edgeVertex = {
            horizontal(i, j), vertical(i + 1, j), horizontal(i, j + 1), vertical(i, j)};
        const std::array<std::uint8_t, 4> corners = {tl, tr, br, bl};
        for (int corner_idx = 0; corner_idx < 4; ++corner_idx) {
          const std::uint8_t cls = corners[corner_idx];
          if (cls == 0) continue;
          bool seen = false;
          for (int earlier = 0; earlier < corner_idx; ++earlier) seen |= corners[earlier] == cls;
          if (seen) continue;
          const int bits = (tl == cls) | (tr == cls) << 1 | (br == cls) << 2 | (bl == cls) << 3;
          const Case& entry = kCases[bits];
          const bool saddle = bits == 5 || bits == 10;
          for (int seg_idx = 0; seg_idx < entry.count; ++seg_idx) {
            const std::int64_t from = edgeVertex[entry.segments[seg_idx].from];
            const std::int64_t to = edgeVertex[entry.segments[seg_idx].to];
            const std::int64_t fromKey = key(from, cls), toKey = key(to, cls);
            next_[fromKey] = static_cast<std::int32_t>(toKey);
            prev_[toKey] = static_cast<std::int32_t>(fromKey);
            if (saddle) forced_[from] = forced_[to] = 1;
          }
        }
      }
    }
  }

  //! Every closed outline as a list of vertex keys, with the class it belongs to.
  template <typename Visit>
  void rings(Visit&& visit) {
    std::vector<std::uint8_t>& visited = visited_;
    std::vector<std::int64_t> ring;
    for (std::int64_t start = 0; start < static_cast<std::int64_t>(next_.size()); ++start) {
      if (next_[start] < 0 || visited[start]) continue;
      ring.clear();
      std::int64_t current = start;
      while (!visited[current]) {
        visited[current] = 1;
        ring.push_back(current);
        current = next_[current];
      }
      visit(ring, classOfKey(start));
    }
  }

  GridPoint point(std::int64_t key) const {
    const std::int64_t vertex = key >> 1;
    if (vertex < static_cast<std::int64_t>(horizontalCount_)) {
      const std::int64_t j = vertex / (width_ + 1), i = vertex % (width_ + 1);
      return {static_cast<double>(i), static_cast<double>(j) - 0.5};
    }
    const std::int64_t rest = vertex - static_cast<std::int64_t>(horizontalCount_);
    const std::int64_t j = rest / (width_ + 2), i = rest % (width_ + 2);
    return {static_cast<double>(i) - 0.5, static_cast<double>(j)};
  }

  //! The class on the other side of the outline at this vertex (0 for no class).
  std::uint8_t otherClass(std::int64_t key) const {
    auto [first, second] = centres(key >> 1);
    return (key & 1) ? first : second;
  }

  //! A vertex where the outline may not be simplified away: it sits at a saddle, or the
  //! neighbouring class's outline does not run along this one on both sides of it.
  bool isNode(std::int64_t key) const {
    if (forced_[key >> 1]) return true;
    if (otherClass(key) == 0) return false;
    const std::int64_t other = key ^ 1;
    return (next_[key] >> 1) != (prev_[other] >> 1) || (prev_[key] >> 1) != (next_[other] >> 1);
  }

 private:
  std::uint8_t label(int i, int j) const {
    if (i < 1 || j < 1 || i > width_ || j > height_) return 0;
    return labels_[static_cast<size_t>(j - 1) * width_ + (i - 1)];
  }
  std::int64_t horizontal(int i, int j) const {
    return static_cast<std::int64_t>(j) * (width_ + 1) + i;
  }
  std::int64_t vertical(int i, int j) const {
    return static_cast<std::int64_t>(horizontalCount_) + static_cast<std::int64_t>(j) * (width_ + 2) + i;
  }
  std::pair<std::uint8_t, std::uint8_t> centres(std::int64_t vertex) const {
    if (vertex < static_cast<std::int64_t>(horizontalCount_)) {
      const int j = static_cast<int>(vertex / (width_ + 1)), i = static_cast<int>(vertex % (width_ + 1));
      return {label(i, j), label(i + 1, j)};
    }
    const std::int64_t rest = vertex - static_cast<std::int64_t>(horizontalCount_);
    const int j = static_cast<int>(rest / (width_ + 2)), i = static_cast<int>(rest % (width_ + 2));
    return {label(i, j), label(i, j + 1)};
  }
  std::int64_t key(std::int64_t vertex, std::uint8_t cls) const {
    return vertex * 2 + (centres(vertex).first == cls ? 0 : 1);
  }
  std::uint8_t classOfKey(std::int64_t key) const {
    auto [first, second] = centres(key >> 1);
    return (key & 1) ? second : first;
  }

  const std::vector<std::uint8_t>& labels_;
  int width_;
  int height_;
  size_t horizontalCount_ = 0;
  // Tables reused from call to call on this thread: fresh pages cost more than the tracing.
  struct Scratch {
    // 32-bit keys halve the memory of the two link tables; grids of up to ~20,000² cells fit.
    std::vector<std::int32_t> next;
    std::vector<std::int32_t> prev;
    std::vector<std::uint8_t> forced;
    std::vector<std::uint8_t> visited;
  };
  static Scratch& scratch() {
    thread_local Scratch tables;
    return tables;
  }

  std::vector<std::int32_t>& next_;
  std::vector<std::int32_t>& prev_;
  std::vector<std::uint8_t>& forced_;
  std::vector<std::uint8_t>& visited_;
};

double segmentDistanceSquared(const GridPoint& p, const GridPoint& a, const GridPoint& b) {
  double x = a.x, y = a.y;
  const double dx = b.x - x, dy = b.y - y;
  if (dx != 0 || dy != 0) {
    const double t = ((p.x - x) * dx + (p.y - y) * dy) / (dx * dx + dy * dy);
    if (t > 1) {
      x = b.x;
      y = b.y;
    } else if (t > 0) {
      x += dx * t;
      y += dy * t;
    }
  }
  return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
}

//! Douglas–Peucker over points[first..last], keeping both ends; appends the kept points
//! after `first` (so `last` is appended, `first` is not).
void douglasPeucker(const std::vector<GridPoint>& points, size_t first, size_t last,
                    double toleranceSquared, std::vector<GridPoint>& out) {
  std::vector<std::pair<size_t, size_t>> stack{{first, last}};
  std::vector<std::uint8_t> keep(points.size(), 0);
  keep[last] = 1;
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    double farthest = toleranceSquared;
    size_t index = 0;
    for (size_t point_idx = lo + 1; point_idx < hi; ++point_idx) {
      const double distance = segmentDistanceSquared(points[point_idx], points[lo], points[hi]);
      if (distance > farthest) {
        farthest = distance;
        index = point_idx;
      }
    }
    if (index != 0) {
      keep[index] = 1;
      stack.push_back({index, hi});
      stack.push_back({lo, index});
    }
  }
  for (size_t point_idx = first + 1; point_idx <= last; ++point_idx) {
    if (keep[point_idx]) out.push_back(points[point_idx]);
  }
}

//! Simplifies a piece of outline; a piece shared by two classes is always simplified in
//! the direction the lower class walks it, so both classes get the very same vertices.
void simplifyPiece(std::vector<GridPoint> piece, bool reversed, double toleranceSquared,
                   std::vector<GridPoint>& out) {
  if (reversed) std::reverse(piece.begin(), piece.end());
  std::vector<GridPoint> kept{piece.front()};
  douglasPeucker(piece, 0, piece.size() - 1, toleranceSquared, kept);
  if (reversed) std::reverse(kept.begin(), kept.end());
  out.insert(out.end(), kept.begin() + 1, kept.end());  // the piece's start is already out
}

struct TracedRing {
  GridRing traced;
  GridRing simplified;
  double tracedArea = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

bool insideRing(const GridPoint& point, const GridRing& ring) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const GridPoint& a = ring[i];
    const GridPoint& b = ring[j];
    if ((a.y > point.y) != (b.y > point.y) &&
        point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

}  // namespace

double signedArea(const GridRing& ring) {
  double sum = 0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  }
  return sum / 2;
}

std::vector<std::vector<GridPolygon>> traceClassOutlines(const std::vector<std::uint8_t>& labels,
                                                         int width, int height, int classCount,
                                                         const ContourOptions& options) {
  std::vector<std::vector<GridPolygon>> result(std::max(classCount, 0));
  if (width <= 0 || height <= 0 || labels.size() != static_cast<size_t>(width) * height ||
      (static_cast<double>(width) + 2) * (static_cast<double>(height) + 2) * 4 >= 2147483647.0) {
    return result;
  }
  Tracer tracer(labels, width, height);
  tracer.march();

  const double toleranceSquared = options.simplifyTolerance * options.simplifyTolerance;
  std::vector<std::vector<TracedRing>> outers(result.size()), holes(result.size());
  std::vector<std::int64_t> rotated;
  std::vector<GridPoint> piece;
  tracer.rings([&](const std::vector<std::int64_t>& keys, std::uint8_t cls) {
    if (cls == 0 || cls > result.size()) return;
    TracedRing ring;
    ring.traced.reserve(keys.size());
    for (std::int64_t key : keys) ring.traced.push_back(tracer.point(key));
    ring.tracedArea = signedArea(ring.traced);

    ring.simplified = ring.traced;
    if (options.simplifyTolerance > 0 && keys.size() > 4) {
      // Start at a node (or, for a ring without one, at its lowest vertex) so pieces are
      // the same whichever class walks them.
      size_t startIdx = keys.size();
      for (size_t key_idx = 0; key_idx < keys.size() && startIdx == keys.size(); ++key_idx) {
        if (tracer.isNode(keys[key_idx])) startIdx = key_idx;
      }
      const bool closedPiece = startIdx == keys.size();
      if (closedPiece) {
        startIdx = std::min_element(keys.begin(), keys.end(),
                                    [](auto a, auto b) { return (a >> 1) < (b >> 1); }) -
                   keys.begin();
      }
      rotated.assign(keys.begin() + startIdx, keys.end());
      rotated.insert(rotated.end(), keys.begin(), keys.begin() + startIdx);
      GridRing simplified{tracer.point(rotated.front())};
      size_t pieceStart = 0;
      for (size_t key_idx = 1; key_idx <= rotated.size(); ++key_idx) {
        const bool end = key_idx == rotated.size();
        if (!end && (closedPiece || !tracer.isNode(rotated[key_idx]))) continue;
        piece.clear();
        for (size_t point_idx = pieceStart; point_idx < key_idx; ++point_idx) {
          piece.push_back(tracer.point(rotated[point_idx]));
        }
        piece.push_back(tracer.point(rotated[key_idx % rotated.size()]));
        // A piece's inner vertices all lie between the same two classes; its ends may not.
        const std::uint8_t other =
            key_idx - pieceStart >= 2 ? tracer.otherClass(rotated[pieceStart + 1]) : 0;
        bool reversed = other != 0 && other < cls;
        if (closedPiece && reversed) {
          // The lower class walks this ring the other way round from the same lowest vertex.
          std::reverse(piece.begin() + 1, piece.end() - 1);
          GridRing kept{piece.front()};
          douglasPeucker(piece, 0, piece.size() - 1, toleranceSquared, kept);
          std::reverse(kept.begin() + 1, kept.end() - 1);
          simplified.insert(simplified.end(), kept.begin() + 1, kept.end());
        } else {
          simplifyPiece(piece, reversed && !closedPiece, toleranceSquared, simplified);
        }
        pieceStart = key_idx;
      }
      simplified.pop_back();  // the closing position
      if (simplified.size() >= 3) ring.simplified = std::move(simplified);
    }

    ring.minX = ring.maxX = ring.traced.front().x;
    ring.minY = ring.maxY = ring.traced.front().y;
    for (const GridPoint& point : ring.traced) {
      ring.minX = std::min(ring.minX, point.x);
      ring.maxX = std::max(ring.maxX, point.x);
      ring.minY = std::min(ring.minY, point.y);
      ring.maxY = std::max(ring.maxY, point.y);
    }
    (ring.tracedArea > 0 ? outers : holes)[cls - 1].push_back(std::move(ring));
  });

  for (size_t class_idx = 0; class_idx < result.size(); ++class_idx) {
    auto& classOuters = outers[class_idx];
    std::vector<GridPolygon> polygons(classOuters.size());
    for (size_t outer_idx = 0; outer_idx < classOuters.size(); ++outer_idx) {
      polygons[outer_idx].outer = classOuters[outer_idx].simplified;
    }
    // A hole belongs to the smallest outer ring of its class around it.
    for (TracedRing& hole : holes[class_idx]) {
      if (std::abs(signedArea(hole.simplified)) < options.minRingArea) continue;
      const GridPoint probe = hole.traced.front();
      size_t owner = classOuters.size();
      double ownerArea = std::numeric_limits<double>::infinity();
      for (size_t outer_idx = 0; outer_idx < classOuters.size(); ++outer_idx) {
        const TracedRing& outer = classOuters[outer_idx];
        if (outer.tracedArea >= ownerArea || probe.x < outer.minX || probe.x > outer.maxX ||
            probe.y < outer.minY || probe.y > outer.maxY || !insideRing(probe, outer.traced)) {
          continue;
        }
        owner = outer_idx;
        ownerArea = outer.tracedArea;
      }
      if (owner < classOuters.size()) polygons[owner].holes.push_back(std::move(hole.simplified));
    }
    for (GridPolygon& polygon : polygons) {
      if (std::abs(signedArea(polygon.outer)) < options.minRingArea) continue;
      result[class_idx].push_back(std::move(polygon));
    }
  }
  return result;
}

}  // namespace terralux::geo
