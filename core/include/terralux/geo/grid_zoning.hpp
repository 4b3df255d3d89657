#pragma once

#include <vector>

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! Hard ceiling on the estimate for grid zoning itself: callers that skip the editor's
//! 3000-cell check (the sampling plan) still cannot start a grid that would not finish.
inline constexpr double kMaxCelulasGrade = 10000;

//! Cells a grid of `haCelula` hectares would need over the boundary's box, before any
//! turning or clipping: (box width / cell width) × (box height / cell height), with one
//! degree of latitude taken as 111320 m and one of longitude as 111320 × cos(mid-latitude).
//! Throws UserError for a non-positive size or a boundary without positions.
double estimarCelulasGrade(const AreaGeometry& contorno, double haCelula);

//! Divides a boundary into cells of about `haCelula` hectares: the grid is turned to the
//! orientation of the boundary's minimum-area bounding rectangle, clipped to the boundary,
//! and cut pieces smaller than half a cell are merged into the neighbour they share the
//! longest border with. Cells come column by column from the west (south to north within
//! a column, in the turned frame), followed by the pieces no neighbour could take. An
//! empty list means no grid could be made. Throws UserError for a non-positive size, a
//! boundary that is not in lon/lat or a grid above kMaxCelulasGrade cells.
std::vector<AreaGeometry> zonearGrade(const AreaGeometry& contorno, double haCelula);

namespace detail {

//! Initial great-circle bearing from one position to another, degrees clockwise from
//! north in −180..180.
double bearing(const Position& from, const Position& to);

//! Turns every position about the pivot along rhumb lines: its rhumb distance from the
//! pivot is kept and its rhumb bearing grows by `angle` degrees (clockwise).
AreaGeometry rotateRhumb(const AreaGeometry& geometry, double angle, const Position& pivot);

//! Orientation of the minimum-area bounding rectangle of the geometry's vertices, in
//! degrees, 0 ≤ angle < 90; 0 when the convex hull has fewer than 3 corners.
double gridAngle(const AreaGeometry& geometry);

}  // namespace detail

}  // namespace terralux::geo
