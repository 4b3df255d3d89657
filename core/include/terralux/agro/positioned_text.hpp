#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace terralux::agro {

//! One text piece as a PDF text extractor gives it: the string and the translation of its
//! text transform (page units, y growing upwards).
struct PecaTexto {
  std::string str;
  double x = 0;
  double y = 0;
};

//! The raw pieces of one page.
struct PaginaPecas {
  int pagina = 1;
  std::vector<PecaTexto> itens;
};

//! A piece inside a line: whole-unit x and the untrimmed text.
struct Celula {
  double x = 0;
  std::string str;
};

//! Pieces sharing a baseline; `y` is that of the line's first piece.
struct Linha {
  double y = 0;
  std::vector<Celula> celulas;
};

struct Pagina {
  int pagina = 1;
  std::vector<Linha> linhas;  //!< top of the page first
};

//! What layout readers read.
struct DocumentoTexto {
  std::vector<Pagina> paginas;
};

//! Pieces within `tolerancia` units of a line's first piece (after rounding to whole units
//! and sorting top to bottom, left to right) join that line; the line's y never moves.
std::vector<Linha> construirLinhas(const std::vector<PecaTexto>& pecas, double tolerancia = 2);

//! The lines of every page, pages in the order given.
DocumentoTexto construirDocumento(const std::vector<PaginaPecas>& paginas);

//! The line's cells with non-blank text, left to right (ties keep line order).
std::vector<Celula> listaCelulas(const Linha& linha);

//! Pieces without a string, or without a numeric position, are left out.
void from_json(const nlohmann::json& j, PaginaPecas& p);
void to_json(nlohmann::json& j, const Celula& c);
void to_json(nlohmann::json& j, const Linha& l);
void to_json(nlohmann::json& j, const Pagina& p);
void to_json(nlohmann::json& j, const DocumentoTexto& d);

}  // namespace terralux::agro
