/*
 * Maps dose products to colour ramps and reads colours along them. paletaPorChave picks a ramp by
 * key, corDaPaleta interpolates the colour at a position from 0 to 1, and corHex turns a colour
 * into hex text. Colours go to and from JSON as [r, g, b] arrays.
 */
#include "terralux/export/palette.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace terralux::exporting {

void to_json(nlohmann::json& j, const Cor& cor) { j = nlohmann::json::array({cor.r, cor.g, cor.b}); }

void from_json(const nlohmann::json& j, Cor& cor) {
  // at() throws on an array with fewer than three entries.
  cor = Cor{j.at(0).get<int>(), j.at(1).get<int>(), j.at(2).get<int>()};
}

const Paleta& paletaPorChave(std::optional<std::string_view> chave) {
  static const Paleta kPadrao{{134, 239, 172}, {190, 242, 100}, {253, 224, 71}, {253, 186, 116},
                              {248, 145, 145}};
  static const Paleta kCalcario{{255, 237, 160}, {254, 153, 41}, {179, 38, 30}};
  static const Paleta kGesso{{173, 232, 244}, {33, 118, 209}, {22, 40, 120}};
  static const Paleta kKcl{{255, 209, 178}, {233, 75, 90}, {124, 18, 58}};
  static const Paleta kMap{{226, 209, 247}, {142, 68, 199}, {60, 22, 110}};
  static const Paleta kSilicatoPotassio{{186, 240, 228}, {38, 178, 168}, {12, 74, 84}};
  static const Paleta kUlexita{{210, 240, 168}, {90, 190, 90}, {20, 95, 55}};
  // No key, or an unknown one, gives the five-step default ramp; the returned reference is to a
  // static that lives for the whole program.
  if (!chave) return kPadrao;
  if (*chave == "calcario") return kCalcario;
  if (*chave == "gesso") return kGesso;
  if (*chave == "kcl") return kKcl;
  if (*chave == "map") return kMap;
  if (*chave == "silicato_potassio") return kSilicatoPotassio;
  if (*chave == "ulexita") return kUlexita;
  return kPadrao;
}

Cor corDaPaleta(const Paleta& paleta, double t) {
  if (paleta.empty()) return kCorSemDose;
  if (paleta.size() == 1) return paleta.front();
  // NaN positions count as the start of the ramp.
  t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  const int n = static_cast<int>(paleta.size());
  const double p = t * (n - 1);
  // Clamping i to n-2 keeps t = 1 in the last segment with f = 1. With the default ramp, t = 0.6
  // gives p = 2.4, i = 2 and f = 0.4, which mixes colours 2 and 3 into {253, 209, 89}.
  const int i = std::min(n - 2, static_cast<int>(std::floor(p)));
  const double f = p - i;
  const Cor& a = paleta[i];
  const Cor& b = paleta[i + 1];
  auto mix = [f](int from, int to) { return static_cast<int>(std::floor(from + (to - from) * f + 0.5)); };
  return Cor{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

std::string corHex(const Cor& cor) {
  auto channel = [](int v) { return std::clamp(v, 0, 255); };
  return fmt::format("#{:02x}{:02x}{:02x}", channel(cor.r), channel(cor.g), channel(cor.b));
}

}  // namespace terralux::exporting
