#include "terralux/geo/idw.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "terralux/error.hpp"
#include "terralux/geo/bbox.hpp"

namespace terralux::geo {

namespace {

constexpr const char* kPoucasAmostras =
    "A interpolação precisa de pelo menos 3 amostras com valor numérico.";
constexpr const char* kContornoInvalido = "Contorno inválido para interpolação.";
constexpr double kSameSpot = 1e-16;  // squared degrees

std::optional<double> numberAt(const nlohmann::json& in, const char* key) {
  if (!in.is_object()) return std::nullopt;
  auto found = in.find(key);
  if (found == in.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

using Lanes = double __attribute__((vector_size(32)));

// Four doubles from memory, unaligned. Written into a variable rather than returned from a
// helper: a function returning a 256-bit vector has a different ABI in the AVX2 clone and
// the default one, which clang refuses outright.
#define TERRALUX_LOAD_LANES(lanes, from) std::memcpy(&(lanes), (from), sizeof(Lanes))

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Power 2, the common case: weight 1 / d². Eight points of one row a step, in two groups
// of lanes, every sample in turn: each point sums its samples in the plain order, so the
// result is the very value of the sample-by-sample loop. Built for AVX2 where the
// processor has it and plain SSE2 otherwise. `xs` holds a multiple of eight points.
__attribute__((target_clones("avx2", "default"))) void inverseSquareRow(
    double y, const double* xs, std::size_t points, const double* lons, const double* lats,
    const double* values, std::size_t count, double* weighted, double* weights,
    double* nearest) {
  for (std::size_t point = 0; point < points; point += 8) {
    Lanes x0, x1;
    TERRALUX_LOAD_LANES(x0, xs + point);
    TERRALUX_LOAD_LANES(x1, xs + point + 4);
    Lanes weighted0 = {}, weighted1 = {}, weights0 = {}, weights1 = {};
    Lanes nearest0 = {INFINITY, INFINITY, INFINITY, INFINITY}, nearest1 = nearest0;
    for (std::size_t sample = 0; sample < count; ++sample) {
      const double dy = lats[sample] - y;
      const double dy2 = dy * dy;
      const Lanes lon = {lons[sample], lons[sample], lons[sample], lons[sample]};
      const Lanes value = {values[sample], values[sample], values[sample], values[sample]};
      const Lanes dx0 = lon - x0, dx1 = lon - x1;
      const Lanes d20 = dx0 * dx0 + dy2, d21 = dx1 * dx1 + dy2;
      const Lanes w0 = 1.0 / d20, w1 = 1.0 / d21;
      weighted0 += w0 * value;
      weighted1 += w1 * value;
      weights0 += w0;
      weights1 += w1;
      nearest0 = d20 < nearest0 ? d20 : nearest0;
      nearest1 = d21 < nearest1 ? d21 : nearest1;
    }
    std::memcpy(weighted + point, &weighted0, sizeof(Lanes));
    std::memcpy(weighted + point + 4, &weighted1, sizeof(Lanes));
    std::memcpy(weights + point, &weights0, sizeof(Lanes));
    std::memcpy(weights + point + 4, &weights1, sizeof(Lanes));
    std::memcpy(nearest + point, &nearest0, sizeof(Lanes));
    std::memcpy(nearest + point + 4, &nearest1, sizeof(Lanes));
  }
}
#pragma GCC diagnostic pop

void addRing(std::vector<double>& crossings, const Ring& ring, double y) {
  const size_t count = ring.size();
  for (size_t i = 0, j = count - 1; i < count; j = i++) {
    const double xi = ring[i].lon, yi = ring[i].lat;
    const double xj = ring[j].lon, yj = ring[j].lat;
    // The very expression of the point-in-polygon test, so both agree to the last bit.
    if ((yi > y) != (yj > y)) crossings.push_back((xj - xi) * (y - yi) / (yj - yi) + xi);
  }
}

}  // namespace

void from_json(const nlohmann::json& in, AmostraInterpolacao& amostra) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  amostra.lon = numberAt(in, "lon").value_or(kNaN);
  amostra.lat = numberAt(in, "lat").value_or(kNaN);
  amostra.valor = numberAt(in, "valor").value_or(kNaN);
}

void from_json(const nlohmann::json& in, OpcoesInterpolacao& opcoes) {
  opcoes.resolucao = numberAt(in, "resolucao");
  opcoes.potencia = numberAt(in, "potencia");
  opcoes.nZonas = numberAt(in, "nZonas");
  opcoes.minAreaHa = numberAt(in, "minAreaHa");
}

namespace detail {

std::vector<std::uint8_t> fieldMask(const AreaGeometry& geometry, const BBox& box, int columns,
                                    int rows) {
  std::vector<std::uint8_t> mask(static_cast<size_t>(columns) * rows, 0);
  const double dx = (box.east - box.west) / columns, dy = (box.north - box.south) / rows;
  std::vector<double> crossings;
  for (int row = 0; row < rows; ++row) {
    const double y = box.north - (row + 0.5) * dy;
    std::uint8_t* line = mask.data() + static_cast<size_t>(row) * columns;
    for (const Polygon& polygon : geometry.polygons) {
      crossings.clear();
      for (const Ring& ring : polygon) {
        if (!ring.empty()) addRing(crossings, ring, y);
      }
      if (crossings.empty()) continue;
      std::sort(crossings.begin(), crossings.end());
      // A centre is inside when an odd number of crossings lie strictly east of it.
      size_t west = 0;  // crossings at or west of the centre
      for (int col = 0; col < columns; ++col) {
        const double x = box.west + (col + 0.5) * dx;
        while (west < crossings.size() && !(x < crossings[west])) ++west;
        if ((crossings.size() - west) % 2 == 1) line[col] = 1;
      }
    }
  }
  return mask;
}

void idwRow(double y, const std::vector<double>& xs, const IdwSamples& samples, double power,
            std::vector<double>& out) {
  const std::size_t count = samples.count;
  out.resize(xs.size());
  // A centre on a sample takes the first such sample's value, as a plain scan would.
  auto onASample = [&](double x, double& value) {
    for (std::size_t sample = 0; sample < count; ++sample) {
      const double dx = samples.lons[sample] - x, dy = samples.lats[sample] - y;
      if (dx * dx + dy * dy < kSameSpot) {
        value = samples.values[sample];
        return true;
      }
    }
    return false;
  };
  if (power != 2) {
    for (std::size_t point = 0; point < xs.size(); ++point) {
      const double x = xs[point];
      double weighted = 0, weights = 0, nearest = std::numeric_limits<double>::infinity();
      for (std::size_t sample = 0; sample < count; ++sample) {
        const double dx = samples.lons[sample] - x, dy = samples.lats[sample] - y;
        const double d2 = dx * dx + dy * dy;
        const double w = 1.0 / std::pow(std::sqrt(d2), power);
        weighted += w * samples.values[sample];
        weights += w;
        nearest = std::min(nearest, d2);
      }
      if (nearest < kSameSpot && onASample(x, out[point])) continue;
      out[point] = weights == 0 ? std::numeric_limits<double>::quiet_NaN() : weighted / weights;
    }
    return;
  }
  // Scratch rounded up to whole steps of eight; the extra points repeat the last one.
  thread_local std::vector<double> padded, weighted, weights, nearest;
  const std::size_t steps = (xs.size() + 7) / 8 * 8;
  if (steps == 0) return;
  padded.assign(xs.begin(), xs.end());
  padded.resize(steps, xs.back());
  weighted.resize(steps);
  weights.resize(steps);
  nearest.resize(steps);
  inverseSquareRow(y, padded.data(), steps, samples.lons, samples.lats, samples.values, count,
                   weighted.data(), weights.data(), nearest.data());
  for (std::size_t point = 0; point < xs.size(); ++point) {
    if (nearest[point] < kSameSpot && onASample(xs[point], out[point])) continue;
    out[point] = weights[point] == 0 ? std::numeric_limits<double>::quiet_NaN()
                                     : weighted[point] / weights[point];
  }
}

}  // namespace detail

Raster interpolar(const std::vector<AmostraInterpolacao>& amostras, const AreaGeometry& contorno,
                  const OpcoesInterpolacao& opcoes) {
  std::vector<double> lons, lats, values;
  for (const AmostraInterpolacao& amostra : amostras) {
    if (!std::isfinite(amostra.lon) || !std::isfinite(amostra.lat) || !std::isfinite(amostra.valor)) {
      continue;
    }
    lons.push_back(amostra.lon);
    lats.push_back(amostra.lat);
    values.push_back(amostra.valor);
  }
  if (values.size() < 3) throw UserError(kPoucasAmostras);
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());

