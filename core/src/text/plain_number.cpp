#include "terralux/text/plain_number.hpp"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace terralux::text {

double arredondar(double value) {
  if (!std::isfinite(value)) return value;
  double floor = std::floor(value);
  // Comparing the fraction avoids floor(x + 0.5), which rounds 0.49999999999999994 up.
  double rounded = value - floor >= 0.5 ? floor + 1 : floor;
  return rounded == 0 ? 0.0 : rounded;
}

std::string numeroSimples(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  // Shortest round-trip digits in fixed notation: 1e21 is written out in full.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string numeroDecimais(double value, int decimais) {
  if (!std::isfinite(value)) return numeroSimples(value);
  if (decimais < 0) decimais = 0;
  // to_chars rounds the exact binary value correctly but breaks exact ties towards the even
  // digit. A double's exact decimal expansion ends at the weight of its lowest set bit, 2^-n,
  // with n digits after the point and a final 5: it is a tie at `decimais` exactly when n is
  // decimais + 1. Only those take the slow rule; files with thousands of numbers need this.
  int expoente = 0;
  const double fracao = std::frexp(std::fabs(value), &expoente);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fracao, 53));
  if (mantissa != 0 && expoente - 53 + std::countr_zero(mantissa) == -(decimais + 1)) {
    return detail::numeroDecimaisExato(value, decimais);
  }
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimais);
  if (result.ec != std::errc()) return detail::numeroDecimaisExato(value, decimais);
  std::string_view out(buffer, result.ptr - buffer);
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string_view::npos) out.remove_prefix(1);
  return std::string(out);
}

namespace detail {

std::string numeroDecimaisExato(double value, int decimais) {
  if (!std::isfinite(value)) return numeroSimples(value);
  if (decimais < 0) decimais = 0;
  // Far more digits than a double carries past the cut, so an exact half shows as 5000….
  std::string exact = fmt::format("{:.{}f}", std::fabs(value), decimais + 30);
  auto point = exact.find('.');
  std::string kept = exact.substr(0, point + (decimais > 0 ? decimais + 1 : 0));
  bool roundUp = exact[point + 1 + decimais] >= '5';
  if (roundUp) {
    // Carry from the last kept digit leftwards.
    int idx = static_cast<int>(kept.size()) - 1;
    for (; idx >= 0; --idx) {
      if (kept[idx] == '.') continue;
      if (kept[idx] == '9') {
        kept[idx] = '0';
        continue;
      }
      ++kept[idx];
      break;
    }
    if (idx < 0) kept.insert(kept.begin(), '1');
  }
  bool allZero = kept.find_first_not_of("0.") == std::string::npos;
  return (value < 0 && !allZero ? "-" : "") + kept;
}

}  // namespace detail

}  // namespace terralux::text
