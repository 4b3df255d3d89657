#include "terralux/export/number_text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "terralux/text/plain_number.hpp"

namespace terralux::exporting {

std::string formatarNumeroBr(double value, int decimais) {
  if (!std::isfinite(value)) return text::numeroSimples(value);
  std::string fixed = text::numeroDecimais(value, decimais);
  const bool negative = !fixed.empty() && fixed.front() == '-';
  if (negative) fixed.erase(fixed.begin());
  std::string whole = fixed;
  std::string fraction;
  if (const auto point = fixed.find('.'); point != std::string::npos) {
    whole = fixed.substr(0, point);
    fraction = fixed.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  std::string out = negative ? "-" : "";
  for (size_t idx = 0; idx < whole.size(); ++idx) {
    if (idx > 0 && (whole.size() - idx) % 3 == 0) out.push_back('.');
    out.push_back(whole[idx]);
  }
  if (!fraction.empty()) out += "," + fraction;
  return out;
}

std::string decimaisFixos(double value, int decimais) {
  if (!std::isfinite(value) || decimais < 0) return text::numeroDecimais(value, decimais);
  // to_chars breaks exact ties towards the even digit. A double's exact decimal expansion ends
  // at the weight of its lowest set bit, 2^-n, with n digits after the point and a final 5: it
  // is a tie at `decimais` exactly when n is decimais + 1.
  int expoente = 0;
  const double fracao = std::frexp(std::fabs(value), &expoente);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fracao, 53));
  if (mantissa != 0 && expoente - 53 + std::countr_zero(mantissa) == -(decimais + 1)) {
    return text::numeroDecimais(value, decimais);
  }
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimais);
  if (result.ec != std::errc()) return text::numeroDecimais(value, decimais);
  std::string_view out(buffer, result.ptr - buffer);
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string_view::npos) out.remove_prefix(1);
  return std::string(out);
}

}  // namespace terralux::exporting
