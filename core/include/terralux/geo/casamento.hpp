#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terralux/geo/zone_list.hpp"

// Which soil sample belongs to which zone: by a link field, by GPS points, by hand, and
// the rule that combines them into the stored match record.
namespace terralux::geo {

struct Par {
  std::string zonaId;
  std::string identificacao;
  friend bool operator==(const Par&, const Par&) = default;
};

struct Ambiguo {
  std::string zonaId;
  std::vector<std::string> candidatos;
  friend bool operator==(const Ambiguo&, const Ambiguo&) = default;
};

//! The match record stored with an analysis.
struct Casamento {
  std::vector<Par> pares;
  std::vector<std::string> zonasSemPar;     //!< zone order
  std::vector<std::string> amostrasSemPar;  //!< laudo order
  std::vector<Ambiguo> ambiguos;            //!< always empty once combined
};

void to_json(nlohmann::json& out, const Par& par);
void from_json(const nlohmann::json& in, Par& par);
void to_json(nlohmann::json& out, const Ambiguo& ambiguo);
void from_json(const nlohmann::json& in, Ambiguo& ambiguo);
void to_json(nlohmann::json& out, const Casamento& casamento);
void from_json(const nlohmann::json& in, Casamento& casamento);

//! A collection point read from a file (point file reader).
struct PontoColeta {
  Position coord;
  nlohmann::json propriedades = nlohmann::json::object();
};

void to_json(nlohmann::json& out, const PontoColeta& ponto);
void from_json(const nlohmann::json& in, PontoColeta& ponto);

//! Zone id → identification, in the order the points set them.
using MapaEscolhas = std::vector<std::pair<std::string, std::string>>;

struct CasamentoPontos {
  MapaEscolhas mapa;
  int pontosForaDeZona = 0;
  int pontosSemAmostra = 0;
  int pontosEmConflito = 0;
};

//! {mapa: {zonaId: identificacao}, pontosForaDeZona, pontosSemAmostra, pontosEmConflito}
void to_json(nlohmann::json& out, const CasamentoPontos& resultado);

//! Pairs each zone whose link value (the property `campo` as text, or the zone id when
//! `campo` is none or empty) names exactly one sample identification, compared in
//! identification normal form; several candidates make the zone ambiguous.
Casamento casarPorCampo(const std::vector<Zona>& zonas,
                        const std::vector<std::string>& identificacoes,
                        const std::optional<std::string>& campo);

//! Puts each point's identification (its property `coluna`) in the first zone containing
//! it; the last point in a zone wins, and a different earlier one counts as a conflict.
CasamentoPontos casarPorPontos(const std::vector<Zona>& zonas,
                               const std::vector<PontoColeta>& pontos,
                               const std::vector<std::string>& identificacoes,
                               const std::optional<std::string>& coluna);

//! The stored record: link-field pairs, overridden in order by `escolhas` (GPS entries
//! first, then manual ones; the empty text removes a zone's pair).
Casamento combinarCasamentos(const std::vector<Zona>& zonas,
                             const std::vector<std::string>& identificacoes,
                             const Casamento& porCampo, const MapaEscolhas& escolhas);

//! The link field giving the most pairs (the empty text meaning the zone id), else the
//! first property key that looks like an identification column, else the zone id.
std::string escolherCampoLigacao(const std::vector<Zona>& zonas,
                                 const std::vector<std::string>& identificacoes);

//! Default point column for matching by points: the first that looks like an
//! identification column, else the first, else none.
std::optional<std::string> colunaPontoPadrao(const std::vector<std::string>& colunas);

}  // namespace terralux::geo
