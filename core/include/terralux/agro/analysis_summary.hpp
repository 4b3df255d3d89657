#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace terralux::agro {

//! Total of one product over the analysis's zones.
struct InsumoResumo {
  std::string produtoId;
  std::string nome;
  std::string unidade;
  double totalNaArea = 0;  //!< Σ dose × zone area, in unit·ha
  double mediaHa = 0;      //!< totalNaArea / areaHa (0 without area)
};

//! The figures the history and comparison screens show for one stored analysis.
struct ResumoAnalise {
  double areaHa = 0;
  int nZonas = 0;
  int nAmostras = 0;
  std::map<std::string, double> laudo;  //!< key → mean surface value over samples
  std::vector<InsumoResumo> insumos;
};

//! Summarises a stored analysis from its `laudo`, `geometria` (zone list with `zonas`),
//! `config` (any stored form) and `casamento`; any of them may be null. Hand-typed doses
//! count instead of computed ones; the average is over the whole area, matched or not.
ResumoAnalise resumoAnalise(const nlohmann::json& laudo, const nlohmann::json& geometria,
                            const nlohmann::json& config, const nlohmann::json& casamento);

void to_json(nlohmann::json& j, const InsumoResumo& i);
void to_json(nlohmann::json& j, const ResumoAnalise& r);

}  // namespace terralux::agro
