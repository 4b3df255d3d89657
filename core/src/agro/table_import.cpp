/*
 * Turns a grid of JSON cells into a laudo of samples, using a column map from key to zero-based
 * column index. lerMapaColunas builds that map from a JSON object. importarTabela reads each row
 * through cellAt and cellText, and to_json sends the laudo together with its warnings (avisos) and
 * errors (erros).
 */
#include "terralux/agro/table_import.hpp"

#include <cmath>

#include "terralux/agro/attribute_catalogue.hpp"
#include "terralux/text/number_rules.hpp"
#include "terralux/text/plain_number.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::agro {

using nlohmann::json;

namespace {

// Static null that cellAt returns by reference for missing cells, so no cell is copied and the
// reference outlives the call.
const json kEmptyCell;

// Unmapped keys, negative indexes and indexes past the end of a short row all read as the empty
// cell instead of failing.
const json& cellAt(const std::vector<json>& row, const MapaColunas& mapa, const std::string& key) {
  auto column = mapa.find(key);
  if (column == mapa.end() || column->second < 0 ||
      static_cast<size_t>(column->second) >= row.size()) {
    return kEmptyCell;
  }
  return row[column->second];
}

// Strings go through text::aparar and numbers through text::numeroSimples, and booleans become
// "true" or "false"; null, arrays and objects give empty text, which callers treat as a blank
// cell.
std::string cellText(const json& cell) {
  if (cell.is_string()) return text::aparar(cell.get_ref<const std::string&>());
  if (cell.is_number()) return text::numeroSimples(cell.get<double>());
  if (cell.is_boolean()) return cell.get<bool>() ? "true" : "false";
  return {};
}

}  // namespace

ResultadoImportacao importarTabela(const std::vector<std::vector<json>>& linhas,
                                   const MapaColunas& mapa) {
  ResultadoImportacao result;
  // Without an id column no row can be keyed, so the import stops here with this single error and
  // no samples.
  if (!mapa.contains("id")) {
    result.erros.push_back(
        "Indique qual coluna é a Identificação da amostra (a chave que casa com a zona).");
    return result;
  }
  for (size_t row_idx = 0; row_idx < linhas.size(); ++row_idx) {
    const auto& row = linhas[row_idx];
    std::string id = cellText(cellAt(row, mapa, "id"));
    if (id.empty()) {
      bool hasText = false;
      for (const json& cell : row) hasText = hasText || !cellText(cell).empty();
      if (hasText) {
        result.avisos.push_back("Linha " + std::to_string(row_idx + 2) +
                                " ignorada: sem identificação.");
      }
      continue;
    }
    AmostraLaudo amostra;
    amostra.id = id;
    for (const std::string& key : chavesQuimicas()) {
      if (!mapa.contains(key)) continue;
      // Only mapped chemical keys are read, and a cell that lerNumeroDigitado cannot read leaves
      // the key absent rather than zero.
      if (auto value = text::lerNumeroDigitado(cellAt(row, mapa, key)))
        amostra.parametros.valores[key] = *value;
    }
    if (std::string talhao = cellText(cellAt(row, mapa, "talhao")); !talhao.empty())
      amostra.talhao = talhao;
    // Set for every sample, even when the column is unmapped and the cell is therefore null.
    amostra.profundidade = lerProfundidade(cellAt(row, mapa, "profundidade"));
    result.laudo.amostras.push_back(std::move(amostra));
  }
  // This warning is given only when at least one sample was read.
  if (!mapa.contains("profundidade") && !result.laudo.amostras.empty()) {
    result.avisos.push_back("Sem coluna de profundidade — assumido 0–20 cm em todas as amostras.");
  }
  if (result.laudo.amostras.empty()) {
    result.erros.push_back(
        "Nenhuma amostra válida encontrada (toda linha precisa de identificação).");
  }
  return result;
}

MapaColunas lerMapaColunas(const json& j) {
  MapaColunas mapa;
  if (!j.is_object()) return mapa;
  for (const auto& [key, value] : j.items()) {
    if (!value.is_number()) continue;
    double index = value.get<double>();
    // Only whole, non-negative numbers below 1e9 become indexes, which also keeps the int cast in
    // range: 3.0 maps to 3, while 2.5, -1 and strings are dropped.
    if (index >= 0 && index < 1e9 && index == std::floor(index))
      mapa[key] = static_cast<int>(index);
  }
  return mapa;
}

void to_json(json& j, const ResultadoImportacao& r) {
  j = {{"laudo", r.laudo}, {"avisos", r.avisos}, {"erros", r.erros}};
}

}  // namespace terralux::agro
