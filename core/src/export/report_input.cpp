/*
 * Reads the JSON for the reports into RelatorioEntrada, HistoricoEntrada and their parts, through
 * from_json overloads that nlohmann's get picks up. Optional keys that are missing or of the wrong
 * type become absent or empty. Keys read with at throw when missing: an image's dataUrl, w and h,
 * a soil row's zona, and a history item's rotulo.
 */
#include "terralux/export/report_input.hpp"

namespace terralux::exporting {

namespace {

//! An empty text counts as absent, as the page's own checks treated it.
std::optional<std::string> texto(const nlohmann::json& j, const char* key) {
  const auto found = j.find(key);
  if (found == j.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<double> numero(const nlohmann::json& j, const char* key) {
  const auto found = j.find(key);
  // Only JSON numbers count; a number written as a string is treated as absent.
  if (found == j.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

std::optional<ImagemRelatorio> imagem(const nlohmann::json& j, const char* key) {
  const auto found = j.find(key);
  // Anything other than an object means no image, while an object lacking dataUrl, w or h throws
  // in from_json below.
  if (found == j.end() || !found->is_object()) return std::nullopt;
  return found->get<ImagemRelatorio>();
}

}  // namespace

void to_json(nlohmann::json& j, const ImagemRelatorio& imagem) {
  j = {{"dataUrl", imagem.dataUrl}, {"w", imagem.w}, {"h", imagem.h}};
}

void from_json(const nlohmann::json& j, ImagemRelatorio& imagem) {
  imagem.dataUrl = j.at("dataUrl").get<std::string>();
  imagem.w = j.at("w").get<double>();
  imagem.h = j.at("h").get<double>();
}

void from_json(const nlohmann::json& j, LinhaSolo& linha) {
  const auto zona = j.at("zona");
  // A zone given as a number or any other non-string keeps its JSON text, so 3 becomes "3".
  linha.zona = zona.is_string() ? zona.get<std::string>() : zona.dump();
  linha.ph = numero(j, "ph");
  linha.v = numero(j, "v");
  linha.p = numero(j, "p");
  linha.k = numero(j, "k");
  linha.ca = numero(j, "ca");
  linha.mg = numero(j, "mg");
  linha.m = numero(j, "m");
}

void from_json(const nlohmann::json& j, RelatorioEntrada& e) {
  e.org = texto(j, "org").value_or("");
  e.logo = imagem(j, "logo");
  e.mapaImg = imagem(j, "mapaImg");
  e.produtor = texto(j, "produtor").value_or("");
  e.documento = texto(j, "documento");
  e.fazenda = texto(j, "fazenda").value_or("");
  e.local = texto(j, "local");
  e.talhao = texto(j, "talhao");
  e.areaHa = numero(j, "areaHa");
  e.nomeAnalise = texto(j, "nomeAnalise").value_or("");
  e.rt = texto(j, "rt");
  e.assinadoEm = texto(j, "assinadoEm");
  e.zonas = lerZonasMapa(j.value("zonas", nlohmann::json::array()));
  // Clearing first stops a reused struct from keeping earlier fields; entries that are not strings
  // are dropped.
  e.camposDose.clear();
  if (auto campos = j.find("camposDose"); campos != j.end() && campos->is_array()) {
    for (const auto& campo : *campos) {
      if (campo.is_string()) e.camposDose.push_back(campo.get<std::string>());
    }
  }
  // Soil rows stay absent unless analiseSolo is an array, and every element must carry zona.
  e.analiseSolo.reset();
  if (auto solo = j.find("analiseSolo"); solo != j.end() && solo->is_array()) {
    e.analiseSolo = solo->get<std::vector<LinhaSolo>>();
  }
  e.campoCor = texto(j, "campoCor");
}

void from_json(const nlohmann::json& j, ItemHistorico& item) {
  item.rotulo = j.at("rotulo").get<std::string>();
  item.laudo.clear();
  if (auto laudo = j.find("laudo"); laudo != j.end() && laudo->is_object()) {
    for (const auto& [key, value] : laudo->items()) {
      // Laudo values that are not numbers are skipped.
      if (value.is_number()) item.laudo[key] = value.get<double>();
    }
  }
}

void from_json(const nlohmann::json& j, HistoricoEntrada& e) {
  e.nomeTalhao = texto(j, "nomeTalhao").value_or("");
  e.logo = imagem(j, "logo");
  e.itens = j.value("itens", nlohmann::json::array()).get<std::vector<ItemHistorico>>();
}

}  // namespace terralux::exporting
