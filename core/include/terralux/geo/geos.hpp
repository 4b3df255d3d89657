#pragma once

// RAII over the GEOS C API, reentrant functions only. Each thread gets its own context on
// first use; a geometry must be destroyed on the thread that made it.
#ifndef GEOS_USE_ONLY_R_API
#define GEOS_USE_ONLY_R_API
#endif
#include <geos_c.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "terralux/geo/geojson.hpp"

namespace terralux::geo::geos {

//! A GEOS call failed; what() holds GEOS's own (English) message. Callers turn it into
//! their user-facing answer.
class GeosError : public std::runtime_error {
 public:
  explicit GeosError(const std::string& message) : std::runtime_error(message) {}
};

//! This thread's GEOS context, created on first use and finished when the thread ends.
GEOSContextHandle_t context();

//! Message of the last GEOS error raised on this thread (empty when none).
std::string lastError();

struct GeometryDeleter {
  void operator()(GEOSGeometry* geometry) const;
};
struct PreparedDeleter {
  void operator()(const GEOSPreparedGeometry* prepared) const;
};
struct CoordSeqDeleter {
  void operator()(GEOSCoordSequence* sequence) const;
};

using GeometryPtr = std::unique_ptr<GEOSGeometry, GeometryDeleter>;
//! Must not outlive the geometry it was prepared from.
using PreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;
using CoordSeqPtr = std::unique_ptr<GEOSCoordSequence, CoordSeqDeleter>;

//! Wraps a GEOS result; throws GeosError (with `what` and GEOS's message) when it is null.
GeometryPtr checked(GEOSGeometry* raw, const char* what);

//! Polygon or MultiPolygon in GEOS. Open rings are closed; rings left with fewer than 4
//! positions or holding a non-finite number are dropped, and so is a polygon whose outer
//! ring is dropped. Throws GeosError only when GEOS itself fails.
GeometryPtr toGeos(const AreaGeometry& geometry);
GeometryPtr toGeos(const Polygon& polygon);
GeometryPtr pointToGeos(double lon, double lat);

//! Every non-empty polygon inside a GEOS geometry (Polygon, MultiPolygon or a collection,
//! at any depth), as one Polygon or a MultiPolygon; none when there is no polygon.
std::optional<AreaGeometry> areaFromGeos(const GEOSGeometry* geometry);

//! Any GeoJSON geometry object into GEOS (GEOS's own reader); throws GeosError when GEOS
//! refuses it.
GeometryPtr fromGeoJson(const nlohmann::json& geometry);
//! A GEOS geometry as a GeoJSON geometry object.
nlohmann::json toGeoJson(const GEOSGeometry* geometry);

//! GEOS's planar area (square degrees for lon/lat input).
double planarArea(const GEOSGeometry* geometry);

}  // namespace terralux::geo::geos
