#pragma once

#include "terralux/geo/bbox.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "terralux/geo/geojson.hpp"

namespace terralux::exporting {

//! A zone as the map writers read it: the zone of a zone list (`id`, `nome`, `geometry`,
//! `propriedades`) with its geometry decoded once.
struct ZonaMapa {
  std::string id;
  std::optional<std::string> nome;
  std::optional<geo::AreaGeometry> geometria;  //!< none for a missing or unreadable geometry
  nlohmann::json propriedades = nlohmann::json::object();

  //! `nome`, else `id`.
  const std::string& rotulo() const { return nome && !nome->empty() ? *nome : id; }
  //! The property `campo` read by the lab-text number rule.
  std::optional<double> valor(const std::string& campo) const;
};
void from_json(const nlohmann::json& j, ZonaMapa& zona);

//! The zones of a zone list; a missing or non-array input gives none.
std::vector<ZonaMapa> lerZonasMapa(const nlohmann::json& zonas);

//! Box over every zone that has a geometry; none when no zone has a position.
std::optional<geo::BBox> caixaDasZonas(const std::vector<ZonaMapa>& zonas);

}  // namespace terralux::exporting
