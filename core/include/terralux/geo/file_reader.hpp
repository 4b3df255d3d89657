#pragma once

#include <string>
#include <vector>

#include "terralux/geo/casamento.hpp"
#include "terralux/geo/zone_list.hpp"

namespace terralux::geo {

//! One file picked by the user: its name (only the extension matters) and its bytes.
struct ArquivoEntrada {
  std::string nome;
  std::string conteudo;
};

//! Reads a file set into a collection: a .kml first, else a .geojson, else a .json, else
//! a .shp with its .dbf (and .prj when present). Extensions compare in lower case; when
//! two files share one the later counts; .shx and .cpg are ignored. Throws UserError with
//! the message the page shows (unknown set, shapefile without .dbf, unreadable content).
nlohmann::json lerColecaoDeArquivos(const std::vector<ArquivoEntrada>& arquivos);

//! The zone list of a file set (coordinate check included).
ListaZonas lerArquivosZonas(const std::vector<ArquivoEntrada>& arquivos);

//! Points of a file set with the columns offered to the user.
struct ListaPontos {
  std::vector<PontoColeta> pontos;
  //! Every property key of every point, style keys left out, pt-BR order.
  std::vector<std::string> campos;
};

void to_json(nlohmann::json& out, const ListaPontos& lista);

//! Every Point feature (and each position of a MultiPoint, sharing its properties).
ListaPontos lerArquivosPontos(const std::vector<ArquivoEntrada>& arquivos);

}  // namespace terralux::geo
