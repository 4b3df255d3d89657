#pragma once

#include <functional>
#include <string>
#include <vector>

#include "terralux/agro/laudo.hpp"
#include "terralux/agro/positioned_text.hpp"
#include "terralux/error.hpp"

namespace terralux::agro {

//! No reader recognised the document's layout.
class LaudoNaoReconhecidoError : public UserError {
 public:
  LaudoNaoReconhecidoError();
};

//! A reader for one laboratory's report layout.
struct LeitorLaudo {
  std::string nome;
  std::function<bool(const DocumentoTexto&)> aceita;
  std::function<Laudo(const DocumentoTexto&)> ler;
};

//! The program's readers: "Ceres One / Safrar".
const std::vector<LeitorLaudo>& leitoresLaudo();

//! The first reader that accepts the document reads it; throws LaudoNaoReconhecidoError
//! when none does.
Laudo reconhecerELer(const DocumentoTexto& documento,
                     const std::vector<LeitorLaudo>& leitores = leitoresLaudo());

//! "Ceres One / Safrar": any cell mentions ceres one or número safrar.
bool aceitaCeresOne(const DocumentoTexto& documento);

//! Header from the first page; one sample row per line with a lab number ("1234/2024") and
//! a depth ("0-20"); values from the "Determinação" table, columns matched to samples by the
//! lab number's short form and to value cells within 25 units.
Laudo lerCeresOne(const DocumentoTexto& documento);

}  // namespace terralux::agro