  const auto box = bbox(contorno);
  if (!box) throw UserError(kContornoInvalido);
  const double width = box->east - box->west, height = box->north - box->south;
  if (!(width > 0) || !(height > 0)) throw UserError(kContornoInvalido);
  // A boundary in metres (a projected file read without its .prj) would be gridded over
  // kilometres of degrees; it is refused like any other unusable boundary.
  if (box->west < -180 || box->east > 180 || box->south < -90 || box->north > 90) {
    throw UserError(kContornoInvalido);
  }

  double resolution = opcoes.resolucao.value_or(120);
  if (std::isnan(resolution)) resolution = 120;
  const int cells = static_cast<int>(std::clamp(std::floor(resolution + 0.5), 20.0, 240.0));
  double power = opcoes.potencia.value_or(2);
  if (std::isnan(power)) power = 2;
  power = std::clamp(power, 1.0, 4.0);

  Raster raster;
  if (width >= height) {
    raster.largura = cells;
    raster.altura = std::max(1, static_cast<int>(std::floor(cells * height / width + 0.5)));
  } else {
    raster.altura = cells;
    raster.largura = std::max(1, static_cast<int>(std::floor(cells * width / height + 0.5)));
  }
  raster.bbox = *box;
  const double dx = width / raster.largura, dy = height / raster.altura;

