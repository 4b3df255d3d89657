#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace terralux::agro {

//! One attribute a laudo can carry: key, long label and group
//! (`identificacao` for id, talhao and profundidade; `quimica` for measured values).
struct AtributoCatalogo {
  std::string chave;
  std::string rotulo;
  std::string grupo;
};

//! Every attribute in catalogue order.
const std::vector<AtributoCatalogo>& catalogoAtributos();

//! The entry of `chave`, or nullptr for a key outside the catalogue (such as `co`).
const AtributoCatalogo* buscarAtributo(std::string_view chave);

//! Keys of the measured attributes, in catalogue order (what table imports read).
const std::vector<std::string>& chavesQuimicas();

void to_json(nlohmann::json& j, const AtributoCatalogo& a);

}  // namespace terralux::agro
