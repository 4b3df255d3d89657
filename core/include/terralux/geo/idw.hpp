#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "terralux/geo/geojson.hpp"
#include "terralux/geo/raster.hpp"
#include "terralux/geo/raster_zoning.hpp"

namespace terralux::geo {

//! A sampled value at a point, in lon/lat degrees.
struct AmostraInterpolacao {
  double lon = 0;
  double lat = 0;
  double valor = 0;
};
//! Fields that are not numbers are read as NaN, so the sample is left out.
void from_json(const nlohmann::json& in, AmostraInterpolacao& amostra);

struct OpcoesInterpolacao {
  //! Cells along the longer side of the boundary's box: rounded, clamped to 20..240; 120.
  std::optional<double> resolucao;
  //! Weighting power, clamped to 1..4 (not rounded); 2.
  std::optional<double> potencia;
  //! Passed on to raster zoning only when given.
  std::optional<double> nZonas;
  std::optional<double> minAreaHa;
};
//! Reads {resolucao?, potencia?, nZonas?, minAreaHa?}; fields that are not numbers are absent.
void from_json(const nlohmann::json& in, OpcoesInterpolacao& opcoes);

//! Inverse distance weighting over a grid on the boundary's box (equal cells in degrees),
//! every finite sample weighing 1 / d^p on every cell whose centre lies inside the boundary
//! (even–odd, holes excluded); other cells are null. A centre within 1e-8° of a sample takes
//! that sample's value. Throws UserError for fewer than 3 usable samples or a boundary
//! without width and height in lon/lat.
Raster interpolar(const std::vector<AmostraInterpolacao>& amostras, const AreaGeometry& contorno,
                  const OpcoesInterpolacao& opcoes = {});

//! Interpolates, then zones the raster with every finite value valid; zone means are
//! mean interpolated values.
ResultadoZoneamento zonearInterpolacao(const std::vector<AmostraInterpolacao>& amostras,
                                       const AreaGeometry& contorno,
                                       const OpcoesInterpolacao& opcoes = {});

namespace detail {

//! 1 for every cell of a columns × rows grid over `box` whose centre lies inside the
//! geometry, by one crossing scan per row; the same answers as pointInPolygon.
std::vector<std::uint8_t> fieldMask(const AreaGeometry& geometry, const BBox& box, int columns,
                                    int rows);

//! Samples held as separate coordinate and value arrays.
struct IdwSamples {
  const double* lons;
  const double* lats;
  const double* values;
  std::size_t count;
};

//! The weighted means at the points (xs[k], y) of one grid row, into out[k]: every sample
//! weighs 1 / d^power, summed in sample order; a point within 1e-8° of a sample takes the
//! first such sample's value; NaN when no sample weighs anything.
void idwRow(double y, const std::vector<double>& xs, const IdwSamples& samples, double power,
            std::vector<double>& out);

}  // namespace detail

}  // namespace terralux::geo