  const auto mask = detail::fieldMask(contorno, *box, raster.largura, raster.altura);
  raster.valores.assign(mask.size(), std::numeric_limits<double>::quiet_NaN());
  const detail::IdwSamples samples{lons.data(), lats.data(), values.data(), values.size()};
  std::vector<double> xs, means;
  std::vector<int> columns;
  for (int row = 0; row < raster.altura; ++row) {
    const double y = box->north - (row + 0.5) * dy;
    xs.clear();
    columns.clear();
    for (int col = 0; col < raster.largura; ++col) {
      if (!mask[static_cast<size_t>(row) * raster.largura + col]) continue;
      xs.push_back(box->west + (col + 0.5) * dx);
      columns.push_back(col);
    }
    detail::idwRow(y, xs, samples, power, means);
    for (size_t point = 0; point < columns.size(); ++point) {
      // A weighted mean lies between the extreme values; rounding may step outside by an
      // ulp, which would split equal samples into classes of their own.
      raster.valores[static_cast<size_t>(row) * raster.largura + columns[point]] =
          std::clamp(means[point], *lowest, *highest);
    }
  }
  return raster;
}

ResultadoZoneamento zonearInterpolacao(const std::vector<AmostraInterpolacao>& amostras,
                                       const AreaGeometry& contorno,
                                       const OpcoesInterpolacao& opcoes) {
  const Raster raster = interpolar(amostras, contorno, opcoes);
  return zonearRaster(raster, {opcoes.nZonas, opcoes.minAreaHa}, Validade::Finito);
}

}  // namespace terralux::geo
