#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "terralux/agro/laudo.hpp"

namespace terralux::agro {

//! A laudo read from a table typed by hand, with what the user should know about it.
struct ResultadoImportacao {
  Laudo laudo;
  std::vector<std::string> avisos;
  std::vector<std::string> erros;
};

//! Field key (`id`, `talhao`, `profundidade`, chemistry keys) → column index.
using MapaColunas = std::map<std::string, int>;

//! Reads rows of cells (text, numbers or null) through the column map: rows without an
//! identification are skipped (with a warning when they hold anything), chemistry values
//! use the typed-number rule, a missing depth is 0–20 cm. Row numbers in messages start at
//! 2, as in a sheet whose first line is the header.
ResultadoImportacao importarTabela(const std::vector<std::vector<nlohmann::json>>& linhas,
                                   const MapaColunas& mapa);

//! Column map from JSON; entries whose index is not a whole number ≥ 0 are left out.
MapaColunas lerMapaColunas(const nlohmann::json& j);

void to_json(nlohmann::json& j, const ResultadoImportacao& r);

}  // namespace terralux::agro
