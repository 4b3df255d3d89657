/*
 * Pairs map zones with sample identifications and serialises the results to JSON. casarPorCampo
 * links by a zone property, or the zone id, compared after text::normalizarIdentificacao.
 * casarPorPontos instead finds the zone containing each collection point and takes the
 * identification from the point's column. combinarCasamentos overlays user choices on a
 * field-based result, while escolherCampoLigacao tries every property through casarPorCampo to
 * pick the link field. Zones are always reported by id.
 */
#include "terralux/geo/casamento.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "terralux/geo/bbox.hpp"
#include "terralux/geo/point_in_polygon.hpp"
#include "terralux/text/collate_pt_br.hpp"
#include "terralux/text/identificacao.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::geo {

void to_json(nlohmann::json& out, const Par& par) {
  out = {{"zonaId", par.zonaId}, {"identificacao", par.identificacao}};
}
void from_json(const nlohmann::json& in, Par& par) {
  par.zonaId = in.at("zonaId").get<std::string>();
  par.identificacao = in.at("identificacao").get<std::string>();
}
void to_json(nlohmann::json& out, const Ambiguo& ambiguo) {
  out = {{"zonaId", ambiguo.zonaId}, {"candidatos", ambiguo.candidatos}};
}
void from_json(const nlohmann::json& in, Ambiguo& ambiguo) {
  ambiguo.zonaId = in.at("zonaId").get<std::string>();
  ambiguo.candidatos = in.at("candidatos").get<std::vector<std::string>>();
}
void to_json(nlohmann::json& out, const Casamento& casamento) {
  out = {{"pares", casamento.pares},
         {"zonasSemPar", casamento.zonasSemPar},
         {"amostrasSemPar", casamento.amostrasSemPar},
         {"ambiguos", casamento.ambiguos}};
}
void from_json(const nlohmann::json& in, Casamento& casamento) {
  // Missing keys read as empty lists, unlike Par and Ambiguo, whose keys are required.
  casamento.pares = in.value("pares", std::vector<Par>{});
  casamento.zonasSemPar = in.value("zonasSemPar", std::vector<std::string>{});
  casamento.amostrasSemPar = in.value("amostrasSemPar", std::vector<std::string>{});
  casamento.ambiguos = in.value("ambiguos", std::vector<Ambiguo>{});
}
void to_json(nlohmann::json& out, const PontoColeta& ponto) {
  out = {{"coord", ponto.coord}, {"propriedades", ponto.propriedades}};
}
void from_json(const nlohmann::json& in, PontoColeta& ponto) {
  ponto.coord = in.at("coord").get<Position>();
  // A missing or non-object propriedades becomes an empty object, so later lookups need no type
  // check.
  ponto.propriedades = in.value("propriedades", nlohmann::json::object());
  if (!ponto.propriedades.is_object()) ponto.propriedades = nlohmann::json::object();
}
void to_json(nlohmann::json& out, const CasamentoPontos& resultado) {
  // mapa is held as a list of pairs but written as an object keyed by zone id; casarPorPontos puts
  // each zone id in it only once.
  nlohmann::json mapa = nlohmann::json::object();
  for (const auto& [zonaId, identificacao] : resultado.mapa) mapa[zonaId] = identificacao;
  out = {{"mapa", std::move(mapa)},
         {"pontosForaDeZona", resultado.pontosForaDeZona},
         {"pontosSemAmostra", resultado.pontosSemAmostra},
         {"pontosEmConflito", resultado.pontosEmConflito}};
}

