#include "terralux/geo/contours.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>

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

//! How the four corners of a square fall into classes, looked up by which pairs of corners
//! are equal: each group's first corner and the corners of the group as bits.
struct Partition {
  std::uint8_t count = 0;
  std::array<std::uint8_t, 4> first{};
  std::array<std::uint8_t, 4> bits{};
};

// Bit k of the index says whether the corners of kPairs[k] are equal.
constexpr std::array<std::array<int, 2>, 6> kPairs = {{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};

constexpr std::array<Partition, 64> buildPartitions() {
  std::array<Partition, 64> partitions{};
  for (int equal = 0; equal < 64; ++equal) {
    auto same = [equal](int a, int b) {
      for (int pair = 0; pair < 6; ++pair) {
        if (kPairs[pair][0] == a && kPairs[pair][1] == b) return ((equal >> pair) & 1) != 0;
      }
      return false;
    };
    std::array<int, 4> group{};
    Partition& entry = partitions[equal];
    for (int corner = 0; corner < 4; ++corner) {
      group[corner] = -1;
      for (int earlier = 0; earlier < corner && group[corner] < 0; ++earlier) {
        if (same(earlier, corner)) group[corner] = group[earlier];
      }
      if (group[corner] < 0) {
        group[corner] = entry.count;
        entry.first[entry.count++] = static_cast<std::uint8_t>(corner);
      }
      entry.bits[group[corner]] |= static_cast<std::uint8_t>(1 << corner);
    }
  }
  return partitions;
}

constexpr std::array<Partition, 64> kPartitions = buildPartitions();

//! Vertices are cell-side midpoints, named by the two cell centres they sit between in a
//! grid padded by one empty cell on every side. Only vertices some outline passes through
//! are stored; each has two slots (keys 2v and 2v + 1): one for the outline of the first
//! centre's class, one for the second's.
class Tracer {
 public:
  Tracer(const std::vector<std::uint8_t>& labels, int width, int height)
      : labels_(labels), width_(width), height_(height), tables_(scratch()) {
    horizontalCount_ = static_cast<std::int64_t>(width + 1) * (height + 2);
    tables_.vertices.clear();
  }

  //! One pass over the squares, row by row, keeping only the vertex names of the current
  //! row of squares; most squares are uniform and are skipped eight at a time.
  void march() {
    const size_t w = static_cast<size_t>(width_);
    // Padded rows with room for the eight-byte loads past the last square.
    std::vector<std::uint8_t> upper(w + 2 + 8, 0), lower(w + 2 + 8, 0);
    std::vector<std::int32_t> topIds(w + 1, -1), bottomIds(w + 1, -1), sideIds(w + 2, -1);
    for (int j = 0; j <= height_; ++j) {
      std::swap(upper, lower);
      if (j < height_) {
        std::copy_n(labels_.begin() + static_cast<std::ptrdiff_t>(j * w), w, lower.begin() + 1);
      } else {
        std::fill(lower.begin(), lower.end(), 0);
      }
      std::swap(topIds, bottomIds);
      std::fill(bottomIds.begin(), bottomIds.end(), -1);
      std::fill(sideIds.begin(), sideIds.end(), -1);
      for (size_t chunk = 0; chunk <= w; chunk += 8) {
        std::uint64_t a, b, c, d;
        std::memcpy(&a, &upper[chunk], 8);
        std::memcpy(&b, &upper[chunk + 1], 8);
        std::memcpy(&c, &lower[chunk], 8);
        std::memcpy(&d, &lower[chunk + 1], 8);
        std::uint64_t mixed = (a ^ b) | (c ^ d) | (a ^ c);
        if (mixed == 0) continue;
        if constexpr (std::endian::native == std::endian::little) {
          // Byte k of `mixed` is non-zero exactly when square chunk + k is not uniform.
          while (mixed != 0) {
            const int byte = std::countr_zero(mixed) / 8;
            mixed &= ~(std::uint64_t{0xff} << (byte * 8));
            const size_t i = chunk + static_cast<size_t>(byte);
            if (i <= w) square(static_cast<int>(i), j, upper, lower, topIds, bottomIds, sideIds);
          }
        } else {
          for (size_t i = chunk; i < std::min(chunk + 8, w + 1); ++i) {
            square(static_cast<int>(i), j, upper, lower, topIds, bottomIds, sideIds);
          }
        }
      }
    }
  }

  //! Every closed outline as a list of keys with the class it belongs to, each starting at
  //! its lowest-named vertex and visited in the order of those names, so the result does
  //! not depend on the order vertices were met in.
  template <typename Visit>
  void rings(Visit&& visit) {
    const std::int32_t keys = static_cast<std::int32_t>(keyCount());
    std::vector<std::uint8_t>& visited = tables_.visited;
    visited.assign(static_cast<size_t>(keys), 0);
    std::vector<std::int32_t>& flat = tables_.flat;
    flat.clear();
    struct Found {
      std::int64_t name;
      size_t begin, end;
    };
    std::vector<Found> found;
    for (std::int32_t start = 0; start < keys; ++start) {
      if (next(start) < 0 || visited[start]) continue;
      const size_t begin = flat.size();
      size_t lowest = begin;
      std::int32_t current = start;
      while (!visited[current]) {
        visited[current] = 1;
        if (flat.size() > begin && name(current) < name(flat[lowest])) lowest = flat.size();
        flat.push_back(current);
        current = next(current);
      }
      std::rotate(flat.begin() + static_cast<std::ptrdiff_t>(begin),
                  flat.begin() + static_cast<std::ptrdiff_t>(lowest), flat.end());
      found.push_back({name(flat[begin]), begin, flat.size()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    for (const Found& ring : found) {
      const std::span<const std::int32_t> keys(flat.data() + ring.begin, ring.end - ring.begin);
      visit(keys, classOfKey(keys.front()));
    }
  }

  GridPoint point(std::int32_t key) const {
    const Vertex& vertex = tables_.vertices[key >> 1];
    return {vertex.x2 * 0.5, vertex.y2 * 0.5};
  }
  size_t keyCount() const { return tables_.vertices.size() * 2; }

  //! The vertex's place in the padded grid's numbering: row-major horizontal sides first.
  std::int64_t vertexName(std::int32_t key) const { return tables_.vertices[key >> 1].name; }

  //! The class on the other side of the outline at this vertex (0 for no class).
  std::uint8_t otherClass(std::int32_t key) const {
    return tables_.vertices[key >> 1].classes[(key & 1) ^ 1];
  }

  //! A vertex where the outline may not be simplified away: it sits at a saddle, or the
  //! neighbouring class's outline does not run along this one on both sides of it.
  bool isNode(std::int32_t key) const {
    if (tables_.vertices[key >> 1].forced) return true;
    if (otherClass(key) == 0) return false;
    const std::int32_t other = key ^ 1;
    return (next(key) >> 1) != (prev(other) >> 1) || (prev(key) >> 1) != (next(other) >> 1);
  }

 private:
  struct Vertex {
    std::int32_t x2, y2;  // twice the position: every coordinate is a whole or half number
    std::int64_t name;
    std::array<std::int32_t, 2> next;  // by slot: the key the outline goes on to, or -1
    std::array<std::int32_t, 2> prev;
    std::array<std::uint8_t, 2> classes;  // of the two cell centres it sits between
    bool forced;
  };

  std::int32_t next(std::int32_t key) const { return tables_.vertices[key >> 1].next[key & 1]; }
  std::int32_t prev(std::int32_t key) const { return tables_.vertices[key >> 1].prev[key & 1]; }

  void square(int i, int j, const std::vector<std::uint8_t>& upper,
              const std::vector<std::uint8_t>& lower, std::vector<std::int32_t>& topIds,
              std::vector<std::int32_t>& bottomIds, std::vector<std::int32_t>& sideIds) {
    const std::uint8_t tl = upper[i], tr = upper[i + 1], br = lower[i + 1], bl = lower[i];
    if (tl == tr && tr == br && br == bl) return;
    const std::int64_t verticalRow = horizontalCount_ + static_cast<std::int64_t>(j) * (width_ + 2);
    // The vertex on each edge (top, right, bottom, left), named on first use.
    auto vertexOn = [&](int edge) {
      switch (edge) {
        case kTop:
          return vertex(topIds[i], 2 * i, 2 * j - 1,
                        static_cast<std::int64_t>(j) * (width_ + 1) + i, tl, tr);
        case kRight:
          return vertex(sideIds[i + 1], 2 * i + 1, 2 * j, verticalRow + i + 1, tr, br);
        case kBottom:
          return vertex(bottomIds[i], 2 * i, 2 * j + 1,
                        static_cast<std::int64_t>(j + 1) * (width_ + 1) + i, bl, br);
        default:
          return vertex(sideIds[i], 2 * i - 1, 2 * j, verticalRow + i, tl, bl);
      }
    };
    const std::array<std::uint8_t, 4> corners = {tl, tr, br, bl};
    const int equal = (tl == tr) | (tl == br) << 1 | (tl == bl) << 2 | (tr == br) << 3 |
                      (tr == bl) << 4 | (br == bl) << 5;
    const Partition& partition = kPartitions[equal];
    for (int group = 0; group < partition.count; ++group) {
      const std::uint8_t cls = corners[partition.first[group]];
      if (cls == 0) continue;
      const int bits = partition.bits[group];
      const Case& entry = kCases[bits];
      const bool saddle = bits == 5 || bits == 10;
      for (int seg_idx = 0; seg_idx < entry.count; ++seg_idx) {
        const std::int32_t from = vertexOn(entry.segments[seg_idx].from);
        const std::int32_t to = vertexOn(entry.segments[seg_idx].to);
        const std::int32_t fromKey = key(from, cls), toKey = key(to, cls);
        tables_.vertices[fromKey >> 1].next[fromKey & 1] = toKey;
        tables_.vertices[toKey >> 1].prev[toKey & 1] = fromKey;
        if (saddle) tables_.vertices[from].forced = tables_.vertices[to].forced = true;
      }
    }
  }

  std::int32_t vertex(std::int32_t& slot, std::int32_t x2, std::int32_t y2, std::int64_t name,
                      std::uint8_t first, std::uint8_t second) {
    if (slot < 0) {
      slot = static_cast<std::int32_t>(tables_.vertices.size());
      tables_.vertices.push_back({x2, y2, name, {-1, -1}, {-1, -1}, {first, second}, false});
    }
    return slot;
  }

  std::int32_t key(std::int32_t vertex, std::uint8_t cls) const {
    return vertex * 2 + (tables_.vertices[vertex].classes[0] == cls ? 0 : 1);
  }
  std::uint8_t classOfKey(std::int32_t key) const { return tables_.vertices[key >> 1].classes[key & 1]; }
  //! Orders keys as the padded grid's numbering does, whatever order they were met in.
  std::int64_t name(std::int32_t key) const { return vertexName(key) * 2 + (key & 1); }

  const std::vector<std::uint8_t>& labels_;
  int width_;
  int height_;
  std::int64_t horizontalCount_ = 0;
  // Tables reused from call to call on this thread: fresh pages cost more than the tracing.
  struct Scratch {
    std::vector<Vertex> vertices;
    std::vector<std::uint8_t> visited;
    std::vector<std::int32_t> flat;  // the rings' keys one after the other
  };
  static Scratch& scratch() {
    thread_local Scratch tables;
    return tables;
  }
  Scratch& tables_;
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
  GridRing simplified;  // empty when the ring stays as traced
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
  // Every ring cut into pieces at its nodes, each piece simplified on its own.
  struct Piece {
    size_t first = 0, last = 0;  // positions in the ring's keys; `last` may be the start again
    std::int32_t inner = -1;     // a key strictly inside the piece, when it has one
    GridRing kept;               // simplified points after the first, the last included
  };
  struct WorkRing {
    std::uint8_t cls = 0;
    std::vector<std::int32_t> keys;  // from the first node on, when simplified
    std::vector<Piece> pieces;
    bool simplified = false;
    TracedRing ring;
  };
  std::vector<WorkRing> work;
  std::vector<std::int32_t> ringOfKey(tracer.keyCount(), -1);
  std::vector<GridPoint> piece;
  tracer.rings([&](std::span<const std::int32_t> keys, std::uint8_t cls) {
    if (cls == 0 || cls > result.size()) return;
    WorkRing& entry = work.emplace_back();
    entry.cls = cls;
    for (std::int32_t key : keys) ringOfKey[key] = static_cast<std::int32_t>(work.size() - 1);
    entry.ring.traced.reserve(keys.size());
    for (std::int32_t key : keys) entry.ring.traced.push_back(tracer.point(key));
    entry.ring.tracedArea = signedArea(entry.ring.traced);
    if (options.simplifyTolerance <= 0 || keys.size() <= 4) return;

    // Start at a node (or, for a ring without one, at its lowest vertex) so pieces are
    // the same whichever class walks them.
    size_t startIdx = keys.size();
    for (size_t key_idx = 0; key_idx < keys.size() && startIdx == keys.size(); ++key_idx) {
      if (tracer.isNode(keys[key_idx])) startIdx = key_idx;
    }
    const bool closedPiece = startIdx == keys.size();
    if (closedPiece) {
      startIdx = std::min_element(keys.begin(), keys.end(), [&](auto a, auto b) {
                   return tracer.vertexName(a) < tracer.vertexName(b);
                 }) - keys.begin();
    }
    std::vector<std::int32_t>& rotated = entry.keys;
    rotated.assign(keys.begin() + startIdx, keys.end());
    rotated.insert(rotated.end(), keys.begin(), keys.begin() + startIdx);
    size_t pieceStart = 0, keptCount = 0;
    for (size_t key_idx = 1; key_idx <= rotated.size(); ++key_idx) {
      const bool end = key_idx == rotated.size();
      if (!end && (closedPiece || !tracer.isNode(rotated[key_idx]))) continue;
      piece.clear();
      for (size_t point_idx = pieceStart; point_idx < key_idx; ++point_idx) {
        piece.push_back(tracer.point(rotated[point_idx]));
      }
      piece.push_back(tracer.point(rotated[key_idx % rotated.size()]));
      Piece& cut = entry.pieces.emplace_back();
      cut.first = pieceStart;
      cut.last = key_idx;
      // A piece's inner vertices all lie between the same two classes; its ends may not.
      if (key_idx - pieceStart >= 2) cut.inner = rotated[pieceStart + 1];
      const std::uint8_t other = cut.inner >= 0 ? tracer.otherClass(cut.inner) : 0;
      bool reversed = other != 0 && other < cls;
      if (closedPiece && reversed) {
        // The lower class walks this ring the other way round from the same lowest vertex.
        std::reverse(piece.begin() + 1, piece.end() - 1);
        GridRing kept{piece.front()};
        douglasPeucker(piece, 0, piece.size() - 1, toleranceSquared, kept);
        std::reverse(kept.begin() + 1, kept.end() - 1);
        cut.kept.assign(kept.begin() + 1, kept.end());
      } else {
        simplifyPiece(piece, reversed && !closedPiece, toleranceSquared, cut.kept);
      }
      keptCount += cut.kept.size();
      pieceStart = key_idx;
    }
    entry.simplified = keptCount >= 3;  // the start comes back as the last piece's end
  });

  // A ring kept as traced keeps its shared borders traced on the other side too, so the
  // two classes still meet along the same vertices. A ring that simplification would
  // flatten or turn inside out is kept as traced, which may in turn restore borders of its
  // neighbours: repeat until nothing changes (rings only ever go back to traced).
  auto assemble = [&](WorkRing& entry) {
    GridRing& simplified = entry.ring.simplified;
    simplified.assign(1, tracer.point(entry.keys.front()));
    for (const Piece& cut : entry.pieces) {
      const std::int32_t neighbour =
          cut.inner >= 0 && tracer.otherClass(cut.inner) != 0 ? ringOfKey[cut.inner ^ 1] : -1;
      if (neighbour >= 0 && !work[neighbour].simplified) {
        for (size_t key_idx = cut.first + 1; key_idx <= cut.last; ++key_idx) {
          simplified.push_back(tracer.point(entry.keys[key_idx % entry.keys.size()]));
        }
      } else {
        simplified.insert(simplified.end(), cut.kept.begin(), cut.kept.end());
      }
    }
    simplified.pop_back();  // the closing position
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (WorkRing& entry : work) {
      if (!entry.simplified) continue;
      assemble(entry);
      if (signedArea(entry.ring.simplified) * entry.ring.tracedArea <= 0) {
        entry.simplified = false;
        entry.ring.simplified.clear();
        changed = true;
      }
    }
  }
  for (WorkRing& entry : work) {
    TracedRing& ring = entry.ring;
    ring.minX = ring.maxX = ring.traced.front().x;
    ring.minY = ring.maxY = ring.traced.front().y;
    for (const GridPoint& point : ring.traced) {
      ring.minX = std::min(ring.minX, point.x);
      ring.maxX = std::max(ring.maxX, point.x);
      ring.minY = std::min(ring.minY, point.y);
      ring.maxY = std::max(ring.maxY, point.y);
    }
  }
  std::vector<std::vector<TracedRing>> outers(result.size()), holes(result.size());
  for (WorkRing& entry : work) {
    (entry.ring.tracedArea > 0 ? outers : holes)[entry.cls - 1].push_back(std::move(entry.ring));
  }

  for (size_t class_idx = 0; class_idx < result.size(); ++class_idx) {
    auto& classOuters = outers[class_idx];
    std::vector<GridPolygon> polygons(classOuters.size());
    for (size_t outer_idx = 0; outer_idx < classOuters.size(); ++outer_idx) {
      TracedRing& outer = classOuters[outer_idx];
      if (outer.simplified.empty()) {
        polygons[outer_idx].outer = outer.traced;  // still needed to place the holes
      } else {
        polygons[outer_idx].outer = std::move(outer.simplified);
      }
    }
    // A hole belongs to the smallest outer ring of its class around it.
    for (TracedRing& hole : holes[class_idx]) {
      GridRing& kept = hole.simplified.empty() ? hole.traced : hole.simplified;
      if (options.minRingArea > 0 && std::abs(signedArea(kept)) < options.minRingArea) continue;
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
      if (owner < classOuters.size()) polygons[owner].holes.push_back(std::move(kept));
    }
    for (GridPolygon& polygon : polygons) {
      if (options.minRingArea > 0 && std::abs(signedArea(polygon.outer)) < options.minRingArea) {
        continue;
      }
      result[class_idx].push_back(std::move(polygon));
    }
  }
  return result;
}

}  // namespace terralux::geo
