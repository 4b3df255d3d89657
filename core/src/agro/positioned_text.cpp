/*
 * Builds page lines from positioned text pieces and converts those structures to and from JSON.
 * construirLinhas rounds positions and orders pieces from the largest y down, and by x within
 * equal y. It opens a new line whenever a piece's y is more than tolerancia from that line's y.
 * listaCelulas then gives readers a line's non-blank cells in x order.
 */
#include "terralux/agro/positioned_text.hpp"

#include <algorithm>
#include <cmath>

#include "json_fields.hpp"
#include "terralux/text/plain_number.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::agro {

using nlohmann::json;

std::vector<Linha> construirLinhas(const std::vector<PecaTexto>& pecas, double tolerancia) {
  std::vector<PecaTexto> sorted;
  sorted.reserve(pecas.size());
  for (const PecaTexto& peca : pecas) {
    // A piece without a real position has no place on the page (and would break the sort).
    if (!std::isfinite(peca.x) || !std::isfinite(peca.y)) continue;
    sorted.push_back({peca.str, text::arredondar(peca.x), text::arredondar(peca.y)});
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const PecaTexto& a, const PecaTexto& b) {
    if (a.y != b.y) return a.y > b.y;
    return a.x < b.x;
  });

  std::vector<Linha> lines;
  for (PecaTexto& peca : sorted) {
    // A line's y is that of its first piece, so a gradual drift in y still starts a new line once
    // it passes the tolerance.
    if (lines.empty() || std::fabs(peca.y - lines.back().y) > tolerancia) {
      lines.push_back(Linha{peca.y, {}});
    }
    lines.back().celulas.push_back(Celula{peca.x, std::move(peca.str)});
  }
  return lines;
}

DocumentoTexto construirDocumento(const std::vector<PaginaPecas>& paginas) {
  DocumentoTexto documento;
  for (const PaginaPecas& pagina : paginas) {
    documento.paginas.push_back(Pagina{pagina.pagina, construirLinhas(pagina.itens)});
  }
  return documento;
}

std::vector<Celula> listaCelulas(const Linha& linha) {
  std::vector<Celula> cells;
  for (const Celula& cell : linha.celulas) {
    if (!text::aparar(cell.str).empty()) cells.push_back(cell);
  }
  std::stable_sort(cells.begin(), cells.end(),
                   [](const Celula& a, const Celula& b) { return a.x < b.x; });
  return cells;
}

void from_json(const json& j, PaginaPecas& p) {
  // Page defaults to 1. Items that are not objects, lack a string "str" or lack finite x and y are
  // skipped.
  p.pagina = detail::valueOr(j, "pagina", 1);
  p.itens.clear();
  auto itens = j.find("itens");
  if (itens == j.end() || !itens->is_array()) return;
  for (const json& item : *itens) {
    if (!item.is_object()) continue;
    auto str = item.find("str");
    auto x = detail::numeroFinito(item, "x");
    auto y = detail::numeroFinito(item, "y");
    if (str == item.end() || !str->is_string() || !x || !y) continue;
    p.itens.push_back({str->get<std::string>(), *x, *y});
  }
}

void to_json(json& j, const Celula& c) { j = {{"x", detail::numero(c.x)}, {"str", c.str}}; }

void to_json(json& j, const Linha& l) { j = {{"y", detail::numero(l.y)}, {"celulas", l.celulas}}; }

void to_json(json& j, const Pagina& p) { j = {{"pagina", p.pagina}, {"linhas", p.linhas}}; }

void to_json(json& j, const DocumentoTexto& d) { j = {{"paginas", d.paginas}}; }

}  // namespace terralux::agro
