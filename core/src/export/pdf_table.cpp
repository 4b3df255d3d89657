/*
 * Lays out and draws a table on a PdfDocumento. largurasColunas measures the header and body text
 * to size the columns. desenharTabela then wraps each cell to its column, stacks rows downward
 * from tabela.y and returns the y below the last row. When a row would cross the bottom margin, a
 * new page starts and the header is drawn again at its top; body rows alternate between no
 * background and a light grey stripe.
 */
#include "terralux/export/pdf_table.hpp"

#include <algorithm>
#include <numeric>

namespace terralux::exporting {

namespace {

// Line spacing as a multiple of the font size.
constexpr double kAlturaLinhaFator = 1.15;
constexpr Cor kTextoCorpo{20, 20, 20};
constexpr Cor kListra{245, 245, 245};
constexpr Cor kBranco{255, 255, 255};

struct Celula {
  std::vector<std::string> linhas;
};

//! Column widths: each column's natural width (longest cell text plus padding), scaled to the
//! table width; no column narrower than its longest word.
std::vector<double> largurasColunas(PdfDocumento& pdf, const TabelaPdf& tabela, size_t colunas, double total) {
  std::vector<double> natural(colunas, 0);
  std::vector<double> minimo(colunas, 0);
  // Measures one row: the natural width is the whole text on one line, the minimum is its widest
  // space-separated word, and both include padding on each side.
  auto medir = [&](const std::vector<std::string>& linha, bool negrito) {
    pdf.fonte(negrito, tabela.fontePt);
    for (size_t col = 0; col < colunas && col < linha.size(); ++col) {
      natural[col] = std::max(natural[col], pdf.larguraTexto(linha[col]) + 2 * tabela.padding);
      size_t pos = 0;
      const std::string& text = linha[col];
      while (pos <= text.size()) {
        const size_t next = text.find(' ', pos);
        const std::string word = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        minimo[col] = std::max(minimo[col], pdf.larguraTexto(word) + 2 * tabela.padding);
        if (next == std::string::npos) break;
        pos = next + 1;
      }
    }
  };
  medir(tabela.cabecalho, true);
  for (const auto& linha : tabela.linhas) medir(linha, false);
  const double soma = std::accumulate(natural.begin(), natural.end(), 0.0);
  std::vector<double> larguras = natural;
  // With no measurable text at all, the width is split evenly.
  if (soma <= 0) {
    std::fill(larguras.begin(), larguras.end(), total / std::max<size_t>(colunas, 1));
    return larguras;
  }
  if (soma <= total) {
    // Narrow content is stretched proportionally: natural widths {30, 50} in a 100 mm table become
    // {37.5, 62.5}.
    for (auto& w : larguras) w *= total / soma;
    return larguras;
  }
  // Too wide: give every column at least its longest word, share the rest by natural width.
  const double somaMinimo = std::accumulate(minimo.begin(), minimo.end(), 0.0);
  if (somaMinimo >= total) {
    // When even the longest words do not fit, the minimums shrink proportionally and quebrarTexto
    // will cut the words that no longer fit.
    for (size_t col = 0; col < colunas; ++col) larguras[col] = minimo[col] * total / somaMinimo;
    return larguras;
  }
  const double resto = total - somaMinimo;
  const double extraNatural = soma - somaMinimo;
  for (size_t col = 0; col < colunas; ++col) {
    // With natural {60, 90}, minimum {20, 30} and a total of 100, the 50 mm left after the
    // minimums is shared 40:60, giving {40, 60}.
    larguras[col] = minimo[col] + (extraNatural > 0 ? (natural[col] - minimo[col]) / extraNatural * resto : 0);
  }
  return larguras;
}

}  // namespace

double desenharTabela(PdfDocumento& pdf, const TabelaPdf& tabela) {
  const size_t colunas = tabela.cabecalho.size();
  // A table with no header has no columns and draws nothing.
  if (colunas == 0) return tabela.y;
  const double total = tabela.largura.value_or(PdfDocumento::kLargura - tabela.margemEsquerda - tabela.margemDireita);
  const std::vector<double> larguras = largurasColunas(pdf, tabela, colunas, total);
  // Both values are converted from points to millimetres: 10 pt text gives lines about 4.06 mm
  // apart.
  const double alturaTexto = tabela.fontePt * kAlturaLinhaFator / (72.0 / 25.4);
  const double fonteMm = tabela.fontePt / (72.0 / 25.4);
  const double limite = PdfDocumento::kAltura - kMargemTabela;

  auto quebrar = [&](const std::vector<std::string>& linha, bool negrito) {
    pdf.fonte(negrito, tabela.fontePt);
    std::vector<Celula> celulas(colunas);
    for (size_t col = 0; col < colunas; ++col) {
      // Rows shorter than the header get empty cells, and cells beyond the header's count are
      // ignored.
      const std::string text = col < linha.size() ? linha[col] : "";
      celulas[col].linhas = pdf.quebrarTexto(text, larguras[col] - 2 * tabela.padding);
      // An empty cell still takes one line, so every row is at least one line plus padding high.
      if (celulas[col].linhas.empty()) celulas[col].linhas.push_back("");
    }
    return celulas;
  };
  auto alturaDe = [&](const std::vector<Celula>& celulas) {
    size_t maior = 1;
    for (const auto& c : celulas) maior = std::max(maior, c.linhas.size());
    return maior * alturaTexto + 2 * tabela.padding;
  };
  auto desenharLinha = [&](const std::vector<Celula>& celulas, double y, double altura, bool cabecalho,
                           const Cor* fundo) {
    double x = tabela.margemEsquerda;
    pdf.fonte(cabecalho, tabela.fontePt);
    pdf.corTexto(cabecalho ? kBranco : kTextoCorpo);
    for (size_t col = 0; col < colunas; ++col) {
      if (fundo) {
        pdf.corPreenchimento(*fundo);
        pdf.retangulo(x, y, larguras[col], altura, true, false);
      }
      const Alinhamento alinhamento =
          cabecalho ? tabela.alinhamentoCabecalho
                    : (col < tabela.alinhamentos.size() ? tabela.alinhamentos[col] : Alinhamento::Esquerda);
      // tx is the anchor that texto expects for the alignment: the left padding edge, the right
      // padding edge or the column centre.
      const double tx = alinhamento == Alinhamento::Esquerda ? x + tabela.padding
                        : alinhamento == Alinhamento::Direita ? x + larguras[col] - tabela.padding
                                                              : x + larguras[col] / 2;
      // The first baseline sits 0.8 of the font size below the top padding.
      double ty = y + tabela.padding + fonteMm * 0.8;
      for (const auto& text : celulas[col].linhas) {
        pdf.texto(tx, ty, text, alinhamento);
        ty += alturaTexto;
      }
      x += larguras[col];
    }
  };

  const auto cabecalho = quebrar(tabela.cabecalho, true);
  const double alturaCabecalho = alturaDe(cabecalho);
  double y = tabela.y;
  desenharLinha(cabecalho, y, alturaCabecalho, true, &tabela.corCabecalho);
  y += alturaCabecalho;
  for (size_t row_idx = 0; row_idx < tabela.linhas.size(); ++row_idx) {
    const auto celulas = quebrar(tabela.linhas[row_idx], false);
    const double altura = alturaDe(celulas);
    // The page-break check uses the row's full wrapped height, and the header is repeated at
    // kMargemTabela on the new page.
    if (y + altura > limite) {
      pdf.novaPagina();
      y = kMargemTabela;
      desenharLinha(cabecalho, y, alturaCabecalho, true, &tabela.corCabecalho);
      y += alturaCabecalho;
    }
    // Odd-indexed rows get the stripe, so the first body row has no background.
    desenharLinha(celulas, y, altura, false, row_idx % 2 == 1 ? &kListra : nullptr);
    y += altura;
  }
  return y;
}

}  // namespace terralux::exporting
