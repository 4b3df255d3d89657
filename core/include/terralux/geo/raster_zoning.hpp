#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "terralux/geo/geojson.hpp"
#include "terralux/geo/raster.hpp"

namespace terralux::geo {

//! Which raster values hold data.
enum class Validade {
  Ndvi,    //!< a finite number from −1 to 1 inclusive
  Finito,  //!< any finite number (interpolated rasters)
};

struct OpcoesZoneamento {
  //! Rounded to the nearest integer and clamped to 2..7; 3 when absent.
  std::optional<double> nZonas;
  //! Minimum zone area in hectares; 0.5 when absent.
  std::optional<double> minAreaHa;
};

//! Reads {nZonas?, minAreaHa?}; fields that are not numbers count as absent.
void from_json(const nlohmann::json& in, OpcoesZoneamento& opcoes);

//! One zone as the zone list shows it.
struct ZonaRaster {
  int numero = 0;
  double ndviMedio = 0;  //!< mean value of its cells, 3 decimals
  double areaHa = 0;     //!< its cells × the cell area, 2 decimals
  friend bool operator==(const ZonaRaster&, const ZonaRaster&) = default;
};
void to_json(nlohmann::json& out, const ZonaRaster& zona);

struct ZonaGerada {
  ZonaRaster zona;
  AreaGeometry geometria;  //!< always a MultiPolygon
};

//! Zones numbered from the lowest mean value up ("Zona 1" is the least vigorous).
struct ResultadoZoneamento {
  std::vector<ZonaGerada> zonas;
};
//! {"featureCollection": one Feature per zone with properties id "zona-{n}", nome
//! "Zona {n}", numero, ndviMedio, areaHa; "zonas": [{numero, ndviMedio, areaHa}]}.
void to_json(nlohmann::json& out, const ResultadoZoneamento& resultado);

//! Divides a raster into 2..7 zones by its values: 1-D k-means classes, two majority
//! filter passes, merging of regions smaller than `minAreaHa`, outlines traced along cell
//! edges and simplified by 0.4 cells. Throws UserError with the message the user reads
//! for a malformed raster, too few valid cells (fewer than 20 per zone) or no zone left.
ResultadoZoneamento zonearRaster(const Raster& raster, const OpcoesZoneamento& opcoes,
                                 Validade validade);

namespace detail {

//! Class centres, ascending, by 1-D k-means over values sorted ascending.
std::vector<double> classCentres(const std::vector<double>& sortedValues, int nZonas);

//! One pass of the 3 × 3 majority filter over a label grid (0 = no data, kept as is).
std::vector<std::uint8_t> majorityPass(const std::vector<std::uint8_t>& labels, int width,
                                       int height);

//! Relabels 4-connected regions of fewer than `minCells` cells to their most common
//! neighbouring label, up to 3 rounds.
void mergeSmallRegions(std::vector<std::uint8_t>& labels, int width, int height,
                       std::int64_t minCells);

}  // namespace detail

}  // namespace terralux::geo
