/*
 * Wraps libharu in a drawing API measured in millimetres from the top-left corner, converting each
 * coordinate to PDF points from the bottom-left. PdfDocumento keeps the library handles in a
 * private Estado, along with a sticky error code that onError fills. Drawing calls use the font,
 * colours and line width the caller has set beforehand, and salvar refuses to produce bytes once
 * an error is on record. Text goes through paraWinAnsi because both Helvetica fonts are loaded
 * with WinAnsiEncoding, so characters outside Windows-1252 print as '?'.
 */
#include "terralux/export/pdf_document.hpp"

#include <hpdf.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "terralux/error.hpp"

namespace terralux::exporting {

namespace {

// Points per millimetre, about 2.835: 72 points and 25.4 mm to the inch.
constexpr double kPontosPorMm = 72.0 / 25.4;

// Keeps only the first error, so later ones never overwrite it; when the error code is zero the
// detail code is stored instead.
void onError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
  auto* status = static_cast<HPDF_STATUS*>(data);
  if (*status == HPDF_OK) *status = error ? error : detail;
}

float cor01(int channel) { return static_cast<float>(std::clamp(channel, 0, 255) / 255.0); }

//! Windows-1252 for the code points above 0x7F that it holds.
int winAnsiByte(char32_t cp) {
  // ASCII and U+00A0 to U+00FF map to the same byte value; the switch covers the 0x80 to 0x9F
  // range, where Windows-1252 departs from Latin-1, and anything else returns -1.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  switch (cp) {
    case 0x20AC: return 0x80; case 0x201A: return 0x82; case 0x0192: return 0x83;
    case 0x201E: return 0x84; case 0x2026: return 0x85; case 0x2020: return 0x86;
    case 0x2021: return 0x87; case 0x02C6: return 0x88; case 0x2030: return 0x89;
    case 0x0160: return 0x8A; case 0x2039: return 0x8B; case 0x0152: return 0x8C;
    case 0x017D: return 0x8E; case 0x2018: return 0x91; case 0x2019: return 0x92;
    case 0x201C: return 0x93; case 0x201D: return 0x94; case 0x2022: return 0x95;
    case 0x2013: return 0x96; case 0x2014: return 0x97; case 0x02DC: return 0x98;
    case 0x2122: return 0x99; case 0x0161: return 0x9A; case 0x203A: return 0x9B;
    case 0x0153: return 0x9C; case 0x017E: return 0x9E; case 0x0178: return 0x9F;
    default: return -1;
  }
}

}  // namespace

std::string paraWinAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t idx = 0;
  while (idx < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[idx]);
    char32_t cp = 0;
    int extra = 0;
    // The lead byte gives the sequence length and its payload bits: 110xxxxx has one continuation
    // byte, 1110xxxx two and 11110xxx three; a stray continuation byte or an invalid lead becomes
    // '?'.
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F, extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F, extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07, extra = 3;
    } else {
      out.push_back('?');
      ++idx;
      continue;
    }
    // A truncated sequence, or a following byte that is not 10xxxxxx, turns only the lead byte
    // into '?' and resumes at the next byte, so "\xC3A" gives "?A".
    bool valid = idx + extra < utf8.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[idx + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!valid) {
      out.push_back('?');
      ++idx;
      continue;
    }
    idx += 1 + extra;
    // U+00E3, from the bytes C3 A3, becomes the single byte 0xE3; U+4E2D has no Windows-1252 byte
    // and becomes '?'.
    const int byte = winAnsiByte(cp);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

struct PdfDocumento::Estado {
  HPDF_STATUS erro = HPDF_OK;
  HPDF_Doc doc = nullptr;
  HPDF_Page pagina = nullptr;
  HPDF_Font normal = nullptr;
  HPDF_Font negrito = nullptr;
};

PdfDocumento::PdfDocumento() : estado_(std::make_unique<Estado>()) {
  // The error slot is registered with the document, so failures from every later libharu call land
  // in estado_->erro.
  estado_->doc = HPDF_New(onError, &estado_->erro);
  if (!estado_->doc) throw UserError("Não foi possível iniciar o PDF.");
  HPDF_SetCompressionMode(estado_->doc, HPDF_COMP_ALL);
  estado_->normal = HPDF_GetFont(estado_->doc, "Helvetica", "WinAnsiEncoding");
  estado_->negrito = HPDF_GetFont(estado_->doc, "Helvetica-Bold", "WinAnsiEncoding");
  if (!estado_->normal || !estado_->negrito) throw UserError("Não foi possível carregar a fonte do PDF.");
  // The constructor opens the first page so drawing can start at once, and paginas_ counts that
  // page.
  novaPagina();
}

