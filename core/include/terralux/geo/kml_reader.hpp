#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace terralux::geo {

//! Converts KML text into a GeoJSON FeatureCollection: every Placemark at any depth (and
//! GroundOverlay / NetworkLink boxes) in document order, MultiGeometry members, names,
//! descriptions, style keys, ExtendedData and typed SimpleData, the placemark's id.
//! Entities are never expanded. Throws UserError when the XML cannot be read.
nlohmann::json kmlParaColecao(std::string_view kml);

}  // namespace terralux::geo
