/*
 * Derives a number for a zone in two ways. numeroZona always yields one: an explicit "numero"
 * property, else the first digit run of the name, then of the id, else the position plus one.
 * numeroRotuloMapa is stricter. It takes "numero", then a name that is just a short number,
 * optionally after a word such as "zona" or "gleba", then an id of the form "zona-N". Otherwise it
 * gives none.
 */
#include "terralux/geo/zone_number.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <string_view>

#include "terralux/text/number_rules.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::geo {

namespace {

// Takes only the first run of ASCII digits and ignores signs and decimal points. "A12b7" gives 12,
// and "Zona 3.5" gives 3.
std::optional<double> firstDigits(const std::string& text) {
  const auto start = text.find_first_of("0123456789");
  if (start == std::string::npos) return std::nullopt;
  const auto end = text.find_first_not_of("0123456789", start);
  // strtod, not stod: a run of hundreds of digits is a huge number, not an exception.
  return std::strtod(
      text.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str(),
      nullptr);
}

std::optional<double> propertyNumber(const nlohmann::json& properties, const char* key) {
  if (!properties.is_object()) return std::nullopt;
  auto found = properties.find(key);
  if (found == properties.end()) return std::nullopt;
  // lerNumeroLaudo accepts a JSON number or a numeric string in report style.
  return text::lerNumeroLaudo(*found);
}

const nlohmann::json* firstPresent(const nlohmann::json& properties,
                                   std::initializer_list<const char*> keys) {
  if (!properties.is_object()) return nullptr;
  for (const char* key : keys) {
    auto found = properties.find(key);
    // A null value counts as absent, so the next key is tried.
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

//! Digits made of optional leading zeros and 1 to 4 more digits: their value.
std::optional<double> shortNumber(std::string_view digits) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const auto significant = digits.find_first_not_of('0');
  if (significant == std::string_view::npos) return 0;
  if (digits.size() - significant > 4) return std::nullopt;
  return std::strtod(std::string(digits.substr(significant)).c_str(), nullptr);
}

// "Zona 03", "gleba 2", "Talhão 12", "7" (already lower case and trimmed). Written by hand
// rather than with std::regex, whose backtracking recurses once per character.
std::optional<double> numberFromName(std::string_view name) {
  // Leading white space after the word is skipped, and the rest must be a short number. So
  // "zona3", "zona 3" and "zona\t03" all give 3.
  auto afterWord = [](std::string_view rest) {
    const auto digitsAt = rest.find_first_not_of(" \t\n\r\f\v");
    return shortNumber(digitsAt == std::string_view::npos ? std::string_view()
                                                          : rest.substr(digitsAt));
  };
  for (std::string_view word : {"zonas", "zona", "glebas", "gleba", "talh\xc3\xa3o", "talhao"}) {
    if (name.starts_with(word)) {
      if (auto number = afterWord(name.substr(word.size()))) return number;
    }
  }
  // When no word prefix leads to a number, the whole name must be a short number, as in "7".
  return afterWord(name);
}

std::optional<double> numberFromId(std::string_view id) {
  // Matches the provisional ids made by zonasDeColecao once lowered: "zona-12" gives 12, and
  // "zona-12b" gives none.
  if (!id.starts_with("zona-")) return std::nullopt;
  return shortNumber(id.substr(5));
}

}  // namespace

double numeroZona(const Zona& zona, size_t posicao) {
  // An explicit "numero" property overrides anything in the name or id.
  if (auto numero = propertyNumber(zona.propriedades, "numero")) return *numero;
  if (zona.nome) {
    if (auto digits = firstDigits(*zona.nome)) return *digits;
  }
  if (auto digits = firstDigits(zona.id)) return *digits;
  // posicao counts from zero, so the first zone falls back to 1.
  return static_cast<double>(posicao) + 1;
}

std::optional<double> numeroRotuloMapa(const nlohmann::json& propriedades) {
  if (auto numero = propertyNumber(propriedades, "numero")) return *numero;

  if (const nlohmann::json* name = firstPresent(propriedades, {"__nome", "nome", "name"})) {
    // Values that are not strings are read through their JSON text, so the number 5 is seen as
    // "5".
    const std::string shown = name->is_string() ? name->get<std::string>() : name->dump();
    if (auto number = numberFromName(lowerCase(text::aparar(shown)))) return number;
  }
  if (const nlohmann::json* id = firstPresent(propriedades, {"__zonaId", "id"})) {
    const std::string shown = id->is_string() ? id->get<std::string>() : id->dump();
    if (auto number = numberFromId(lowerCase(shown))) return number;
  }
  return std::nullopt;
}

}  // namespace terralux::geo
