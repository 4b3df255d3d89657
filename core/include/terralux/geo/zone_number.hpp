#pragma once

#include <optional>

#include "terralux/geo/zone_list.hpp"

namespace terralux::geo {

//! Number of a zone for the zones KML points and the sampling plan's markers: its
//! `numero` property (lab-text number rule), else the first digits of its name, else of
//! its id, else position + 1 (position is 0-based).
double numeroZona(const Zona& zona, size_t posicao);

//! Number drawn inside a zone on the result map, from a feature's properties: `numero`,
//! else a display name such as "Zona 03", "Talhão 2" or "12", else an id "zona-N";
//! none otherwise ("Zona Norte", "Zona 10 A").
std::optional<double> numeroRotuloMapa(const nlohmann::json& propriedades);

}  // namespace terralux::geo