PdfDocumento::~PdfDocumento() {
  if (estado_->doc) HPDF_Free(estado_->doc);
}

void PdfDocumento::novaPagina() {
  estado_->pagina = HPDF_AddPage(estado_->doc);
  if (!estado_->pagina) throw UserError("Não foi possível adicionar uma página ao PDF.");
  // The page size constants are in millimetres, while libharu expects points.
  HPDF_Page_SetWidth(estado_->pagina, static_cast<HPDF_REAL>(kLargura * kPontosPorMm));
  HPDF_Page_SetHeight(estado_->pagina, static_cast<HPDF_REAL>(kAltura * kPontosPorMm));
  HPDF_Page_SetLineJoin(estado_->pagina, HPDF_MITER_JOIN);
  ++paginas_;
}

// Only records the choice; larguraTexto, quebrarTexto and texto read it on each call.
void PdfDocumento::fonte(bool negrito, double tamanhoPt) {
  negrito_ = negrito;
  tamanhoPt_ = tamanhoPt;
}

double PdfDocumento::larguraTexto(std::string_view utf8) const {
  const std::string ansi = paraWinAnsi(utf8);
  HPDF_Font font = negrito_ ? estado_->negrito : estado_->normal;
  const HPDF_TextWidth width =
      HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(ansi.data()), static_cast<HPDF_UINT>(ansi.size()));
  // Font widths come in thousandths of the font size: 500 units at 10 pt are 5 pt, about 1.76 mm.
  return width.width / 1000.0 * tamanhoPt_ / kPontosPorMm;
}

void PdfDocumento::texto(double x, double y, std::string_view utf8, Alinhamento alinhamento) {
  const std::string ansi = paraWinAnsi(utf8);
  if (ansi.empty()) return;
  double left = x;
  // x is the left edge, the right edge or the centre depending on alinhamento, and the width is
  // measured in the current font.
  if (alinhamento != Alinhamento::Esquerda) {
    const double width = larguraTexto(utf8);
    left = alinhamento == Alinhamento::Direita ? x - width : x - width / 2;
  }
  HPDF_Page page = estado_->pagina;
  HPDF_Page_SetRGBFill(page, cor01(corTexto_.r), cor01(corTexto_.g), cor01(corTexto_.b));
  HPDF_Page_BeginText(page);
  HPDF_Page_SetFontAndSize(page, negrito_ ? estado_->negrito : estado_->normal, static_cast<HPDF_REAL>(tamanhoPt_));
  // y is measured down from the page top in millimetres and becomes the text baseline, flipped to
  // the PDF's bottom-up axis.
  HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(left * kPontosPorMm),
                    static_cast<HPDF_REAL>((kAltura - y) * kPontosPorMm), ansi.c_str());
  HPDF_Page_EndText(page);
}

std::vector<std::string> PdfDocumento::quebrarTexto(std::string_view utf8, double largura) const {
  std::vector<std::string> linhas;
  std::string atual;
  size_t pos = 0;
  auto flush = [&] {
    if (!atual.empty()) linhas.push_back(atual);
    atual.clear();
  };
  // Splits at spaces and newlines and packs words greedily; a newline forces a break, and an empty
  // input yields no lines at all.
  while (pos <= utf8.size()) {
    const size_t next = utf8.find_first_of(" \n", pos);
    const std::string_view palavra = utf8.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    const std::string candidata = atual.empty() ? std::string(palavra) : atual + " " + std::string(palavra);
    // A word is always accepted onto an empty line, even one that is too wide; the cut loop below
    // then splits it.
    if (larguraTexto(candidata) <= largura || atual.empty()) {
      atual = candidata;
    } else {
      flush();
      atual = std::string(palavra);
    }
    // A single word wider than the line is cut character by character.
    while (larguraTexto(atual) > largura && atual.size() > 1) {
      size_t cut = atual.size();
      while (cut > 1 && larguraTexto(atual.substr(0, cut)) > largura) {
        // Steps back over UTF-8 continuation bytes so that no character is split across two lines.
        do --cut; while (cut > 1 && (static_cast<unsigned char>(atual[cut]) & 0xC0) == 0x80);
      }
      linhas.push_back(atual.substr(0, cut));
      atual = atual.substr(cut);
    }
    if (next == std::string_view::npos) break;
    if (utf8[next] == '\n') flush();
    pos = next + 1;
  }
  flush();
  return linhas;
}

void PdfDocumento::linha(double x1, double y1, double x2, double y2) {
  HPDF_Page page = estado_->pagina;
  HPDF_Page_SetRGBStroke(page, cor01(corLinha_.r), cor01(corLinha_.g), cor01(corLinha_.b));
  HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(larguraLinha_ * kPontosPorMm));
  HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(x1 * kPontosPorMm), static_cast<HPDF_REAL>((kAltura - y1) * kPontosPorMm));
  HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(x2 * kPontosPorMm), static_cast<HPDF_REAL>((kAltura - y2) * kPontosPorMm));
  HPDF_Page_Stroke(page);
}

