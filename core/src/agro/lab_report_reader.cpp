/*
 * Turns a lab report, already split into pages, lines and positioned cells, into a Laudo.
 * reconhecerELer lets the first reader in leitoresLaudo whose aceita matches read the document.
 * lerCeresOne takes header values from label cells on the first page and collects every line
 * holding both a lab number and a depth as a sample. It then reads each page's "determinacao"
 * table into parameter sets keyed by column number. Samples and values are linked only through the
 * short number: the digits before the slash of the lab number, which must equal a column header.
 */
#include "terralux/agro/lab_report_reader.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "terralux/text/label_key.hpp"
#include "terralux/text/number_rules.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::agro {

namespace {

// Horizontal slack, in cell x units, used twice: a value cell farther than this from every column
// header is dropped, and a cell more than this left of the first column counts as a row label.
constexpr double kColumnTolerance = 25;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

//! Counts the digits starting at `idx` and moves past them.
size_t digitRun(std::string_view text, size_t& idx) {
  size_t start = idx;
  while (idx < text.size() && isDigit(text[idx])) ++idx;
  return idx - start;
}

void skipBlanks(std::string_view text, size_t& idx) {
  while (idx < text.size() && (text[idx] == ' ' || text[idx] == '\t')) ++idx;
}

//! "1234/2024": 3 to 5 digits, a slash, 4 digits.
bool isLabNumber(std::string_view text) {
  size_t idx = 0;
  size_t number = digitRun(text, idx);
  if (number < 3 || number > 5 || idx >= text.size() || text[idx] != '/') return false;
  ++idx;
  return digitRun(text, idx) == 4 && idx == text.size();
}

//! "0-20", "20 - 40": 1 to 3 digits, a hyphen, 1 to 3 digits.
bool isDepth(std::string_view text) {
  // Blanks are allowed only around the hyphen, so "0-20cm" and "0-" fail.
  size_t idx = 0;
  size_t top = digitRun(text, idx);
  if (top < 1 || top > 3) return false;
  skipBlanks(text, idx);
  if (idx >= text.size() || text[idx] != '-') return false;
  ++idx;
  skipBlanks(text, idx);
  size_t base = digitRun(text, idx);
  return base >= 1 && base <= 3 && idx == text.size();
}

// Same digit count as the first part of a lab number, so a header "1234" can match the short
// number of "1234/2024".
bool isColumnNumber(std::string_view text) {
  size_t idx = 0;
  size_t digits = digitRun(text, idx);
  return digits >= 3 && digits <= 5 && idx == text.size();
}

//! Trimmed, blanks joined, and one blank on each side of every hyphen ("A1-2" → "A1 - 2").
std::string identificationText(std::string_view raw) {
  std::string joined = text::juntarEspacos(raw);
  std::string spaced;
  for (char c : joined) {
    if (c != '-') {
      spaced += c;
      continue;
    }
    while (!spaced.empty() && spaced.back() == ' ') spaced.pop_back();
    spaced += " - ";
  }
  // Example: "A1 - 2" becomes "A1 -  2" after the first pass and "A1 - 2" again here.
  std::string result;
  for (size_t idx = 0; idx < spaced.size(); ++idx) {
    // The blank after a hyphen swallows the ones that followed it.
    if (spaced[idx] == ' ' && !result.empty() && result.back() == ' ') continue;
    result += spaced[idx];
  }
  return text::aparar(result);
}

// Non-digits are skipped rather than ending the number, so " 20 " gives 20 and text without digits
// gives 0.
double wholeNumber(std::string_view digits) {
  double value = 0;
  for (char c : digits) {
    if (isDigit(c)) value = value * 10 + (c - '0');
  }
  return value;
}

// Only called on text that passed isDepth, so the hyphen exists: "20 - 40" splits into "20 " and "
// 40", giving 20 and 40.
Profundidade depthOf(std::string_view text) {
  auto hyphen = text.find('-');
  return {wholeNumber(text.substr(0, hyphen)), wholeNumber(text.substr(hyphen + 1))};
}

// Maps a row's label key to its key in Parametros::valores; "k" is absent because readValueTable
// routes it by unit.
const std::map<std::string, std::string>& headerMap() {
  static const std::map<std::string, std::string> kMap = {
      {"ph agua", "phAgua"},
      {"ph cacl2", "phCaCl2"},
      {"p mehlich", "pMehlich"},
      {"s", "s"},
      {"ca", "ca"},
      {"mg", "mg"},
      {"al", "al"},
      {"h+al", "hAl"},
      {"m.o", "mo"},
      {"c.o", "co"},
      {"b", "b"},
      {"cu", "cu"},
      {"fe", "fe"},
      {"mn", "mn"},
      {"zn", "zn"},
      {"sb", "sb"},
      {"t", "t"},
      {"v", "vPercent"},
      {"m", "mPercent"},
  };
  return kMap;
}

bool isRatio(const std::string& name) {
  static const char* kRatios[] = {"ca/mg", "ca/k", "mg/k", "ca+mg/k", "ca/ctc", "mg/ctc", "k/ctc"};
  return std::find(std::begin(kRatios), std::end(kRatios), name) != std::end(kRatios);
}

std::string ratioKey(std::string name) {
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '+', '_');
  return name;
}

