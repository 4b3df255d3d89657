/*
 * Renders the plot history PDF: a header, the plot name, a line chart for each soil attribute
 * across the analyses, and a table of all values. kAtributos sets which laudo keys are read, their
 * labels and decimal places, and the order of both the charts and the table rows. Charts are laid
 * out two per row, and a new page starts when the next row would pass kLimitePagina. The table
 * follows the last chart row. PdfDocumento keeps font, color and line width as state, so each
 * block sets what it needs before it draws.
 */
#include <algorithm>
#include <cmath>

#include "report_common.hpp"
#include "terralux/export/file_names.hpp"
#include "terralux/export/number_text.hpp"
#include "terralux/export/pdf_reports.hpp"
#include "terralux/export/pdf_table.hpp"

namespace terralux::exporting {

namespace {

using namespace detail;

struct AtributoHistorico {
  const char* chave;
  const char* rotulo;
  int decimais;
};
constexpr AtributoHistorico kAtributos[] = {
    {"phCaCl2", "pH CaCl2", 2},   {"pMehlich", "P (mg/dm3)", 1}, {"k", "K (cmolc)", 2},
    {"ca", "Ca (cmolc)", 2},      {"mg", "Mg (cmolc)", 2},       {"vPercent", "V%", 1},
    {"mPercent", "m%", 1},        {"b", "B (mg/dm3)", 2},        {"argilaPercent", "Argila %", 0},
};

// Half the usable width: 210 minus 28 of side margins and the 10 gap between the columns, which
// gives 86 per chart.
constexpr double kLarguraGrafico = (210.0 - 28 - 10) / 2;
constexpr double kAlturaGrafico = 42;

struct Ponto {
  std::string rotulo;
  double valor;
};

void desenharGrafico(PdfDocumento& pdf, const AtributoHistorico& atributo, const std::vector<Ponto>& pontos,
                     double x, double y) {
  pdf.fonte(true, 9);
  pdf.corTexto(kTextoEscuro);
  pdf.texto(x, y, atributo.rotulo);
  const double esquerda = x + 12;
  const double topo = y + 4;
  const double largura = kLarguraGrafico - 12;
  const double altura = kAlturaGrafico - 12;
  double menor = INFINITY, maior = -INFINITY;
  for (const auto& p : pontos) {
    menor = std::min(menor, p.valor);
    maior = std::max(maior, p.valor);
  }
  // The axis adds 15% of the value span above and below. When all values are equal, the span falls
  // back to |value|, or to 1 if that is 0, so the scale keeps a nonzero height. For example,
  // values 5 and 7 give an axis from 4.7 to 7.3.
  double span = maior - menor;
  if (span == 0) span = std::fabs(maior);
  if (span == 0) span = 1;
  const double eixoMin = menor - 0.15 * span;
  const double eixoMax = maior + 0.15 * span;
  // A single point sits in the middle; otherwise the points spread evenly, with the first on the
  // left axis and the last at the right edge.
  auto px = [&](size_t idx) {
    return pontos.size() == 1 ? esquerda + largura / 2
                              : esquerda + static_cast<double>(idx) / (pontos.size() - 1) * largura;
  };
  auto py = [&](double v) { return topo + altura - (v - eixoMin) / (eixoMax - eixoMin) * altura; };

  pdf.corLinha(kCinzaEixo);
  pdf.larguraLinha(0.2);
  pdf.linha(esquerda, topo, esquerda, topo + altura);
  pdf.linha(esquerda, topo + altura, esquerda + largura, topo + altura);
  pdf.fonte(false, 6);
  pdf.corTexto(kCinza);
  pdf.texto(esquerda - 1.5, topo + 1.5, formatarNumeroBr(eixoMax, atributo.decimais), Alinhamento::Direita);
  pdf.texto(esquerda - 1.5, topo + altura, formatarNumeroBr(eixoMin, atributo.decimais), Alinhamento::Direita);

  pdf.corLinha(kVerdeMarca);
  pdf.larguraLinha(0.6);
  for (size_t idx = 1; idx < pontos.size(); ++idx) {
    pdf.linha(px(idx - 1), py(pontos[idx - 1].valor), px(idx), py(pontos[idx].valor));
  }
  pdf.corPreenchimento(kVerdeMarca);
  for (size_t idx = 0; idx < pontos.size(); ++idx) pdf.circulo(px(idx), py(pontos[idx].valor), 0.9);
  // Value labels over the points are drawn only for eight or fewer points; the x labels below are
  // drawn for every point.
  if (pontos.size() <= 8) {
    pdf.corTexto(kTextoEscuro);
    for (size_t idx = 0; idx < pontos.size(); ++idx) {
      pdf.texto(px(idx), py(pontos[idx].valor) - 2, formatarNumeroBr(pontos[idx].valor, atributo.decimais),
                Alinhamento::Centro);
    }
  }
  pdf.corTexto(kCinza);
  for (size_t idx = 0; idx < pontos.size(); ++idx) {
    pdf.texto(px(idx), topo + altura + 4, pontos[idx].rotulo, Alinhamento::Centro);
  }
}

}  // namespace

ArquivoExportado gerarHistoricoPdf(const HistoricoEntrada& e, std::time_t agora) {
  PdfDocumento pdf;
  desenharCabecalho(pdf, e.logo, "Evolução do talhão", {dataBr(agora)});
  double y = 37;
  pdf.corTexto(kTextoEscuro);
  pdf.fonte(true, 10);
  const std::string prefixo = "Talhão: ";
  pdf.texto(14, y, prefixo);
  const double largura = pdf.larguraTexto(prefixo);
  pdf.fonte(false, 10);
  pdf.texto(14 + largura, y, e.nomeTalhao);
  y += 8;

  // Charts, two per row; an attribute with fewer than two analyses gets none.
  bool direita = false;
  for (const auto& atributo : kAtributos) {
    std::vector<Ponto> pontos;
    for (const auto& item : e.itens) {
      if (auto found = item.laudo.find(atributo.chave); found != item.laudo.end()) {
        pontos.push_back({item.rotulo, found->second});
      }
    }
    if (pontos.size() < 2) continue;
    // A new page also resets the column, so the chart starts on the left.
    if (y + kAlturaGrafico + 6 > kLimitePagina) {
      pdf.novaPagina();
      y = kTopoContinuacao;
      direita = false;
    }
    desenharGrafico(pdf, atributo, pontos, direita ? 14 + kLarguraGrafico + 10 : 14, y);
    // y advances only after a right-hand chart, that is, once a row is full; a lone left chart at
    // the end is closed by the check after the loop.
    if (direita) y += 50;
    direita = !direita;
  }
  if (direita) y += 50;

  // Table of every value; attributes no analysis has are left out.
  TabelaPdf tabela;
  tabela.cabecalho = {"Parâmetro"};
  for (const auto& item : e.itens) tabela.cabecalho.push_back(item.rotulo);
  for (const auto& atributo : kAtributos) {
    std::vector<std::string> linha{atributo.rotulo};
    bool algum = false;
    for (const auto& item : e.itens) {
      if (auto found = item.laudo.find(atributo.chave); found != item.laudo.end()) {
        linha.push_back(formatarNumeroBr(found->second, atributo.decimais));
        algum = true;
      } else {
        linha.push_back("—");
      }
    }
    if (algum) tabela.linhas.push_back(std::move(linha));
  }
  if (!tabela.linhas.empty()) {
    // The table moves to a new page when fewer than 30 units remain before the page limit.
    if (y + 30 > kLimitePagina) {
      pdf.novaPagina();
      y = kTopoContinuacao;
    }
    tabela.y = y;
    tabela.fontePt = 8;
    tabela.corCabecalho = kVerdeMarca;
    tabela.alinhamentoCabecalho = Alinhamento::Centro;
    tabela.alinhamentos = {Alinhamento::Esquerda};
    desenharTabela(pdf, tabela);
  }
  return {nomeHistoricoPdf(e.nomeTalhao), pdf.salvar()};
}

}  // namespace terralux::exporting
