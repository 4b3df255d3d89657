/*
 * Builds equal-width dose classes over the finite doses and looks up the color for a given dose.
 * construirClasses fixes the ramp that corDaClasse reads later. Doses below the first class or
 * above the last take the end colors, and a missing or non-finite dose gets corSemDose.
 */
#include "terralux/export/dose_classes.hpp"

#include <algorithm>
#include <cmath>

namespace terralux::exporting {

void to_json(nlohmann::json& j, const Classe& classe) {
  j = {{"min", classe.min}, {"max", classe.max}, {"cor", classe.cor}};
}

void to_json(nlohmann::json& j, const Rampa& rampa) {
  j = {{"classes", rampa.classes}, {"corSemDose", rampa.corSemDose}};
}

Rampa construirClasses(const std::vector<double>& doses, const Paleta& paleta, int numeroClasses) {
  Rampa rampa;
  double menor = INFINITY;
  double maior = -INFINITY;
  for (double dose : doses) {
    if (!std::isfinite(dose)) continue;
    menor = std::min(menor, dose);
    maior = std::max(maior, dose);
  }
  // With no finite dose, menor stays +inf and maior stays -inf, so the ramp is returned with no
  // classes.
  if (menor > maior) return rampa;
  if (menor == maior) {
    rampa.classes.push_back({menor, maior, corDaPaleta(paleta, 0.5)});
    return rampa;
  }
  // For example, doses 10..50 with 4 classes give width 10 and classes [10,20), [20,30), [30,40),
  // [40,50], colored at t = 0, 1/3, 2/3 and 1.
  const int k = std::max(1, numeroClasses);
  const double largura = (maior - menor) / k;
  for (int classe_idx = 0; classe_idx < k; ++classe_idx) {
    const double t = k == 1 ? 1.0 : static_cast<double>(classe_idx) / (k - 1);
    rampa.classes.push_back({menor + classe_idx * largura, menor + (classe_idx + 1) * largura,
                             corDaPaleta(paleta, t)});
  }
  return rampa;
}

Cor corDaClasse(const Rampa& rampa, std::optional<double> dose) {
  if (!dose || !std::isfinite(*dose) || rampa.classes.empty()) return rampa.corSemDose;
  if (*dose <= rampa.classes.front().min) return rampa.classes.front().cor;
  if (*dose >= rampa.classes.back().max) return rampa.classes.back().cor;
  for (const auto& classe : rampa.classes) {
    if (classe.min <= *dose && *dose < classe.max) return classe.cor;
  }
  return rampa.classes.back().cor;
}

}  // namespace terralux::exporting
