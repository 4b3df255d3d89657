/*
 * Holds a fixed, ordered catalogue of soil-report attributes, each with a key, a display label and
 * a group, and answers lookups over it. buscarAtributo scans the catalogue in order and returns a
 * pointer into the static vector, so the pointer stays valid for the life of the program.
 * chavesQuimicas builds its key list once from the same catalogue, keeping catalogue order.
 * to_json writes one entry as an object with chave, rotulo and grupo.
 */
#include "terralux/agro/attribute_catalogue.hpp"

namespace terralux::agro {

const std::vector<AtributoCatalogo>& catalogoAtributos() {
  // Function-local static, built on first call; the order of entries here is the order every
  // caller sees.
  static const std::vector<AtributoCatalogo> kCatalogue = {
      {"id", "Identificação (chave da amostra)", "identificacao"},
      {"talhao", "Talhão", "identificacao"},
      {"profundidade", "Profundidade (cm)", "identificacao"},
      {"phCaCl2", "pH CaCl₂", "quimica"},
      {"phAgua", "pH em água", "quimica"},
      {"pMehlich", "P (mg/dm³)", "quimica"},
      {"k", "K (cmolc/dm³)", "quimica"},
      {"ca", "Ca (cmolc/dm³)", "quimica"},
      {"mg", "Mg (cmolc/dm³)", "quimica"},
      {"al", "Al (cmolc/dm³)", "quimica"},
      {"hAl", "H+Al (cmolc/dm³)", "quimica"},
      {"sb", "SB — soma de bases", "quimica"},
      {"t", "CTC (T) a pH 7", "quimica"},
      {"vPercent", "V% (saturação por bases)", "quimica"},
      {"mPercent", "m% (saturação por Al)", "quimica"},
      {"mo", "M.O. (%)", "quimica"},
      {"s", "S — enxofre (mg/dm³)", "quimica"},
      {"b", "B — boro (mg/dm³)", "quimica"},
      {"cu", "Cu (mg/dm³)", "quimica"},
      {"fe", "Fe (mg/dm³)", "quimica"},
      {"mn", "Mn (mg/dm³)", "quimica"},
      {"zn", "Zn (mg/dm³)", "quimica"},
      {"argilaPercent", "Argila (%)", "quimica"},
  };
  return kCatalogue;
}

const AtributoCatalogo* buscarAtributo(std::string_view chave) {
  for (const auto& entry : catalogoAtributos()) {
    // First match wins, and the comparison is exact and case-sensitive, so "K" does not find "k".
    if (entry.chave == chave) return &entry;
  }
  // An unknown key gives nullptr, which callers must check.
  return nullptr;
}

const std::vector<std::string>& chavesQuimicas() {
  // Built once by an immediately invoked lambda. id, talhao and profundidade are left out because
  // their group is "identificacao"; argilaPercent is included because it is filed under "quimica".
  static const std::vector<std::string> kKeys = [] {
    std::vector<std::string> keys;
    for (const auto& entry : catalogoAtributos()) {
      if (entry.grupo == "quimica") keys.push_back(entry.chave);
    }
    return keys;
  }();
  return kKeys;
}

void to_json(nlohmann::json& j, const AtributoCatalogo& a) {
  j = {{"chave", a.chave}, {"rotulo", a.rotulo}, {"grupo", a.grupo}};
}

}  // namespace terralux::agro
