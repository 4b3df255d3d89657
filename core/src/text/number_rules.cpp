/*
 * Reads numbers in two styles. lerNumeroLaudoTexto treats a comma as the decimal mark when there
 * is one, drops every point as a thousands separator, and allows a sign and an exponent.
 * lerNumeroDigitado keeps only digits, points, commas and minus signs, and takes whichever
 * separator comes last as the decimal mark. Both end in a strict whole-text decimal check and
 * from_chars, and both reject results that are not finite.
 */
#include "terralux/text/number_rules.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "terralux/text/white_space.hpp"

namespace terralux::text {

namespace {

std::optional<double> finite(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

//! Whether the whole text is: optional sign, digits with an optional point (a leading or
//! trailing point allowed, not a lone one), and, when allowed, an exponent.
bool isCompleteDecimal(std::string_view text, bool signPlusAllowed, bool exponentAllowed) {
  size_t idx = 0;
  // A second sign, as in "--1", fails, because the digit count stays zero.
  if (idx < text.size() && (text[idx] == '-' || (signPlusAllowed && text[idx] == '+'))) ++idx;
  size_t digits = 0;
  while (idx < text.size() && isDigit(text[idx])) ++idx, ++digits;
  if (idx < text.size() && text[idx] == '.') {
    ++idx;
    while (idx < text.size() && isDigit(text[idx])) ++idx, ++digits;
  }
  // Digits on either side of the point count, so "5." and ".5" pass but "." fails.
  if (digits == 0) return false;
  if (exponentAllowed && idx < text.size() && (text[idx] == 'e' || text[idx] == 'E')) {
    ++idx;
    if (idx < text.size() && (text[idx] == '+' || text[idx] == '-')) ++idx;
    size_t exponentDigits = 0;
    while (idx < text.size() && isDigit(text[idx])) ++idx, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Anything left over rejects the text. With exponents off, "1e5" stops at 'e' and fails.
  return idx == text.size();
}

std::optional<double> readDecimal(const std::string& text, bool signPlusAllowed,
                                  bool exponentAllowed) {
  if (!isCompleteDecimal(text, signPlusAllowed, exponentAllowed)) return std::nullopt;
  // from_chars ignores the process locale (a pt-BR locale would make strtod stop at the point).
  std::string_view digits = text;
  // from_chars does not accept a leading '+', so it is stripped after the check has allowed it.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // An out-of-range value makes from_chars report an error, which gives none here.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return finite(value);
}

void removeAll(std::string& text, char c) { std::erase(text, c); }

void firstCommaToPoint(std::string& text) {
  auto comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
}

}  // namespace

std::optional<double> lerNumeroLaudoTexto(std::string_view raw) {
  std::string text = aparar(raw);
  if (text.empty()) return std::nullopt;
  // "1.234,5" becomes "1234,5" and then 1234.5. Without a comma the points stay, so "1.234" is
  // 1.234. "1,2,3" becomes "1.2,3" and fails the check.
  if (text.find(',') != std::string::npos) {
    removeAll(text, '.');
    firstCommaToPoint(text);
  }
  return readDecimal(text, true, true);
}

std::optional<double> lerNumeroLaudo(const nlohmann::json& value) {
  if (value.is_number()) return finite(value.get<double>());
  if (value.is_string()) return lerNumeroLaudoTexto(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<double> lerNumeroDigitado(const nlohmann::json& value) {
  if (value.is_number()) return finite(value.get<double>());
  if (!value.is_string()) return std::nullopt;

  std::string text;
  for (char c : aparar(value.get_ref<const std::string&>())) {
    // Everything else is dropped, so "R$ 12,50" becomes "12,50". A minus sign is kept wherever it
    // appears, so "10-20" later fails the check.
    if ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-') text += c;
  }
  if (text.empty() || text == "-" || text.find_first_of("0123456789") == std::string::npos) {
    return std::nullopt;
  }

  auto lastComma = text.rfind(',');
  auto lastPoint = text.rfind('.');
  bool hasComma = lastComma != std::string::npos;
  bool hasPoint = lastPoint != std::string::npos;
  if (hasComma && hasPoint) {
    // Whichever separator comes last is the decimal one.
    if (lastComma > lastPoint) {
      removeAll(text, '.');
      firstCommaToPoint(text);
    } else {
      removeAll(text, ',');
    }
  } else if (hasComma) {
    // "12,5" becomes 12.5. "1,234,5" becomes "1.234,5" and fails the check.
    firstCommaToPoint(text);
  } else if (hasPoint && text.find('.') != lastPoint) {
    removeAll(text, '.');
  }
  // Typed numbers allow neither a leading '+' nor an exponent. Letters such as 'e' were already
  // filtered out.
  return readDecimal(text, false, false);
}

}  // namespace terralux::text
