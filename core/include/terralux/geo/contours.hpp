#pragma once

#include <cstdint>
#include <vector>

namespace terralux::geo {

//! A position in grid units: x grows east from 0 to the grid's width, y grows south from 0
//! to its height; cell (c, r) is the unit square [c, c + 1] × [r, r + 1].
struct GridPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

//! An open ring (the closing position is not repeated).
using GridRing = std::vector<GridPoint>;

//! An outer ring with the holes it contains. Outer rings have a positive shoelace area in
//! grid units (x east, y south), holes a negative one.
struct GridPolygon {
  GridRing outer;
  std::vector<GridRing> holes;
};

struct ContourOptions {
  //! Douglas–Peucker tolerance in grid units; 0 keeps every traced vertex.
  double simplifyTolerance = 0;
  //! Polygons and holes whose (simplified) area is below this are dropped.
  double minRingArea = 0;
};

//! Outlines of every class 1..classCount of a label grid (row-major, `width` × `height`
//! bytes, 0 = no class), traced in one pass by marching squares at level 0.5 over the
//! cell centres with outside the grid counting as 0. Every vertex lies at the midpoint of
//! a cell side: outlines follow cell edges with corners cut diagonally, and cells that
//! touch only at a corner are separate. Result [class − 1] holds that class's polygons.
//!
//! Rings with more than four vertices are simplified piecewise: a border two classes share
//! is simplified once, so neighbouring classes keep identical borders and never overlap; a
//! ring that would keep fewer than 3 vertices stays as traced, and so do the borders other
//! classes share with it.
std::vector<std::vector<GridPolygon>> traceClassOutlines(const std::vector<std::uint8_t>& labels,
                                                         int width, int height, int classCount,
                                                         const ContourOptions& options = {});

//! Shoelace area in grid units (positive for outer rings as traced).
double signedArea(const GridRing& ring);

}  // namespace terralux::geo
