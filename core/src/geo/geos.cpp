/*
 * Wraps the reentrant GEOS C API for the geo code. Each thread gets its own GEOS context on first
 * use, and that context's error handler keeps the latest message so failures become GeosError with
 * text. Conversions run both ways: toGeos builds GEOS polygons and multipolygons from Polygon and
 * AreaGeometry, areaFromGeos walks a GEOS geometry back into polygons, and fromGeoJson and
 * toGeoJson go through the GEOS GeoJSON reader and writer. Raw GEOS pointers are handed to
 * GeometryPtr and the other deleters, which destroy them through the context of the thread running
 * the deleter.
 */
#include "terralux/geo/geos.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "terralux/text/json.hpp"

namespace terralux::geo::geos {

namespace {

// Owns one GEOS context handle and the last error text reported through it. Copying is deleted
// because the handler keeps this object's address as userdata.
struct ThreadContext {
  GEOSContextHandle_t handle = nullptr;
  std::string lastError;

  ThreadContext() {
    handle = GEOS_init_r();
    GEOSContext_setErrorMessageHandler_r(
        handle,
        [](const char* message, void* userdata) {
          // GEOS hands back the registered this pointer, so each message overwrites lastError of
          // the context that raised it. A null message stores an empty string.
          static_cast<ThreadContext*>(userdata)->lastError = message ? message : "";
        },
        this);
    // Notices go to a handler that does nothing.
    GEOSContext_setNoticeMessageHandler_r(
        handle, [](const char*, void*) {}, nullptr);
  }
  ~ThreadContext() { GEOS_finish_r(handle); }
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
};

ThreadContext& threadContext() {
  // Each thread builds its context on its first call, and the context is finished when the thread
  // exits.
  thread_local ThreadContext instance;
  return instance;
}

bool finite(const Position& position) {
  return std::isfinite(position.lon) && std::isfinite(position.lat);
}

//! A closed GEOS ring, or null when the ring cannot be one.
GEOSGeometry* makeRing(const Ring& ring) {
  auto handle = context();
  std::vector<double> xy;
  // Two extra doubles are reserved for the closing point added below.
  xy.reserve(ring.size() * 2 + 2);
  for (const Position& position : ring) {
    // A single non-finite coordinate rejects the whole ring.
    if (!finite(position)) return nullptr;
    xy.push_back(position.lon);
    xy.push_back(position.lat);
  }
  // An open ring is closed by repeating its first position. A ring that is already closed is left
  // as is.
  if (ring.size() >= 1 &&
      (ring.front().lon != ring.back().lon || ring.front().lat != ring.back().lat)) {
    xy.push_back(ring.front().lon);
    xy.push_back(ring.front().lat);
  }
  const unsigned size = static_cast<unsigned>(xy.size() / 2);
  // A GEOS linear ring needs at least four points including the closing one. Three open positions
  // become four after closing and pass, while two become three and give null.
  if (size < 4) return nullptr;
  GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(handle, xy.data(), size, 0, 0);
  if (!sequence) throw GeosError(lastError());
  GEOSGeometry* linear = GEOSGeom_createLinearRing_r(handle, sequence);  // takes the sequence
  if (!linear) throw GeosError(lastError());
  return linear;
}

//! Null when the outer ring cannot be built.
GEOSGeometry* makePolygon(const Polygon& polygon) {
  auto handle = context();
  if (polygon.empty()) return nullptr;
  GeometryPtr shell(makeRing(polygon.front()));
  if (!shell) return nullptr;
  std::vector<GEOSGeometry*> holes;
  try {
    for (size_t ring_idx = 1; ring_idx < polygon.size(); ++ring_idx) {
      // Holes that cannot be built are skipped, and the polygon is built without them.
      if (GEOSGeometry* hole = makeRing(polygon[ring_idx])) holes.push_back(hole);
    }
  } catch (...) {
    // If a later ring throws, the holes built so far are freed here because nothing owns them yet.
    // The shell is freed by its GeometryPtr.
    for (GEOSGeometry* hole : holes) GEOSGeom_destroy_r(handle, hole);
    throw;
  }
  // The release hands the shell to GEOS together with the hole pointers. The polygon takes
  // ownership of all of its rings.
  GEOSGeometry* result = GEOSGeom_createPolygon_r(handle, shell.release(), holes.data(),
                                                  static_cast<unsigned>(holes.size()));
  if (!result) throw GeosError(lastError());
  return result;
}

void collectPolygons(GEOSContextHandle_t handle, const GEOSGeometry* geometry,
                     std::vector<Polygon>& out) {
  // Multipolygons and collections are flattened recursively into out in member order. Points,
  // lines and empty polygons add nothing.
  const int type = GEOSGeomTypeId_r(handle, geometry);
  if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
    const int count = GEOSGetNumGeometries_r(handle, geometry);
    for (int member_idx = 0; member_idx < count; ++member_idx) {
      collectPolygons(handle, GEOSGetGeometryN_r(handle, geometry, member_idx), out);
    }
    return;
  }
  if (type != GEOS_POLYGON || GEOSisEmpty_r(handle, geometry) == 1) return;
  auto readRing = [&](const GEOSGeometry* ring) {
    Ring positions;
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(handle, ring);
    unsigned size = 0;
    if (!sequence || !GEOSCoordSeq_getSize_r(handle, sequence, &size)) throw GeosError(lastError());
    positions.reserve(size);
    for (unsigned point_idx = 0; point_idx < size; ++point_idx) {
      double x = 0;
      double y = 0;
      // Only X and Y are read, so positions come back without altitude.
      GEOSCoordSeq_getXY_r(handle, sequence, point_idx, &x, &y);
      positions.push_back({x, y, std::nullopt});
    }
    return positions;
  };
  Polygon polygon;
  polygon.push_back(readRing(GEOSGetExteriorRing_r(handle, geometry)));
  const int holes = GEOSGetNumInteriorRings_r(handle, geometry);
  for (int hole_idx = 0; hole_idx < holes; ++hole_idx) {
    polygon.push_back(readRing(GEOSGetInteriorRingN_r(handle, geometry, hole_idx)));
  }
  out.push_back(std::move(polygon));
}

}  // namespace

