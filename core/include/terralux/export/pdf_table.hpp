#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terralux/export/pdf_document.hpp"

namespace terralux::exporting {

//! A table drawn by the reports: header row on a coloured band (repeated after every page
//! break), body rows striped, cell text wrapped to its column.
struct TabelaPdf {
  std::vector<std::string> cabecalho;
  std::vector<std::vector<std::string>> linhas;
  double y = 0;                      //!< top of the table on the current page, mm
  double fontePt = 10;
  double padding = 1.5;              //!< cell padding, mm
  Cor corCabecalho{41, 128, 185};
  Alinhamento alinhamentoCabecalho = Alinhamento::Esquerda;
  std::vector<Alinhamento> alinhamentos;  //!< per column; missing columns are left-aligned
  double margemEsquerda = 14;
  double margemDireita = 14;
  std::optional<double> largura;     //!< fixed table width, mm; else the width between margins
};

//! Top margin of a page the table continued on, and the bottom limit of every page (mm).
inline constexpr double kMargemTabela = 40 / (72.0 / 25.4);

//! Draws the table, adding pages as rows run past the bottom margin; returns the y (mm) where
//! the table ended, on the document's current page.
double desenharTabela(PdfDocumento& pdf, const TabelaPdf& tabela);

}  // namespace terralux::exporting
