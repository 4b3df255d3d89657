#pragma once

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! Equatorial radius used for the area shown and stored for fields and zones (metres).
inline constexpr double kAreaEarthRadius = 6378137.0;
//! Mean radius used by the polygon operations' area (metres).
inline constexpr double kOperacoesEarthRadius = 6371008.8;

//! Signed spherical area of a ring in square metres (negative for counter-clockwise rings);
//! rings of two positions or fewer have area 0. A repeated closing position is harmless.
double ringAreaM2(const Ring& ring, double earthRadius = kAreaEarthRadius);

//! Area in hectares: outer ring minus holes, floored at 0 per polygon, summed over members.
double areaHa(const AreaGeometry& geometry);

//! The polygon operations' area in square metres: rings without their closing position,
//! mean Earth radius, holes subtracted, members summed. About 0.99777 × areaHa × 10⁴.
double areaOperacoesM2(const AreaGeometry& geometry);

}  // namespace terralux::geo
