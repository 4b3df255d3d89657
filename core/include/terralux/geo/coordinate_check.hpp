#pragma once

#include <optional>

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! `tipo` of the warning for data that does not look like WGS84 longitude/latitude.
inline constexpr const char* kAvisoForaDeWgs84 = "fora_de_wgs84";

//! Flags a feature collection holding a position outside [-180, 180] × [-90, 90] (or NaN),
//! typically a projected file read without its .prj. At most one warning; it only warns.
std::optional<Aviso> verificarCoordenadas(const nlohmann::json& featureCollection);

}  // namespace terralux::geo
