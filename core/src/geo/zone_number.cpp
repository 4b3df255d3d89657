#include "terralux/geo/zone_number.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <regex>

#include "terralux/text/number_rules.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::geo {

namespace {

std::optional<double> firstDigits(const std::string& text) {
  const auto start = text.find_first_of("0123456789");
  if (start == std::string::npos) return std::nullopt;
  const auto end = text.find_first_not_of("0123456789", start);
  return std::stod(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

std::optional<double> propertyNumber(const nlohmann::json& properties, const char* key) {
  if (!properties.is_object()) return std::nullopt;
  auto found = properties.find(key);
  if (found == properties.end()) return std::nullopt;
  return text::lerNumeroLaudo(*found);
}

const nlohmann::json* firstPresent(const nlohmann::json& properties, std::initializer_list<const char*> keys) {
  if (!properties.is_object()) return nullptr;
  for (const char* key : keys) {
    auto found = properties.find(key);
    if (found != properties.end() && !found->is_null()) return &*found;
  }
  return nullptr;
}

std::string lowerCase(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::optional<double> matchedNumber(const std::string& text, const std::regex& pattern) {
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) return std::nullopt;
  return std::stod(match[1].str());
}

}  // namespace

double numeroZona(const Zona& zona, size_t posicao) {
  if (auto numero = propertyNumber(zona.propriedades, "numero")) return *numero;
  if (zona.nome) {
    if (auto digits = firstDigits(*zona.nome)) return *digits;
  }
  if (auto digits = firstDigits(zona.id)) return *digits;
  return static_cast<double>(posicao) + 1;
}

std::optional<double> numeroRotuloMapa(const nlohmann::json& propriedades) {
  if (auto numero = propertyNumber(propriedades, "numero")) return *numero;

  // Names as people write them on a map: "Zona 03", "gleba 2", "Talhão 12", "7".
  static const std::regex kNamePattern(
      "(?:zonas|zona|glebas|gleba|talh\xc3\xa3o|talhao)?[ \\t]*0*([0-9]{1,4})", std::regex::ECMAScript);
  static const std::regex kIdPattern("zona-0*([0-9]{1,4})", std::regex::ECMAScript);

  if (const nlohmann::json* name = firstPresent(propriedades, {"__nome", "nome", "name"})) {
    const std::string shown = name->is_string() ? name->get<std::string>() : name->dump();
    if (auto number = matchedNumber(lowerCase(text::aparar(shown)), kNamePattern)) return number;
  }
  if (const nlohmann::json* id = firstPresent(propriedades, {"__zonaId", "id"})) {
    const std::string shown = id->is_string() ? id->get<std::string>() : id->dump();
    if (auto number = matchedNumber(lowerCase(shown), kIdPattern)) return number;
  }
  return std::nullopt;
}

}  // namespace terralux::geo
