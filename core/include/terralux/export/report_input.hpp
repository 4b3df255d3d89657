#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "terralux/export/map_zone.hpp"

namespace terralux::exporting {

//! An image handed to a report: a data URL with its pixel size.
struct ImagemRelatorio {
  std::string dataUrl;
  double w = 0;
  double h = 0;
};
void to_json(nlohmann::json& j, const ImagemRelatorio& imagem);
void from_json(const nlohmann::json& j, ImagemRelatorio& imagem);

//! One zone's surface soil values in the report's soil table.
struct LinhaSolo {
  std::string zona;
  std::optional<double> ph, v, p, k, ca, mg, m;
};
void from_json(const nlohmann::json& j, LinhaSolo& linha);

//! Everything the recommendation report prints.
struct RelatorioEntrada {
  std::string org;
  std::optional<ImagemRelatorio> logo;
  std::optional<ImagemRelatorio> mapaImg;
  std::string produtor;
  std::optional<std::string> documento;
  std::string fazenda;
  std::optional<std::string> local;
  std::optional<std::string> talhao;
  std::optional<double> areaHa;
  std::string nomeAnalise;
  std::optional<std::string> rt;
  std::optional<std::string> assinadoEm;  //!< ISO time
  std::vector<ZonaMapa> zonas;
  std::vector<std::string> camposDose;    //!< "{product} ({unit})"
  std::optional<std::vector<LinhaSolo>> analiseSolo;
  std::optional<std::string> campoCor;
};
void from_json(const nlohmann::json& j, RelatorioEntrada& entrada);

//! One analysis of the field's history: its label and its field averages by attribute key.
struct ItemHistorico {
  std::string rotulo;
  std::map<std::string, double> laudo;
};
void from_json(const nlohmann::json& j, ItemHistorico& item);

//! Everything the field evolution report prints; `itens` oldest first.
struct HistoricoEntrada {
  std::string nomeTalhao;
  std::optional<ImagemRelatorio> logo;
  std::vector<ItemHistorico> itens;
};
void from_json(const nlohmann::json& j, HistoricoEntrada& entrada);

}  // namespace terralux::exporting
