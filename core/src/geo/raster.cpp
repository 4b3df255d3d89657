/*
 * Converts NDVI rasters between JSON and Raster. parseRaster requires positive integer sizes, a
 * bbox of four finite numbers and exactly largura × altura values, and turns each non-numeric cell
 * into NaN. to_json writes NaN cells back as null, so null cells survive a round trip. Each
 * rejection in parseRaster throws UserError with the one shared message.
 */
#include "terralux/geo/raster.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "terralux/error.hpp"

namespace terralux::geo {

namespace {

constexpr const char* kRasterInvalido = "Raster NDVI inválido.";

//! A positive integer that fits an int, from a JSON number written as 12 or 12.0.
int positiveSize(const nlohmann::json& in, const char* key) {
  auto found = in.find(key);
  if (found == in.end() || !found->is_number()) throw UserError(kRasterInvalido);
  const double value = found->get<double>();
  // The negated test also rejects NaN; 12.5 fails the floor check while 12.0 passes and returns
  // 12.
  if (!(value >= 1) || value != std::floor(value) || value > std::numeric_limits<int>::max()) {
    throw UserError(kRasterInvalido);
  }
  return static_cast<int>(value);
}

}  // namespace

void to_json(nlohmann::json& out, const Raster& raster) {
  nlohmann::json valores = nlohmann::json::array();
  valores.get_ref<nlohmann::json::array_t&>().reserve(raster.valores.size());
  for (double value : raster.valores) {
    // JSON has no NaN, so missing cells go out as null.
    if (std::isnan(value)) {
      valores.push_back(nullptr);
    } else {
      valores.push_back(value);
    }
  }
  out = {{"largura", raster.largura},
         {"altura", raster.altura},
         {"bbox", raster.bbox},
         {"valores", std::move(valores)}};
}

Raster parseRaster(const nlohmann::json& in) {
  if (!in.is_object()) throw UserError(kRasterInvalido);
  Raster raster;
  raster.largura = positiveSize(in, "largura");
  raster.altura = positiveSize(in, "altura");

  auto box = in.find("bbox");
  if (box == in.end() || !box->is_array() || box->size() != 4) throw UserError(kRasterInvalido);
  double sides[4];
  for (size_t side_idx = 0; side_idx < 4; ++side_idx) {
    const auto& side = (*box)[side_idx];
    if (!side.is_number() || !std::isfinite(side.get<double>())) throw UserError(kRasterInvalido);
    sides[side_idx] = side.get<double>();
  }
  raster.bbox = {sides[0], sides[1], sides[2], sides[3]};

  auto valores = in.find("valores");
  // Multiplied in 64 bits, because two sizes near the int limit would overflow an int product.
  const auto cells = static_cast<std::uint64_t>(raster.largura) * raster.altura;
  if (valores == in.end() || !valores->is_array() || valores->size() != cells) {
    throw UserError(kRasterInvalido);
  }
  raster.valores.reserve(cells);
  for (const auto& value : *valores) {
    // Null, strings or any other non-number become NaN, which the zoning step treats as an invalid
    // cell.
    raster.valores.push_back(value.is_number() ? value.get<double>()
                                               : std::numeric_limits<double>::quiet_NaN());
  }
  return raster;
}

}  // namespace terralux::geo
