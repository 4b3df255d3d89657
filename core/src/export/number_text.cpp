/*
 * Formats a number in Brazilian style, with dots between thousands and a comma before the
 * decimals, dropping trailing zeros from the fraction.
 */
#include "terralux/export/number_text.hpp"

#include <cmath>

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
  // A dot goes before each digit that has a multiple of three digits after it: "1234567" becomes
  // "1.234.567", and with the fraction "50" trimmed to "5" the result is "1.234.567,5".
  for (size_t idx = 0; idx < whole.size(); ++idx) {
    if (idx > 0 && (whole.size() - idx) % 3 == 0) out.push_back('.');
    out.push_back(whole[idx]);
  }
  if (!fraction.empty()) out += "," + fraction;
  return out;
}

}  // namespace terralux::exporting
