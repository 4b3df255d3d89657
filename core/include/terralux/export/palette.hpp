#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace terralux::exporting {

//! An RGB colour, each channel 0..255; JSON [r, g, b].
struct Cor {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Cor&, const Cor&) = default;
};
void to_json(nlohmann::json& j, const Cor& cor);
void from_json(const nlohmann::json& j, Cor& cor);

//! Colours from the lowest dose to the highest, interpolated linearly between neighbours.
using Paleta = std::vector<Cor>;

//! Grey of a zone without a dose (#a0a0a0).
inline constexpr Cor kCorSemDose{160, 160, 160};
//! Fill of a zone without a value or without a colouring field (#34d399).
inline constexpr Cor kCorZonaPadrao{52, 211, 153};

//! The palette of a product key ("calcario", "gesso", "kcl", "map", "silicato_potassio",
//! "ulexita"); no key or an unknown one gives the default green-to-red palette.
const Paleta& paletaPorChave(std::optional<std::string_view> chave = std::nullopt);

//! Colour at position t (clamped to 0..1); channels rounded half up. An empty palette gives
//! the no-dose grey.
Cor corDaPaleta(const Paleta& paleta, double t);

//! "#rrggbb", lower case.
std::string corHex(const Cor& cor);

}  // namespace terralux::exporting
