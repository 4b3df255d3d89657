#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terralux/export/map_zone.hpp"
#include "terralux/export/palette.hpp"

namespace terralux::exporting {

//! A map written by the dose writers: the zone property `rotulo` read by the lab-text number
//! rule, coloured with the palette `paleta` (the default one when absent).
struct CampoMapa {
  std::string rotulo;
  std::optional<std::string> paleta;
};
void from_json(const nlohmann::json& j, CampoMapa& campo);

//! A named point of the zones KML (one per zone, or a sampling point).
struct PontoKml {
  std::string nome;
  double lon = 0;
  double lat = 0;
};
void from_json(const nlohmann::json& j, PontoKml& ponto);

//! 8 lower-case hex digits in KML order: alpha, blue, green, red.
std::string corKml(const Cor& cor, int alpha = 255);

//! Escapes & < > " ' for KML text.
std::string escaparKml(std::string_view text);

//! Server of the globe viewer's placemark icons (the path after it is fixed).
inline constexpr const char* kHostIconesKml = "https://maps.google.com";

//! The plain zones map, with a folder of points when there are any; the points' icon is
//! "{hostIcones}/mapfiles/kml/shapes/placemark_circle.png".
std::string kmlZonas(const std::vector<ZonaMapa>& zonas, const std::optional<std::string>& talhao,
                     const std::vector<PontoKml>& pontos, std::string_view hostIcones = kHostIconesKml);

//! One folder per map field (radio list, the first visible), zones coloured by dose class.
std::string kmlDoses(const std::vector<ZonaMapa>& zonas, const std::vector<CampoMapa>& campos,
                     const std::optional<std::string>& talhao);

}  // namespace terralux::exporting
