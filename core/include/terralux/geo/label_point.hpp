#pragma once

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! Where a zone's label goes: the pole of inaccessibility of the polygon in planar degrees
//! (for a MultiPolygon, of the member with the largest outer ring), found to 1/1000 of the
//! smaller side of the outer ring's box. Degenerate input has a defined answer: [0, 0]
//! for a missing or too short outer ring, the box's south-west corner for a flat box.
Position labelPoint(const AreaGeometry& geometry);

//! The same over a GeoJSON geometry object (or null): anything but a Polygon or
//! MultiPolygon gives [0, 0].
Position labelPoint(const nlohmann::json& geometry);

}  // namespace terralux::geo