// First page only. For each label, lines are scanned in order, and the cell right after the first
// matching label cell gives the value. A label in a line's last cell has no value and is passed
// over. Fields never found stay unset.
Cabecalho readHeader(const DocumentoTexto& documento) {
  Cabecalho header;
  if (documento.paginas.empty()) return header;
  const std::pair<const char*, std::optional<std::string> Cabecalho::*> kLabels[] = {
      {"Proprietário:", &Cabecalho::proprietario},
      {"Propriedade:", &Cabecalho::propriedade},
      {"Município:", &Cabecalho::municipio},
  };
  for (const auto& [label, field] : kLabels) {
    std::string key = text::chaveRotulo(label);
    for (const Linha& line : documento.paginas.front().linhas) {
      auto cells = listaCelulas(line);
      for (size_t idx = 0; idx + 1 < cells.size() && !(header.*field); ++idx) {
        if (text::chaveRotulo(cells[idx].str) == key)
          header.*field = text::aparar(cells[idx + 1].str);
      }
      if (header.*field) break;
    }
  }
  return header;
}

struct SampleLine {
  std::string identificacao;
  std::string talhao;
  std::string numeroSafrar;
  std::string shortNumber;
  Profundidade profundidade;
};

// Only the first lab number cell and the first depth cell count. Example: cells "1234/2024" at x
// 40, "A1-2" at x 120 and "0-20" at x 200 give identificacao "A1 - 2", empty talhao, shortNumber
// "1234" and depth 0 to 20.
std::optional<SampleLine> readSampleLine(const Linha& line) {
  auto cells = listaCelulas(line);
  const Celula* lab = nullptr;
  const Celula* depth = nullptr;
  for (const Celula& cell : cells) {
    std::string trimmed = text::aparar(cell.str);
    if (!lab && isLabNumber(trimmed)) lab = &cell;
    if (!depth && isDepth(trimmed)) depth = &cell;
  }
  if (!lab || !depth) return std::nullopt;

  // A cell whose key contains "amostra" wins as identification wherever it sits.
  const Celula* identification = nullptr;
  for (const Celula& cell : cells) {
    if (text::chaveRotulo(cell.str).find("amostra") != std::string::npos) {
      identification = &cell;
      break;
    }
  }
  if (!identification) {
    double from = std::min(lab->x, depth->x);
    double to = std::max(lab->x, depth->x);
    for (const Celula& cell : cells) {
      std::string trimmed = text::aparar(cell.str);
      if (&cell == lab || &cell == depth || cell.x <= from || cell.x >= to) continue;
      if (isLabNumber(trimmed) || isDepth(trimmed)) continue;
      identification = &cell;
      break;
    }
  }
  if (!identification) return std::nullopt;

  // Cells strictly between the lab number and the identification, left to right, are joined by
  // single blanks into talhao.
  SampleLine sample;
  double from = std::min(lab->x, identification->x);
  double to = std::max(lab->x, identification->x);
  for (const Celula& cell : cells) {
    if (cell.x <= from || cell.x >= to) continue;
    if (!sample.talhao.empty()) sample.talhao += ' ';
    sample.talhao += text::aparar(cell.str);
  }
  sample.identificacao = identificationText(identification->str);
  sample.numeroSafrar = text::aparar(lab->str);
  sample.shortNumber = sample.numeroSafrar.substr(0, sample.numeroSafrar.find('/'));
  sample.profundidade = depthOf(text::aparar(depth->str));
  return sample;
}

struct Column {
  std::string shortNumber;
  double x;
};

