/*
 * Builds an analysis summary from the stored lab report, zone geometry, configuration and zone
 * matching. Zone areas come from the geometry's zone list, and surface means from the grouped
 * samples. Per-zone recommendations are computed only when both the report and the matching are
 * objects. Each recommendation's dose, replaced by the zone's override when one exists, is
 * multiplied by that zone's area and summed per product. Products are kept in the order they first
 * appear, and each mean per hectare divides the product's total by the whole area.
 */
#include "terralux/agro/analysis_summary.hpp"

#include <cmath>
#include <unordered_map>

#include "json_fields.hpp"
#include "terralux/agro/analysis_config.hpp"
#include "terralux/agro/recommendation.hpp"
#include "terralux/geo/area.hpp"

namespace terralux::agro {

using nlohmann::json;

namespace {

struct ZoneArea {
  std::string id;
  double areaHa = 0;
};

// Every element of `zonas` yields an entry, even a non-object or one without a readable area
// geometry; such an entry counts with an empty id and 0 ha, so nZonas counts all elements.
std::vector<ZoneArea> zoneAreas(const json& geometria) {
  std::vector<ZoneArea> zones;
  if (!geometria.is_object()) return zones;
  auto list = geometria.find("zonas");
  if (list == geometria.end() || !list->is_array()) return zones;
  for (const json& zone : *list) {
    ZoneArea area;
    if (zone.is_object()) {
      area.id = detail::valueOr<std::string>(zone, "id", "");
      if (auto geometry = zone.find("geometry"); geometry != zone.end()) {
        if (auto parsed = geo::parseAreaGeometry(*geometry)) area.areaHa = geo::areaHa(*parsed);
      }
    }
    zones.push_back(std::move(area));
  }
  return zones;
}

// Averages each listed attribute only over the entries that have it, so a key never seen is absent
// rather than zero. For example, k values 2 and 4 in two of three samples give a mean of 3.
std::map<std::string, double> surfaceMeans(const std::vector<AmostraAgrupada>& entries) {
  static const char* kKeys[] = {"phCaCl2",  "pMehlich", "k", "ca",           "mg",
                                "vPercent", "mPercent", "b", "argilaPercent"};
  std::map<std::string, std::pair<double, int>> sums;
  for (const auto& entry : entries) {
    if (!entry.entrada.superficie) continue;
    for (const char* key : kKeys) {
      if (auto value = entry.entrada.superficie->valor(key)) {
        sums[key].first += *value;
        sums[key].second += 1;
      }
    }
  }
  std::map<std::string, double> means;
  for (const auto& [key, sum] : sums) means[key] = sum.first / sum.second;
  return means;
}

}  // namespace

ResumoAnalise resumoAnalise(const json& laudoJson, const json& geometria, const json& configJson,
                            const json& casamento) {
  ResumoAnalise resumo;
  ConfigAnalise config = normalizarConfig(configJson);
  std::vector<ZoneArea> zones = zoneAreas(geometria);
  for (const auto& zone : zones) resumo.areaHa += zone.areaHa;
  resumo.nZonas = static_cast<int>(zones.size());

  Laudo laudo;
  if (laudoJson.is_object()) laudo = laudoJson.get<Laudo>();
  auto entries = agruparAmostras(laudo.amostras);
  resumo.nAmostras = static_cast<int>(entries.size());
  resumo.laudo = surfaceMeans(entries);

  std::map<std::string, ResultadoZona> results;
  if (laudoJson.is_object() && casamento.is_object()) {
    auto pares = detail::valueOr(casamento, "pares", std::vector<ParZona>{});
    auto produtos = anexarExpressoes(config.produtos, config.formulas);
    results =
        recomendacoesPorZona(laudo, pares, produtos, config.produtividade,
                             config.produtividadePorZona.value_or(std::map<std::string, double>{}));
  }

  std::unordered_map<std::string, size_t> indexByProduct;
  for (const auto& zone : zones) {
    // A zone whose id has no result adds no product totals, though its area still counts in
    // resumo.areaHa.
    auto result = results.find(zone.id);
    if (result == results.end()) continue;
    auto overrides = config.overrides.find(zone.id);
    for (const Recomendacao& recomendacao : result->second.recomendacoes) {
      double dose = recomendacao.dose;
      if (overrides != config.overrides.end()) {
        auto typed = overrides->second.find(recomendacao.produtoId);
        if (typed != overrides->second.end()) dose = typed->second;
      }
      // try_emplace stores the next insumos index only on a product's first occurrence, which
      // keeps the list in first-seen order.
      auto [slot, isNew] =
          indexByProduct.try_emplace(recomendacao.produtoId, resumo.insumos.size());
      if (isNew) {
        resumo.insumos.push_back(
            {recomendacao.produtoId, recomendacao.nome, recomendacao.unidade, 0, 0});
      }
      // Example: a dose of 100 on 2 ha plus a dose of 50 on 4 ha gives a total of 400.
      resumo.insumos[slot->second].totalNaArea += dose * zone.areaHa;
    }
  }
  for (auto& insumo : resumo.insumos) {
    // The divisor is the area of every zone, including zones without recommendations, so 400 over
    // a 6 ha field gives about 66.7. A zero area gives 0 instead of dividing by zero.
    insumo.mediaHa = resumo.areaHa > 0 ? insumo.totalNaArea / resumo.areaHa : 0;
  }
  return resumo;
}

void to_json(json& j, const InsumoResumo& i) {
  j = {{"produtoId", i.produtoId},
       {"nome", i.nome},
       {"unidade", i.unidade},
       {"totalNaArea", detail::numero(i.totalNaArea)},
       {"mediaHa", detail::numero(i.mediaHa)}};
}

void to_json(json& j, const ResumoAnalise& r) {
  j = {{"areaHa", detail::numero(r.areaHa)},
       {"nZonas", r.nZonas},
       {"nAmostras", r.nAmostras},
       {"laudo", detail::jsonMapaNumeros(r.laudo)},
       {"insumos", r.insumos}};
}

}  // namespace terralux::agro
