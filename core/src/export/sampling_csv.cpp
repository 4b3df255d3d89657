#include "terralux/export/sampling_csv.hpp"

#include "terralux/export/file_names.hpp"
#include "terralux/text/plain_number.hpp"

namespace terralux::exporting {

namespace {

//! A label with a comma, quote or line break is quoted so it stays one field.
std::string campoCsv(const std::string& texto) {
  if (texto.find_first_of(",\"\r\n") == std::string::npos) return texto;
  std::string out = "\"";
  for (char c : texto) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

ArquivoExportado csvPontos(const std::vector<PontoShape>& pontos, const std::optional<std::string>& talhao) {
  std::string csv = "id,latitude,longitude";
  for (const auto& ponto : pontos) {
    csv += "\n" + campoCsv(ponto.id) + "," + text::numeroSimples(ponto.lat) + "," + text::numeroSimples(ponto.lon);
  }
  return {nomeCsvPontos(talhao), std::vector<std::uint8_t>(csv.begin(), csv.end())};
}

}  // namespace terralux::exporting
