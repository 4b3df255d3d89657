#pragma once

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! Even–odd test with x = longitude, y = latitude in the plane. A point inside a hole is
//! outside; a MultiPolygon contains the point when any member does. Points exactly on an
//! edge may fall on either side.
bool pointInPolygon(double lon, double lat, const AreaGeometry& geometry);

//! The same over a GeoJSON geometry object: anything but a Polygon or MultiPolygon (null
//! included) contains nothing.
bool pointInPolygon(double lon, double lat, const nlohmann::json& geometry);

}  // namespace terralux::geo
