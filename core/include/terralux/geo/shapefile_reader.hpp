#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace terralux::geo {

//! Reads a shapefile's .shp and .dbf bytes, and its .prj WKT when there is one, into a
//! GeoJSON FeatureCollection. Records are read one after another from byte 100 (the .shx
//! is not needed); feature i gets record i's geometry and DBF row i's attributes. Point,
//! polyline, polygon and multipoint types (plain, Z and M) are read; coordinates are
//! converted to WGS84 lon/lat through the .prj, or kept as they are without one (or when
//! PROJ cannot read it). Throws UserError for another shape type or a corrupt file.
nlohmann::json lerShapefile(std::string_view shp, std::string_view dbf,
                            std::optional<std::string_view> prj);

//! The DBF rows alone, each a map of field name to value: N/F/O numbers (blank: NaN), D
//! dates as "YYYY-MM-DD" text, L booleans, anything else trimmed UTF-8 text.
nlohmann::json lerDbf(std::string_view dbf);

}  // namespace terralux::geo
