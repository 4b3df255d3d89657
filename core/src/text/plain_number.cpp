#include "terralux/text/plain_number.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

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

}  // namespace terralux::text
