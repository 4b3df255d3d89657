// Positioned text in (one piece a line: "x y text", "---" starts a new page): a laudo or the
// unrecognised-layout error, never a crash or a hang; the table import gets the same cells.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terralux/agro/lab_report_reader.hpp"
#include "terralux/agro/table_import.hpp"
#include "terralux/text/json.hpp"

namespace {

using namespace terralux::agro;

//! Reads a leading number and the blank after it; 0 when there is none.
double number(std::string_view& line) {
  double value = 0;
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error == std::errc()) line.remove_prefix(end - line.data());
  if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<PaginaPecas> pages(1);
  std::vector<std::vector<nlohmann::json>> rows;
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (line == "---") {
      pages.push_back({static_cast<int>(pages.size()) + 1, {}});
      continue;
    }
    double x = number(line);
    double y = number(line);
    pages.back().itens.push_back({std::string(line), x, y});
    rows.push_back({std::string(line), x, std::string(line)});
  }

  DocumentoTexto document = construirDocumento(pages);
  try {
    terralux::text::dumpJson(nlohmann::json(reconhecerELer(document)));
  } catch (const LaudoNaoReconhecidoError&) {
  }
  terralux::text::dumpJson(nlohmann::json(lerCeresOne(document)));
  MapaColunas mapa{{"id", 0}, {"profundidade", 2}, {"k", 1}, {"ca", 2}};
  terralux::text::dumpJson(nlohmann::json(importarTabela(rows, mapa)));
  return 0;
}
