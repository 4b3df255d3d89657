/*
 * Builds the fertiliser-recommendation PDF from a RelatorioEntrada by drawing top to bottom, with
 * a running y position in millimetres. The page order is: header, identification lines, a map (the
 * supplied picture, or else the zone geometries drawn as vectors), one card per zone with its
 * doses, an optional soil table, per-field totals, and a signature block with a disclaimer. Dose
 * field names are split once into name and unit, and the unit sets both the decimals on the cards
 * and the unit of the totals. The map and the legend share one Coloracao, so zone colours and
 * legend classes agree. Before each section the code checks the remaining space against
 * kLimitePagina and, when the section would not fit, starts a new page at kTopoContinuacao.
 */
#include <algorithm>
#include <cmath>
#include <regex>

#include "report_common.hpp"
#include "terralux/export/file_names.hpp"
#include "terralux/export/number_text.hpp"
#include "terralux/export/pdf_reports.hpp"
#include "terralux/export/pdf_table.hpp"
#include "terralux/geo/area.hpp"

namespace terralux::exporting {

namespace {

using namespace detail;

// Width of one zone card: 210 minus the two 14 mm side margins and the 8 mm gap between the
// columns, halved, which gives 87.
constexpr double kLarguraCartao = (210.0 - 28 - 8) / 2;
constexpr const char* kTraco = "—";

//! "Calcário (t/ha)" → {"Calcário", "t/ha"}; no final parenthesised unit → {name, ""}.
struct NomeUnidade {
  std::string nome;
  std::string unidade;
};
NomeUnidade separarUnidade(const std::string& campo) {
  // The lazy name group and a final group with no parentheses inside take only the last
  // parenthesised part and trim the spaces around it; text without such a part fails the match and
  // keeps an empty unit.
  static const std::regex kUnidade(R"(^(.*?)\s*\(([^()]*)\)\s*$)");
  std::smatch match;
  if (std::regex_match(campo, match, kUnidade)) return {match[1].str(), match[2].str()};
  return {campo, ""};
}

// Decimals for a dose on the cards: 2.5 t/ha prints with two. Any unit other than t/ha or L/ha,
// including no unit, prints with zero.
int decimaisDose(const std::string& unidade) {
  if (unidade == "t/ha") return 2;
  if (unidade == "L/ha") return 1;
  return 0;
}

// Unit of a total, which is a per-hectare dose times hectares: "t/ha" becomes "t" and "L/ha"
// becomes "L"; a field with no unit is shown in kg.
std::string unidadeTotal(const std::string& unidade) {
  if (unidade.empty()) return "kg";
  std::string total = unidade;
  if (const auto pos = total.find("/ha"); pos != std::string::npos) total.erase(pos, 3);
  return total;
}

// A zone without geometry counts as 0 ha, so it adds nothing to the area or to the totals.
double areaZona(const ZonaMapa& zona) { return zona.geometria ? geo::areaHa(*zona.geometria) : 0; }

//! Colours of the map and its legend: classes over the colouring field's values.
struct Coloracao {
  Rampa rampa;
  std::vector<Cor> cores;
};
Coloracao colorir(const RelatorioEntrada& e) {
  Coloracao c;
  // Every zone starts with the default colour, and keeps it when there is no colouring field or
  // the zone lacks the value; cores is indexed like e.zonas, which the vector map relies on.
  c.cores.assign(e.zonas.size(), kCorZonaPadrao);
  if (!e.campoCor) return c;
  std::vector<double> valores;
  for (const auto& zona : e.zonas) {
    if (auto v = zona.valor(*e.campoCor)) valores.push_back(*v);
  }
  // Classes are built only from zones that have the value, so missing values do not shift the
  // ranges.
  c.rampa = construirClasses(valores, paletaPorChave());
  for (size_t idx = 0; idx < e.zonas.size(); ++idx) {
    if (auto v = e.zonas[idx].valor(*e.campoCor)) c.cores[idx] = corDaClasse(c.rampa, v);
  }
  return c;
}

// Draws one 4 mm swatch per class with its range as whole numbers, stacked 5.5 mm apart downwards
// from y.
void desenharLegenda(PdfDocumento& pdf, const Rampa& rampa, double x, double y) {
  pdf.fonte(false, 7);
  pdf.corTexto(kCinza);
  for (const auto& classe : rampa.classes) {
    pdf.corPreenchimento(classe.cor);
    pdf.retangulo(x, y, 4, 4, true, false);
    pdf.texto(x + 5, y + 3.2, formatarNumeroBr(classe.min, 0) + "–" + formatarNumeroBr(classe.max, 0));
    y += 5.5;
  }
}

//! Zones as vectors scaled into the box; returns false when there is nothing to draw.
bool desenharMapaVetorial(PdfDocumento& pdf, const RelatorioEntrada& e, const Coloracao& c, double bx, double by,
                          double bw, double bh) {
  const auto caixa = caixaDasZonas(e.zonas);
  if (!caixa) return false;
  const double oeste = caixa->west, sul = caixa->south, leste = caixa->east, norte = caixa->north;
  // A zero-width or zero-height box (a single point or a line) uses a span of 1, so the scales
  // below never divide by zero.
  const double spanLon = leste - oeste > 0 ? leste - oeste : 1;
  const double spanLat = norte - sul > 0 ? norte - sul : 1;
  // One scale for both axes keeps the shape undistorted, and the map is then centred in the box.
  // Example: a box 0.01° by 0.005° in a 110×70 area gives scales 11000 and 14000; the smaller
  // wins, so the map is 110×55 with 7.5 mm above and below.
  const double escala = std::min(bw / spanLon, bh / spanLat);
  const double ox = bx + (bw - (leste - oeste) * escala) / 2;
  const double oy = by + (bh - (norte - sul) * escala) / 2;
  pdf.corLinha(kBranco);
  pdf.larguraLinha(0.2);
  for (size_t zona_idx = 0; zona_idx < e.zonas.size(); ++zona_idx) {
    const auto& zona = e.zonas[zona_idx];
    if (!zona.geometria) continue;
    pdf.corPreenchimento(c.cores[zona_idx]);
    for (const auto& poligono : zona.geometria->polygons) {
      for (const auto& anel : poligono) {
        if (anel.size() < 3) continue;
        std::vector<std::pair<double, double>> pontos;
        pontos.reserve(anel.size());
        // Latitude is subtracted from the north edge because page y grows downwards.
        for (const auto& pos : anel) pontos.emplace_back(ox + (pos.lon - oeste) * escala, oy + (norte - pos.lat) * escala);
        pdf.poligono(pontos, true, true);
      }
    }
  }
  return true;
}

// Prints a bold "label: " and then the value in regular weight, placed right after the measured
// width of the prefix.
void linhaIdentificacao(PdfDocumento& pdf, double y, const std::string& rotulo, const std::string& valor) {
  pdf.fonte(true, 10);
  const std::string prefixo = rotulo + ": ";
  pdf.texto(14, y, prefixo);
  const double largura = pdf.larguraTexto(prefixo);
  pdf.fonte(false, 10);
  pdf.texto(14 + largura, y, valor);
}

std::string numeroOuTraco(const std::optional<double>& v, int decimais) {
  return v ? formatarNumeroBr(*v, decimais) : kTraco;
}

}  // namespace

ArquivoExportado gerarRelatorioPdf(const RelatorioEntrada& e, std::time_t agora) {
  PdfDocumento pdf;
  desenharCabecalho(pdf, e.logo, "Recomendação de adubação", {e.org, dataBr(agora)});
  double y = 37;

  // Identification.
  pdf.corTexto(kTextoEscuro);
  // Optional parts are appended only when present, such as the document number in parentheses
  // after the producer.
  linhaIdentificacao(pdf, y, "Produtor", e.produtor + (e.documento ? " (" + *e.documento + ")" : ""));
  y += 6;
  linhaIdentificacao(pdf, y, "Fazenda", e.fazenda + (e.local ? " — " + *e.local : ""));
  y += 6;
  if (e.talhao) {
    std::string valor = *e.talhao;
    // The area is shown only when it is given and non-zero.
    if (e.areaHa && *e.areaHa != 0) valor += " (" + formatarNumeroBr(*e.areaHa, 2) + " ha)";
    linhaIdentificacao(pdf, y, "Talhão", valor);
    y += 6;
  }
  linhaIdentificacao(pdf, y, "Análise", e.nomeAnalise);
  y += 6;
  y += 2;

  // Map: the satellite picture when there is one, else the zones as vectors.
  const Coloracao coloracao = colorir(e);
  if (!e.zonas.empty()) {
    bool desenhado = false;
    // The picture is used only when it declares a positive size, because its aspect ratio sets the
    // drawn size.
    if (e.mapaImg && e.mapaImg->w > 0 && e.mapaImg->h > 0) {
      double w = 128;
      // Width is fixed at 128 mm and height follows the aspect ratio, capped at 92 mm. A 1000×1400
      // picture would be 179.2 mm high, so it becomes 92 mm high and about 65.7 mm wide.
      double h = 128 * e.mapaImg->h / e.mapaImg->w;
      if (h > 92) {
        h = 92;
        w = 92 * e.mapaImg->w / e.mapaImg->h;
      }
      // When the picture cannot be decoded or placed, desenhado stays false and the vector map
      // below is drawn instead.
      if (desenharImagem(pdf, *e.mapaImg, 14, y, w, h)) {
        desenharLegenda(pdf, coloracao.rampa, 14 + w + 4, y + 2);
        pdf.fonte(false, 6);
        pdf.corTexto(kCinza);
        pdf.texto(14, y + h + 3, "Imagem: Esri World Imagery");
        y += h + 8;
        desenhado = true;
      }
    }
    if (!desenhado) {
      // The 76 mm are reserved whether or not the vector map had any geometry to draw.
      if (desenharMapaVetorial(pdf, e, coloracao, 14, y, 110, 70)) desenharLegenda(pdf, coloracao.rampa, 14 + 110 + 4, y);
      y += 76;
    }
  }

  // Zone cards, two per row.
  pdf.fonte(true, 11);
  pdf.corTexto(kTextoEscuro);
  pdf.texto(14, y, "Doses por zona");
  y += 5;
  std::vector<NomeUnidade> campos;
  for (const auto& campo : e.camposDose) campos.push_back(separarUnidade(campo));
  // Each card has a 7 mm title bar plus room for one 5 mm row per dose field; three fields give 29
  // mm.
  const double alturaCartao = 14 + 5.0 * campos.size();
  for (size_t zona_idx = 0; zona_idx < e.zonas.size(); ++zona_idx) {
    const bool esquerda = zona_idx % 2 == 0;
    // Space is checked only for the left card of a pair, so both cards of a row land on the same
    // page.
    if (esquerda && y + alturaCartao > kLimitePagina) {
      pdf.novaPagina();
      y = kTopoContinuacao;
    }
    const auto& zona = e.zonas[zona_idx];
    const double x = esquerda ? 14 : 14 + kLarguraCartao + 8;
    pdf.corLinha(kBordaCartao);
    pdf.larguraLinha(0.3);
    pdf.retangulo(x, y, kLarguraCartao, alturaCartao, false, true);
    pdf.corPreenchimento(kVerdeMarca);
    pdf.retangulo(x, y, kLarguraCartao, 7, true, false);
    pdf.corTexto(kBranco);
    pdf.fonte(true, 8.5);
    pdf.texto(x + 3, y + 4.8, zona.rotulo());
    pdf.fonte(false, 7.5);
    pdf.texto(x + 84, y + 4.7, formatarNumeroBr(areaZona(zona), 2) + " ha", Alinhamento::Direita);
    double linhaY = y + 11;
    for (size_t campo_idx = 0; campo_idx < campos.size(); ++campo_idx) {
      pdf.fonte(false, 8);
      pdf.corTexto(kCinzaRotulo);
      pdf.texto(x + 3, linhaY, campos[campo_idx].nome);
      pdf.fonte(true, 8);
      pdf.corTexto(kPretoValor);
      // The value is looked up by the original field text, not the split name; a missing value
      // keeps the dash.
      const auto valor = zona.valor(e.camposDose[campo_idx]);
      std::string texto = kTraco;
      if (valor) {
        texto = formatarNumeroBr(*valor, decimaisDose(campos[campo_idx].unidade));
        if (!campos[campo_idx].unidade.empty()) texto += " " + campos[campo_idx].unidade;
      }
      pdf.texto(x + 84, linhaY, texto, Alinhamento::Direita);
      linhaY += 5;
    }
    // y moves down only after a right card, or after a lone left card when the zone count is odd,
    // so two cards share each row.
    if (!esquerda || zona_idx + 1 == e.zonas.size()) y += alturaCartao + 8;
  }

  // Soil table.
  const bool temSolo = e.analiseSolo && std::any_of(e.analiseSolo->begin(), e.analiseSolo->end(), [](const LinhaSolo& l) {
                         return l.ph || l.v || l.p || l.k;
                       });
  // The table appears only when at least one row has pH, V%, P or K; rows with only Ca, Mg or m%
  // do not count.
  if (temSolo) {
    // Rough table height: 16 mm for the title and header, plus 6 mm per row.
    if (y + 16 + 6.0 * e.analiseSolo->size() > kLimitePagina) {
      pdf.novaPagina();
      y = kTopoContinuacao;
    }
    pdf.fonte(true, 11);
    pdf.corTexto(kTextoEscuro);
    pdf.texto(14, y, "Análise de solo (0–20 cm)");
    y += 3;
    TabelaPdf tabela;
    tabela.cabecalho = {"Zona", "pH", "V%", "P", "K", "Ca", "Mg", "m%"};
    for (const auto& l : *e.analiseSolo) {
      tabela.linhas.push_back({l.zona, numeroOuTraco(l.ph, 1), numeroOuTraco(l.v, 0), numeroOuTraco(l.p, 1),
                               numeroOuTraco(l.k, 2), numeroOuTraco(l.ca, 2), numeroOuTraco(l.mg, 2),
                               numeroOuTraco(l.m, 0)});
    }
    tabela.y = y;
    tabela.fontePt = 8;
    tabela.corCabecalho = kVerdeMarca;
    tabela.alinhamentos = {Alinhamento::Esquerda, Alinhamento::Direita, Alinhamento::Direita, Alinhamento::Direita,
                           Alinhamento::Direita,  Alinhamento::Direita, Alinhamento::Direita, Alinhamento::Direita};
    // desenharTabela returns the y below the table, which is where the units note goes.
    y = desenharTabela(pdf, tabela) + 3;
    pdf.fonte(false, 6.5);
    pdf.corTexto(kCinza);
    pdf.texto(14, y, "P em mg/dm³ (Mehlich); K, Ca, Mg em cmolc/dm³.");
    y += 8;
  }

  // Totals over the field.
  if (y + 12 + 6.0 * campos.size() > kLimitePagina) {
    // A page break happens when 12 mm for the header plus 6 mm per dose field would pass the
    // limit.
    pdf.novaPagina();
    y = kTopoContinuacao;
  }
  double areaTotal = 0;
  for (const auto& zona : e.zonas) areaTotal += areaZona(zona);
  TabelaPdf totais;
  totais.cabecalho = {"Total no talhão (" + formatarNumeroBr(areaTotal, 2) + " ha)", "Quantidade"};
  for (size_t campo_idx = 0; campo_idx < campos.size(); ++campo_idx) {
    double soma = 0;
    for (const auto& zona : e.zonas) {
      // Each total is the sum of dose times zone area, and zones without the value add nothing.
      // Example: 2 t/ha on 10 ha plus 3 t/ha on 5 ha gives 35 t.
      if (auto v = zona.valor(e.camposDose[campo_idx])) soma += *v * areaZona(zona);
    }
    totais.linhas.push_back(
        {campos[campo_idx].nome, formatarNumeroBr(soma, 0) + " " + unidadeTotal(campos[campo_idx].unidade)});
  }
  totais.y = y;
  totais.fontePt = 8;
  totais.corCabecalho = kVerdeMarca;
  totais.largura = 110;
  totais.alinhamentos = {Alinhamento::Esquerda, Alinhamento::Direita};
  y = desenharTabela(pdf, totais) + 10;

  // Signature block.
  pdf.fonte(false, 9);
  // A signed report gets a signature line, the technical responsible and the signing date;
  // otherwise it is marked as a draft.
  if (e.assinadoEm) {
    pdf.corLinha(kTextoEscuro);
    pdf.larguraLinha(0.2);
    pdf.linha(14, y, 80, y);
    pdf.corTexto(kTextoEscuro);
    pdf.texto(14, y + 4, e.rt ? *e.rt + " — Responsável Técnico" : "Responsável Técnico");
    pdf.corTexto(kCinza);
    pdf.texto(14, y + 9, "Assinado em " + dataIsoBr(*e.assinadoEm));
  } else {
    pdf.corTexto(kCinza);
    pdf.texto(14, y + 4, "Documento em rascunho — não assinado.");
  }
  y += 16;
  pdf.fonte(false, 7.5);
  pdf.corTexto(kCinza);
  // The disclaimer is wrapped to the 182 mm between the side margins.
  const auto aviso = pdf.quebrarTexto(
      "As doses são pontos de partida calculados a partir do laudo. Um responsável técnico (agrônomo) deve validar "
      "alvos, fontes e doses antes da aplicação.",
      182);
  for (const auto& linha : aviso) {
    pdf.texto(14, y, linha);
    // Line height for 7.5 pt text at 1.15 spacing, converted to millimetres at 72 pt per 25.4 mm,
    // which is about 3.04 mm.
    y += 7.5 * 1.15 / (72.0 / 25.4);
  }
  return {nomeRelatorioPdf(e.nomeAnalise), pdf.salvar()};
}

}  // namespace terralux::exporting
