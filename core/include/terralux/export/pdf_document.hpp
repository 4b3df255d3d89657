#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terralux/export/palette.hpp"

namespace terralux::exporting {

enum class Alinhamento { Esquerda, Direita, Centro };

//! An A4 portrait PDF drawn in millimetres from the page's top-left corner, with standard
//! Helvetica (WinAnsi, so accents, "—", "–" and "³" print). Text positions are baselines.
//! libharu failures become UserError.
class PdfDocumento {
 public:
  static constexpr double kLargura = 210;
  static constexpr double kAltura = 297;

  PdfDocumento();  //!< starts with one page
  ~PdfDocumento();
  PdfDocumento(const PdfDocumento&) = delete;
  PdfDocumento& operator=(const PdfDocumento&) = delete;

  void novaPagina();
  int paginas() const { return paginas_; }

  void fonte(bool negrito, double tamanhoPt);
  double tamanhoFonte() const { return tamanhoPt_; }
  bool negrito() const { return negrito_; }
  void corTexto(const Cor& cor) { corTexto_ = cor; }
  void corPreenchimento(const Cor& cor) { corPreenchimento_ = cor; }
  void corLinha(const Cor& cor) { corLinha_ = cor; }
  void larguraLinha(double mm) { larguraLinha_ = mm; }

  void texto(double x, double y, std::string_view utf8, Alinhamento alinhamento = Alinhamento::Esquerda);
  //! Width in mm of the text in the current font.
  double larguraTexto(std::string_view utf8) const;
  //! Lines no wider than `largura` mm: words kept whole unless one alone is too wide.
  std::vector<std::string> quebrarTexto(std::string_view utf8, double largura) const;

  void linha(double x1, double y1, double x2, double y2);
  void retangulo(double x, double y, double w, double h, bool preencher, bool contornar);
  void circulo(double x, double y, double raio);  //!< filled
  void poligono(const std::vector<std::pair<double, double>>& pontos, bool preencher, bool contornar);
  //! PNG or JPEG bytes (chosen by signature) at (x, y) with size w × h mm. Returns false when
  //! the bytes are not an image libharu can read.
  bool imagem(const std::vector<std::uint8_t>& bytes, double x, double y, double w, double h);

  //! Finishes the document and returns its bytes.
  std::vector<std::uint8_t> salvar();

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
  int paginas_ = 0;
  bool negrito_ = false;
  double tamanhoPt_ = 10;
  Cor corTexto_{0, 0, 0};
  Cor corPreenchimento_{0, 0, 0};
  Cor corLinha_{0, 0, 0};
  double larguraLinha_ = 0.2;
};

//! UTF-8 to Windows-1252 as the PDF's WinAnsi fonts take it; characters it lacks become "?".
std::string paraWinAnsi(std::string_view utf8);

}  // namespace terralux::exporting
