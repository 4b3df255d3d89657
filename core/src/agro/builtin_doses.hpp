#pragma once

#include <string>
#include <vector>

#include "terralux/agro/laudo.hpp"
#include "terralux/agro/product.hpp"

namespace terralux::agro::detail {

//! What a built-in type computes before the dose is converted to the product's unit.
struct DoseKgHa {
  double doseKgHa = 0;
  std::string detalhamento;
  std::vector<std::string> avisos;
};

DoseKgHa calcarioSaturacao(const Entrada& entrada, const Produto& produto);
DoseKgHa gessoSubsolo(const Entrada& entrada, const Produto& produto);
DoseKgHa reposicaoK(const Entrada& entrada, const Produto& produto);
DoseKgHa nivelCritico(const Entrada& entrada, const Produto& produto);
DoseKgHa limiarBoro(const Entrada& entrada, const Produto& produto);
DoseKgHa manutencao(const Entrada& entrada, const Produto& produto);
DoseKgHa doseFixa(const Entrada& entrada, const Produto& produto);

}  // namespace terralux::agro::detail
