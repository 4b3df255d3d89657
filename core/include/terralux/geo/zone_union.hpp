#pragma once

#include <optional>
#include <vector>

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! Union of several areas by GEOS: one Polygon when the result is one piece, a
//! MultiPolygon otherwise, none when it is empty. Invalid input (self-intersections) is
//! repaired before the union rather than refused.
std::optional<AreaGeometry> uniteAreas(const std::vector<AreaGeometry>& areas);

//! The field boundary from its zone features: no features: none; one: that feature as it
//! stands; several: one feature with empty properties holding the union of their area
//! geometries (features without an area are left out), or none when nothing remains.
std::optional<nlohmann::json> uniaoZonas(const std::vector<nlohmann::json>& features);

}  // namespace terralux::geo
