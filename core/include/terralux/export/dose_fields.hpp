#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "terralux/export/map_zone.hpp"

namespace terralux::exporting {

//! Adds each zone's recommendations to its properties as "{nome} ({unidade})" = dose, replacing
//! a property of that name, and rebuilds the list's feature collection from the zones (one
//! feature per zone; non-area features dropped). `recomendacoesPorZona` maps a zone id to that
//! zone's recommendations ({nome, unidade, dose, …}, doses already overridden by hand).
nlohmann::json mesclarDoses(const nlohmann::json& listaZonas, const nlohmann::json& recomendacoesPorZona);

//! Every property name with a value that reads as a number in at least one zone, in pt-BR order.
std::vector<std::string> camposDose(const std::vector<ZonaMapa>& zonas);

//! The first name containing "dose" (any case), else the first name; none for no names.
std::optional<std::string> campoDosePadrao(const std::vector<std::string>& campos);

}  // namespace terralux::exporting
