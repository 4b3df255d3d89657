#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "terralux/geo/bbox.hpp"

namespace terralux::geo {

//! A regular grid of values over a lon/lat box. Row-major, the first row is the northern
//! one and the first column the western one; cell (c, r) covers longitudes
//! west + c·dx … west + (c + 1)·dx and latitudes north − (r + 1)·dy … north − r·dy.
struct Raster {
  int largura = 0;  //!< columns
  int altura = 0;   //!< rows
  BBox bbox;
  //! largura × altura values; a quiet NaN stands for null (no data).
  std::vector<double> valores;

  double dx() const { return (bbox.east - bbox.west) / largura; }
  double dy() const { return (bbox.north - bbox.south) / altura; }
};

//! {"largura","altura","bbox","valores"} with null for every NaN value.
void to_json(nlohmann::json& out, const Raster& raster);

//! Reads a raster record. Anything but a number in `valores` is read as null. Throws
//! UserError("Raster NDVI inválido.") when the sizes are not positive integers, `valores`
//! does not hold exactly largura × altura entries or the box is not four finite numbers.
Raster parseRaster(const nlohmann::json& in);

}  // namespace terralux::geo
