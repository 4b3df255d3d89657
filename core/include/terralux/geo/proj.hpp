#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! Converts X, Y from the coordinate system of a .prj WKT (ESRI style included) to WGS84
//! longitude/latitude. Built once per WKT text and thread (building costs tens of ms) and
//! used only on the thread that asked for it.
class PrjTransform {
 public:
  //! The transform for this WKT, from this thread's cache. None when PROJ cannot read the
  //! text as a coordinate system. Throws UserError when PROJ's database (proj.db) is
  //! missing, since without it ESRI names map silently to a wrong datum.
  static std::shared_ptr<const PrjTransform> fromWkt(std::string_view wkt);

  //! The position in lon/lat; none when PROJ cannot convert it. The altitude is carried.
  std::optional<Position> toWgs84(const Position& position) const;

  ~PrjTransform();
  PrjTransform(const PrjTransform&) = delete;
  PrjTransform& operator=(const PrjTransform&) = delete;

  struct Impl;

 private:
  explicit PrjTransform(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace terralux::geo
