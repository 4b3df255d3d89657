/*
 * Builds and caches PROJ transforms from WKT text to WGS 84 longitude/latitude. Each thread owns
 * one ProjThreadState, created on first use, which holds its PROJ context, whether proj.db was
 * found, and a cache keyed by the exact WKT text. fromWkt builds each transform on the calling
 * thread's context. toWgs84 then converts single positions and keeps the altitude.
 */
#include "terralux/geo/proj.hpp"

#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "terralux/error.hpp"

namespace terralux::geo {

struct PrjTransform::Impl {
  PJ_CONTEXT* context = nullptr;
  PJ* transform = nullptr;
  // Only the transform is destroyed; the context belongs to the thread state.
  ~Impl() {
    if (transform) proj_destroy(transform);
  }
};

namespace {

// Cached transforms per thread; a handful of distinct .prj texts is the normal case.
constexpr size_t kMaxCachedTransforms = 32;

struct ProjThreadState {
  PJ_CONTEXT* context = nullptr;
  bool databaseFound = false;
  std::unordered_map<std::string, std::shared_ptr<const PrjTransform>> cache;

  ProjThreadState() {
    context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE);
    proj_context_set_enable_network(context, 0);
    databaseFound = proj_context_get_database_path(context) != nullptr;
    // When PROJ finds no database by itself, PROJ_DATA, then PROJ_LIB, then a fixed system path
    // are tried, stopping at the first that exists and is accepted.
    if (!databaseFound) {
      for (const char* variable : {"PROJ_DATA", "PROJ_LIB"}) {
        const char* folder = std::getenv(variable);
        if (folder && tryDatabase(std::filesystem::path(folder) / "proj.db")) return;
      }
      tryDatabase("/usr/share/proj/proj.db");
    }
  }
  ~ProjThreadState() {
    // The cache is emptied before the context is destroyed, so transforms held only by the cache
    // are released while their context still exists.
    cache.clear();
    proj_context_destroy(context);
  }
  ProjThreadState(const ProjThreadState&) = delete;
  ProjThreadState& operator=(const ProjThreadState&) = delete;

  bool tryDatabase(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return false;
    databaseFound = proj_context_set_database_path(context, path.c_str(), nullptr, nullptr) == 1;
    return databaseFound;
  }
};

ProjThreadState& threadState() {
  thread_local ProjThreadState state;
  return state;
}

struct PjHolder {
  PJ* pj = nullptr;
  ~PjHolder() {
    if (pj) proj_destroy(pj);
  }
};

}  // namespace

PrjTransform::PrjTransform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PrjTransform::~PrjTransform() = default;

std::shared_ptr<const PrjTransform> PrjTransform::fromWkt(std::string_view wkt) {
  ProjThreadState& state = threadState();
  if (!state.databaseFound) {
    throw UserError(
        "A base de sistemas de coordenadas (proj.db) não foi encontrada; não é possível "
        "reprojetar o shapefile.");
  }
  std::string key(wkt);
  // An entry may be a null pointer, because failed builds are cached too and the same WKT is not
  // parsed again.
  if (auto cached = state.cache.find(key); cached != state.cache.end()) return cached->second;

  std::shared_ptr<const PrjTransform> built;
  PJ_CONTEXT* context = state.context;
  PROJ_STRING_LIST warnings = nullptr;
  PROJ_STRING_LIST errors = nullptr;
  PjHolder source{proj_create_from_wkt(context, key.c_str(), nullptr, &warnings, &errors)};
  proj_string_list_destroy(warnings);
  proj_string_list_destroy(errors);
  // Only WKT describing a CRS is used; anything else leaves built null.
  if (source.pj && proj_is_crs(source.pj)) {
    PjHolder target{proj_create(context, "EPSG:4326")};
    PjHolder raw{
        target.pj ? proj_create_crs_to_crs_from_pj(context, source.pj, target.pj, nullptr, nullptr)
                  : nullptr};
    if (raw.pj) {
      // Longitude first whatever the authorities' axis order says.
      PJ* normalized = proj_normalize_for_visualization(context, raw.pj);
      if (normalized) {
        auto impl = std::make_unique<Impl>();
        impl->context = context;
        impl->transform = normalized;
        built.reset(new PrjTransform(std::move(impl)));
      }
    }
  }
  proj_errno_reset(nullptr);
  // At the limit the whole cache is dropped, while transforms already handed out live on through
  // their shared pointers.
  if (state.cache.size() >= kMaxCachedTransforms) state.cache.clear();
  state.cache.emplace(std::move(key), built);
  return built;
}

std::optional<Position> PrjTransform::toWgs84(const Position& position) const {
  if (!std::isfinite(position.lon) || !std::isfinite(position.lat)) return std::nullopt;
  PJ_COORD in = proj_coord(position.lon, position.lat, 0, 0);
  PJ_COORD out = proj_trans(impl_->transform, PJ_FWD, in);
  // Non-finite output or HUGE_VAL marks a failed transform. Its error number is reset so it does
  // not carry over to the next call.
  if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y) || out.xy.x == HUGE_VAL) {
    proj_errno_reset(impl_->transform);
    return std::nullopt;
  }
  return Position{out.xy.x, out.xy.y, position.alt};
}

}  // namespace terralux::geo
