#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "terralux/export/palette.hpp"

namespace terralux::exporting {

//! One equal-width dose class: doses from `min` to `max` are painted `cor`.
struct Classe {
  double min = 0;
  double max = 0;
  Cor cor;
};
void to_json(nlohmann::json& j, const Classe& classe);

//! The class ramp of one map: its classes, lowest first, and the colour of zones without dose.
struct Rampa {
  std::vector<Classe> classes;
  Cor corSemDose = kCorSemDose;
};
void to_json(nlohmann::json& j, const Rampa& rampa);

inline constexpr int kClassesPadrao = 5;

//! Equal-width classes between the smallest and largest finite dose; no finite dose gives no
//! classes, all-equal doses one class in the palette's middle colour.
Rampa construirClasses(const std::vector<double>& doses, const Paleta& paleta,
                       int numeroClasses = kClassesPadrao);

//! The colour of a dose in a ramp: below the first class the first colour, above the last the
//! last; no dose, a non-finite one or an empty ramp give `corSemDose`.
Cor corDaClasse(const Rampa& rampa, std::optional<double> dose);

}  // namespace terralux::exporting