// Every function here uses the calling thread's handle.
GEOSContextHandle_t context() { return threadContext().handle; }

// Returns a copy of the message kept from this thread's most recent GEOS error.
std::string lastError() { return threadContext().lastError; }

void GeometryDeleter::operator()(GEOSGeometry* geometry) const {
  if (geometry) GEOSGeom_destroy_r(context(), geometry);
}

void PreparedDeleter::operator()(const GEOSPreparedGeometry* prepared) const {
  if (prepared) GEOSPreparedGeom_destroy_r(context(), prepared);
}

void CoordSeqDeleter::operator()(GEOSCoordSequence* sequence) const {
  if (sequence) GEOSCoordSeq_destroy_r(context(), sequence);
}

// Turns a null result into GeosError prefixed with what, for example "ponto: " followed by the
// GEOS message. Otherwise it takes ownership.
GeometryPtr checked(GEOSGeometry* raw, const char* what) {
  if (!raw) throw GeosError(std::string(what) + ": " + lastError());
  return GeometryPtr(raw);
}

GeometryPtr toGeos(const Polygon& polygon) {
  GEOSGeometry* built = makePolygon(polygon);
  // A polygon whose outer ring cannot be built becomes an empty GEOS polygon rather than an error,
  // so callers can test it for emptiness.
  if (built) return GeometryPtr(built);
  return checked(GEOSGeom_createEmptyPolygon_r(context()), "polígono vazio");
}

GeometryPtr toGeos(const AreaGeometry& geometry) {
  auto handle = context();
  // Only a Polygon kind with exactly one member takes this path. Zero or several members, like any
  // MultiPolygon, build a multipolygon.
  if (geometry.kind == AreaGeometry::Kind::Polygon && geometry.polygons.size() == 1) {
    return toGeos(geometry.polygons.front());
  }
  std::vector<GEOSGeometry*> members;
  try {
    for (const Polygon& polygon : geometry.polygons) {
      // Members that cannot be built are dropped, so the result may have fewer members than the
      // input, or none.
      if (GEOSGeometry* member = makePolygon(polygon)) members.push_back(member);
    }
  } catch (...) {
    for (GEOSGeometry* member : members) GEOSGeom_destroy_r(handle, member);
    throw;
  }
  // The collection takes ownership of the member geometries.
  return checked(GEOSGeom_createCollection_r(handle, GEOS_MULTIPOLYGON, members.data(),
                                             static_cast<unsigned>(members.size())),
                 "multipolígono");
}

GeometryPtr pointToGeos(double lon, double lat) {
  return checked(GEOSGeom_createPointFromXY_r(context(), lon, lat), "ponto");
}

std::optional<AreaGeometry> areaFromGeos(const GEOSGeometry* geometry) {
  if (!geometry) return std::nullopt;
  std::vector<Polygon> polygons;
  collectPolygons(context(), geometry, polygons);
  if (polygons.empty()) return std::nullopt;
  if (polygons.size() == 1) return AreaGeometry::polygon(std::move(polygons.front()));
  return AreaGeometry::multiPolygon(std::move(polygons));
}

GeometryPtr fromGeoJson(const nlohmann::json& geometry) {
  auto handle = context();
  GEOSGeoJSONReader* reader = GEOSGeoJSONReader_create_r(handle);
  if (!reader) throw GeosError(lastError());
  // The GEOS reader takes text, so the JSON is dumped first.
  const std::string text = text::dumpJson(geometry);
  GEOSGeometry* raw = GEOSGeoJSONReader_readGeometry_r(handle, reader, text.c_str());
  // The reader is destroyed before the result is checked, so it is freed on failure too.
  GEOSGeoJSONReader_destroy_r(handle, reader);
  return checked(raw, "GeoJSON");
}

nlohmann::json toGeoJson(const GEOSGeometry* geometry) {
  auto handle = context();
  GEOSGeoJSONWriter* writer = GEOSGeoJSONWriter_create_r(handle);
  if (!writer) throw GeosError(lastError());
  // An indent of -1 asks the writer for compact output.
  char* raw = GEOSGeoJSONWriter_writeGeometry_r(handle, writer, geometry, -1);
  GEOSGeoJSONWriter_destroy_r(handle, writer);
  if (!raw) throw GeosError(lastError());
  std::string text(raw);
  // The text was allocated by GEOS, so it is copied and then released with GEOSFree_r.
  GEOSFree_r(handle, raw);
  return nlohmann::json::parse(text);
}

// Area in squared coordinate units, for example square degrees for lon/lat input.
double planarArea(const GEOSGeometry* geometry) {
  double area = 0;
  if (!GEOSArea_r(context(), geometry, &area)) throw GeosError(lastError());
  return area;
}

}  // namespace terralux::geo::geos