namespace {

//! The link value of a zone: the property as text (missing or null: none) or the zone id.
std::optional<std::string> linkValue(const Zona& zona, const std::optional<std::string>& campo) {
  if (!campo || campo->empty()) return zona.id;
  auto found = zona.propriedades.find(*campo);
  if (found == zona.propriedades.end() || found->is_null()) return std::nullopt;
  return textoDaPropriedade(*found);
}

// Keeps input order and any repeats of an unpaired identification. Identifications offered only to
// ambiguous zones also count as unpaired.
std::vector<std::string> unusedIdentifications(const std::vector<std::string>& identificacoes,
                                               const std::vector<Par>& pares) {
  std::unordered_set<std::string> used;
  for (const Par& par : pares) used.insert(par.identificacao);
  std::vector<std::string> unused;
  for (const std::string& identificacao : identificacoes) {
    if (!used.contains(identificacao)) unused.push_back(identificacao);
  }
  return unused;
}

// Case-insensitive for ASCII: matches exactly "id" or any name containing one of the fragments.
// Example: "ID_Amostra" matches through "amostra"; "Valid" matches nothing.
bool looksLikeIdentificationColumn(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (lower == "id") return true;
  for (const char* part : {"amostra", "identif", "zona", "nome", "name", "ponto", "key"}) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// A zone whose value is blank or has no matching key is left unpaired. A key shared by two or more
// different identifications, such as "Zona 1" and "zona 1", makes the zone ambiguous. Several
// zones may pair with the same identification.
Casamento casarPorCampo(const std::vector<Zona>& zonas,
                        const std::vector<std::string>& identificacoes,
                        const std::optional<std::string>& campo) {
  // Identifications that differ only in accents, case or blanks share one entry.
  std::unordered_map<std::string, std::vector<std::string>> byKey;
  for (const std::string& identificacao : identificacoes) {
    auto& entry = byKey[text::normalizarIdentificacao(identificacao)];
    // A repeated identification is one sample, not an ambiguity.
    if (std::find(entry.begin(), entry.end(), identificacao) == entry.end())
      entry.push_back(identificacao);
  }

  Casamento casamento;
  for (const Zona& zona : zonas) {
    auto value = linkValue(zona, campo);
    if (!value || text::aparar(*value).empty()) {
      casamento.zonasSemPar.push_back(zona.id);
      continue;
    }
    auto found = byKey.find(text::normalizarIdentificacao(*value));
    if (found == byKey.end()) {
      casamento.zonasSemPar.push_back(zona.id);
    } else if (found->second.size() == 1) {
      casamento.pares.push_back({zona.id, found->second.front()});
    } else {
      casamento.ambiguos.push_back({zona.id, found->second});
    }
  }
  casamento.amostrasSemPar = unusedIdentifications(identificacoes, casamento.pares);
  return casamento;
}

CasamentoPontos casarPorPontos(const std::vector<Zona>& zonas,
                               const std::vector<PontoColeta>& pontos,
                               const std::vector<std::string>& identificacoes,
                               const std::optional<std::string>& coluna) {
  std::unordered_map<std::string, std::string> byKey;
  for (const std::string& identificacao : identificacoes) {
    byKey[text::normalizarIdentificacao(identificacao)] = identificacao;  // the later one wins
  }

  // Boxes let most zones be ruled out before the ring test; zone order still decides.
  std::vector<std::optional<BBox>> boxes;
  boxes.reserve(zonas.size());
  for (const Zona& zona : zonas) boxes.push_back(bbox(zona.geometry));

  CasamentoPontos resultado;
  std::unordered_map<std::string, size_t> slotOfZone;  // zone id → index in mapa
  for (const PontoColeta& ponto : pontos) {
    std::optional<std::string> identificacao;
    // The identification comes from the point's own column. A value matching no listed
    // identification leaves the point without one, but it is still located.
    if (coluna && ponto.propriedades.is_object()) {
      auto found = ponto.propriedades.find(*coluna);
      if (found != ponto.propriedades.end() && !found->is_null()) {
        auto match = byKey.find(text::normalizarIdentificacao(textoDaPropriedade(*found)));
        if (match != byKey.end()) identificacao = match->second;
      }
    }

    const double lon = ponto.coord.lon, lat = ponto.coord.lat;
    const Zona* zone = nullptr;
    // The box test is inclusive. A zone with no positions has no box and is never chosen. The
    // first containing zone in input order wins.
    for (size_t zone_idx = 0; zone_idx < zonas.size(); ++zone_idx) {
      const auto& box = boxes[zone_idx];
      if (!box || lon < box->west || lon > box->east || lat < box->south || lat > box->north)
        continue;
      if (pointInPolygon(lon, lat, zonas[zone_idx].geometry)) {
        zone = &zonas[zone_idx];
        break;
      }
    }
    if (!zone) {
      ++resultado.pontosForaDeZona;
      continue;
    }
    if (!identificacao) {
      ++resultado.pontosSemAmostra;
      continue;
    }
    // The first point sets the zone's entry, and later points overwrite it, each change to a
    // different identification counting one conflict. Example: A, then B, then B ends with B and
    // one conflict.
    auto slot = slotOfZone.find(zone->id);
    if (slot == slotOfZone.end()) {
      slotOfZone.emplace(zone->id, resultado.mapa.size());
      resultado.mapa.emplace_back(zone->id, *identificacao);
      continue;
    }
    std::string& held = resultado.mapa[slot->second].second;
    if (held != *identificacao) ++resultado.pontosEmConflito;
    held = *identificacao;
  }
  return resultado;
}

// Starts from the field pairs, then lets escolhas replace a pair or, with an empty value, remove
// it. Only pairs whose identification is in the list are kept, so every zone ends up paired or
// unpaired, never ambiguous.
Casamento combinarCasamentos(const std::vector<Zona>& zonas,
                             const std::vector<std::string>& identificacoes,
                             const Casamento& porCampo, const MapaEscolhas& escolhas) {
  std::unordered_map<std::string, std::string> chosen;
  for (const Par& par : porCampo.pares) chosen[par.zonaId] = par.identificacao;
  for (const auto& [zonaId, identificacao] : escolhas) {
    if (identificacao.empty()) {
      chosen.erase(zonaId);
    } else {
      chosen[zonaId] = identificacao;
    }
  }

  const std::unordered_set<std::string> known(identificacoes.begin(), identificacoes.end());
  Casamento casamento;
  for (const Zona& zona : zonas) {
    auto found = chosen.find(zona.id);
    if (found != chosen.end() && known.contains(found->second)) {
      casamento.pares.push_back({zona.id, found->second});
    } else {
      casamento.zonasSemPar.push_back(zona.id);
    }
  }
  casamento.amostrasSemPar = unusedIdentifications(identificacoes, casamento.pares);
  return casamento;
}

// The baseline is linking by zone id, and a property replaces it only with strictly more pairs, so
// ties keep the earlier candidate in pt-BR order. Runs casarPorCampo once per distinct key. When
// nothing pairs, it falls back to the first key whose name looks like an identification. Failing
// that it returns empty, which linkValue reads as the zone id.
std::string escolherCampoLigacao(const std::vector<Zona>& zonas,
                                 const std::vector<std::string>& identificacoes) {
  std::set<std::string> distinct;
  for (const Zona& zona : zonas) {
    for (const auto& [key, value] : zona.propriedades.items()) distinct.insert(key);
  }
  std::vector<std::string> keys(distinct.begin(), distinct.end());
  text::ordenarPtBr(keys);

  std::string best;  // the zone id
  size_t bestPairs = casarPorCampo(zonas, identificacoes, std::nullopt).pares.size();
  for (const std::string& key : keys) {
    const size_t pairs = casarPorCampo(zonas, identificacoes, key).pares.size();
    if (pairs > bestPairs) {
      bestPairs = pairs;
      best = key;
    }
  }
  if (bestPairs > 0) return best;
  for (const std::string& key : keys) {
    if (looksLikeIdentificationColumn(key)) return key;
  }
  return {};
}

// Returns the first column, in the given order, whose name looks like an identification; otherwise
// the first column, or none for an empty list.
std::optional<std::string> colunaPontoPadrao(const std::vector<std::string>& colunas) {
  for (const std::string& coluna : colunas) {
    if (looksLikeIdentificationColumn(coluna)) return coluna;
  }
  if (colunas.empty()) return std::nullopt;
  return colunas.front();
}

}  // namespace terralux::geo