void PdfDocumento::retangulo(double x, double y, double w, double h, bool preencher, bool contornar) {
  // y is the top edge and h grows downward, as with every coordinate here.
  poligono({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, preencher, contornar);
}

void PdfDocumento::circulo(double x, double y, double raio) {
  HPDF_Page page = estado_->pagina;
  HPDF_Page_SetRGBFill(page, cor01(corPreenchimento_.r), cor01(corPreenchimento_.g), cor01(corPreenchimento_.b));
  // Only fills, in the fill colour; no outline is stroked.
  HPDF_Page_Circle(page, static_cast<HPDF_REAL>(x * kPontosPorMm), static_cast<HPDF_REAL>((kAltura - y) * kPontosPorMm),
                   static_cast<HPDF_REAL>(raio * kPontosPorMm));
  HPDF_Page_Fill(page);
}

void PdfDocumento::poligono(const std::vector<std::pair<double, double>>& pontos, bool preencher, bool contornar) {
  // Fewer than two points, or asking for neither fill nor outline, draws nothing.
  if (pontos.size() < 2 || (!preencher && !contornar)) return;
  HPDF_Page page = estado_->pagina;
  HPDF_Page_SetRGBFill(page, cor01(corPreenchimento_.r), cor01(corPreenchimento_.g), cor01(corPreenchimento_.b));
  HPDF_Page_SetRGBStroke(page, cor01(corLinha_.r), cor01(corLinha_.g), cor01(corLinha_.b));
  HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(larguraLinha_ * kPontosPorMm));
  HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(pontos[0].first * kPontosPorMm),
                   static_cast<HPDF_REAL>((kAltura - pontos[0].second) * kPontosPorMm));
  for (size_t idx = 1; idx < pontos.size(); ++idx) {
    HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(pontos[idx].first * kPontosPorMm),
                     static_cast<HPDF_REAL>((kAltura - pontos[idx].second) * kPontosPorMm));
  }
  HPDF_Page_ClosePath(page);
  if (preencher && contornar) {
    HPDF_Page_FillStroke(page);
  } else if (preencher) {
    HPDF_Page_Fill(page);
  } else {
    HPDF_Page_Stroke(page);
  }
}

bool PdfDocumento::imagem(const std::vector<std::uint8_t>& bytes, double x, double y, double w, double h) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  HPDF_Image image = nullptr;
  const HPDF_STATUS antes = estado_->erro;
  // The format is chosen by signature, the eight-byte PNG header or a JPEG start of FF D8 FF; any
  // other input counts as unloadable.
  if (bytes.size() > 8 && std::memcmp(bytes.data(), kPng, 8) == 0) {
    image = HPDF_LoadPngImageFromMem(estado_->doc, bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
  } else if (bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    // libharu accepts junk JPEG without an error: the SOI marker is checked above.
    image = HPDF_LoadJpegImageFromMem(estado_->doc, bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
  }
  if (!image) {
    // A bad image leaves the report without it; the document itself stays usable.
    estado_->erro = antes;
    HPDF_ResetError(estado_->doc);
    return false;
  }
  // The image's bottom edge sits h below y, because y marks its top.
  HPDF_Page_DrawImage(estado_->pagina, image, static_cast<HPDF_REAL>(x * kPontosPorMm),
                      static_cast<HPDF_REAL>((kAltura - y - h) * kPontosPorMm), static_cast<HPDF_REAL>(w * kPontosPorMm),
                      static_cast<HPDF_REAL>(h * kPontosPorMm));
  return true;
}

std::vector<std::uint8_t> PdfDocumento::salvar() {
  if (estado_->erro != HPDF_OK || HPDF_SaveToStream(estado_->doc) != HPDF_OK) {
    throw UserError("Falha ao gerar o PDF (erro " + std::to_string(estado_->erro) + ").");
  }
  // The whole stream is copied out in one read of its reported size, and the buffer is then
  // trimmed to the size the read returned.
  std::vector<std::uint8_t> bytes(HPDF_GetStreamSize(estado_->doc));
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  HPDF_ResetStream(estado_->doc);
  if (HPDF_ReadFromStream(estado_->doc, bytes.data(), &size) != HPDF_OK && size != bytes.size()) {
    // HPDF_ReadFromStream reports the end of the stream as an error code.
    if (size == 0) throw UserError("Falha ao ler o PDF gerado.");
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace terralux::exporting