//! Values of the "Determinação" table of one page, added to `values` by short number.
void readValueTable(const Pagina& page, std::unordered_map<std::string, Parametros>& values) {
  // The header is the first line with a "determinacao" cell, and its 3 to 5 digit cells become the
  // columns. A page without such a header or numbers adds nothing.
  const auto& lines = page.linhas;
  size_t headerIdx = 0;
  std::vector<Column> columns;
  for (; headerIdx < lines.size(); ++headerIdx) {
    auto cells = listaCelulas(lines[headerIdx]);
    bool isHeader = std::any_of(cells.begin(), cells.end(), [](const Celula& cell) {
      return text::chaveRotulo(cell.str) == "determinacao";
    });
    if (!isHeader) continue;
    for (const Celula& cell : cells) {
      std::string trimmed = text::aparar(cell.str);
      if (isColumnNumber(trimmed)) columns.push_back({trimmed, cell.x});
    }
    break;
  }
  if (columns.empty()) return;
  double firstColumnX = columns.front().x;
  for (const Column& column : columns) firstColumnX = std::min(firstColumnX, column.x);

  // With the first column at 300, a cell at 274 is a label and one at 276 a value. The first label
  // is the row name, and the remaining labels joined by blanks form its unit.
  for (size_t line_idx = headerIdx + 1; line_idx < lines.size(); ++line_idx) {
    auto cells = listaCelulas(lines[line_idx]);
    std::vector<const Celula*> labels;
    std::vector<const Celula*> valueCells;
    for (const Celula& cell : cells) {
      (cell.x < firstColumnX - kColumnTolerance ? labels : valueCells).push_back(&cell);
    }
    if (labels.empty()) continue;

    std::string name = text::chaveRotulo(labels.front()->str);
    std::string unit;
    for (size_t idx = 1; idx < labels.size(); ++idx) {
      if (idx > 1) unit += ' ';
      unit += text::chaveRotulo(labels[idx]->str);
    }
    auto mapped = headerMap().find(name);
    bool ratio = isRatio(name);
    if (name != "k" && mapped == headerMap().end() && !ratio) continue;

    for (const Celula* cell : valueCells) {
      // Ties go to the column further left. Example with columns at 300 and 360: a cell at 330 is
      // 30 from both, picks 300, and is then dropped because 30 exceeds 25.
      const Column* nearest = nullptr;
      double nearestDistance = 0;
      for (const Column& column : columns) {
        double distance = std::fabs(cell->x - column.x);
        bool closer = !nearest || distance < nearestDistance ||
                      (distance == nearestDistance && column.x < nearest->x);
        if (closer) {
          nearest = &column;
          nearestDistance = distance;
        }
      }
      if (nearestDistance > kColumnTolerance) continue;
      // Unreadable text is skipped. A later value for the same short number and key overwrites an
      // earlier one, across pages too.
      auto value = text::lerNumeroLaudoTexto(cell->str);
      if (!value) continue;

      Parametros& target = values[nearest->shortNumber];
      if (name == "k") {
        // Potassium printed in mg/dm³ is kept apart, never converted into `k`.
        if (unit.find("cmolc") != std::string::npos) {
          target.valores["k"] = *value;
        } else {
          target.extras["k_mg_dm3"] = *value;
        }
      } else if (ratio) {
        target.extras[ratioKey(name)] = *value;
      } else {
        target.valores[mapped->second] = *value;
      }
    }
  }
}

}  // namespace

LaudoNaoReconhecidoError::LaudoNaoReconhecidoError()
    : UserError(
          "Layout de laudo não reconhecido. Nenhum leitor disponível conseguiu interpretar o "
          "PDF.") {}

const std::vector<LeitorLaudo>& leitoresLaudo() {
  static const std::vector<LeitorLaudo> kReaders = {
      {"Ceres One / Safrar", aceitaCeresOne, lerCeresOne},
  };
  return kReaders;
}

// An accepting reader's ler result is returned even if it holds no samples; with no accepting
// reader, or an empty list, the error is thrown.
Laudo reconhecerELer(const DocumentoTexto& documento, const std::vector<LeitorLaudo>& leitores) {
  for (const LeitorLaudo& leitor : leitores) {
    if (leitor.aceita(documento)) return leitor.ler(documento);
  }
  throw LaudoNaoReconhecidoError();
}

bool aceitaCeresOne(const DocumentoTexto& documento) {
  for (const Pagina& page : documento.paginas) {
    for (const Linha& line : page.linhas) {
      for (const Celula& cell : line.celulas) {
        // The label key folds case and the accent of "número".
        std::string key = text::chaveRotulo(cell.str);
        if (key.find("ceres one") != std::string::npos ||
            key.find("numero safrar") != std::string::npos) {
          return true;
        }
      }
    }
  }
  return false;
}

// Values from every page are merged before matching, so a table may sit on any page. A sample with
// no values for its short number keeps default parametros. Samples sharing a short number get the
// same values.
Laudo lerCeresOne(const DocumentoTexto& documento) {
  Laudo laudo;
  laudo.cabecalho = readHeader(documento);

  std::vector<SampleLine> samples;
  for (const Pagina& page : documento.paginas) {
    for (const Linha& line : page.linhas) {
      if (auto sample = readSampleLine(line)) samples.push_back(std::move(*sample));
    }
  }
  std::unordered_map<std::string, Parametros> values;
  for (const Pagina& page : documento.paginas) readValueTable(page, values);

  for (SampleLine& sample : samples) {
    AmostraLaudo row;
    row.id = sample.identificacao;
    row.identificacao = sample.identificacao;
    row.talhao = sample.talhao;
    row.numeroSafrar = sample.numeroSafrar;
    row.profundidade = sample.profundidade;
    if (auto found = values.find(sample.shortNumber); found != values.end())
      row.parametros = found->second;
    laudo.amostras.push_back(std::move(row));
  }
  return laudo;
}

}  // namespace terralux::agro
