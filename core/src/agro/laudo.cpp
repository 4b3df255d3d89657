/*
 * Groups report samples by id into surface and subsoil parameter sets, reads depth text, and
 * converts the report types to and from JSON. The grouped entries are what the recommendation code
 * computes from. The 0 to 20 fallback of lerProfundidade matches the defaults used when a depth is
 * read from JSON.
 */
#include "terralux/agro/laudo.hpp"

#include <unordered_map>

#include "json_fields.hpp"
#include "terralux/text/plain_number.hpp"

namespace terralux::agro {

using nlohmann::json;

std::optional<double> Parametros::valor(const std::string& chave) const {
  auto found = valores.find(chave);
  if (found == valores.end()) return std::nullopt;
  return found->second;
}

// A base of 20 cm or less is surface: 0-20 is surface, 20-40 subsoil.
bool ehSuperficie(const AmostraLaudo& amostra) { return amostra.profundidade.baseCm <= 20; }

// Entries follow the order in which each id first appears. A later row with the same id and layer
// replaces the earlier one, and a layer with no row stays unset in entrada.
std::vector<AmostraAgrupada> agruparAmostras(const std::vector<AmostraLaudo>& amostras) {
  struct Layers {
    const AmostraLaudo* superficie = nullptr;
    const AmostraLaudo* subsolo = nullptr;
  };
  std::vector<AmostraAgrupada> entries;
  std::vector<Layers> layers;
  std::unordered_map<std::string, size_t> indexById;

  for (const auto& row : amostras) {
    auto [found, isNew] = indexById.try_emplace(row.id, entries.size());
    if (isNew) {
      entries.push_back(AmostraAgrupada{row.id, row.talhao, {}});
      layers.emplace_back();
    }
    Layers& layer = layers[found->second];
    (ehSuperficie(row) ? layer.superficie : layer.subsolo) = &row;
  }
  for (size_t entry_idx = 0; entry_idx < entries.size(); ++entry_idx) {
    const Layers& layer = layers[entry_idx];
    if (layer.superficie) entries[entry_idx].entrada.superficie = layer.superficie->parametros;
    if (layer.subsolo) entries[entry_idx].entrada.subsolo = layer.subsolo->parametros;
  }
  return entries;
}

// Takes the first two digit runs and ignores all other characters. "20 a 40 cm" gives 20 to 40,
// and "40" gives 0 to 40. Text without digits, or JSON that is neither string nor number, gives 0
// to 20.
Profundidade lerProfundidade(const json& texto) {
  std::string text;
  if (texto.is_string()) {
    text = texto.get<std::string>();
  } else if (texto.is_number()) {
    text = text::numeroSimples(texto.get<double>());
  }
  std::vector<double> runs;
  for (size_t idx = 0; idx < text.size() && runs.size() < 2;) {
    if (text[idx] < '0' || text[idx] > '9') {
      ++idx;
      continue;
    }
    double number = 0;
    for (; idx < text.size() && text[idx] >= '0' && text[idx] <= '9'; ++idx) {
      number = number * 10 + (text[idx] - '0');
    }
    runs.push_back(number);
  }
  if (runs.size() >= 2) return {runs[0], runs[1]};
  if (runs.size() == 1) return {0, runs[0]};
  return {0, 20};
}

void to_json(json& j, const Parametros& p) {
  j = detail::jsonMapaNumeros(p.valores);
  if (!p.extras.empty()) j["extras"] = detail::jsonMapaNumeros(p.extras);
}

void from_json(const json& j, Parametros& p) {
  // Starts from empty. "extras" fills extras, and any other key is kept only when numeroFinito
  // yields a number.
  p = {};
  if (!j.is_object()) return;
  for (const auto& [key, value] : j.items()) {
    if (key == "extras") {
      p.extras = detail::mapaNumeros(value);
    } else if (auto number = detail::numeroFinito(value)) {
      p.valores[key] = *number;
    }
  }
}

void to_json(json& j, const Profundidade& p) {
  j = {{"topoCm", detail::numero(p.topoCm)}, {"baseCm", detail::numero(p.baseCm)}};
}

void from_json(const json& j, Profundidade& p) {
  p.topoCm = detail::numeroFinito(j, "topoCm").value_or(0);
  p.baseCm = detail::numeroFinito(j, "baseCm").value_or(20);
}

void to_json(json& j, const Cabecalho& c) {
  j = json::object();
  detail::putOptional(j, "proprietario", c.proprietario);
  detail::putOptional(j, "propriedade", c.propriedade);
  detail::putOptional(j, "municipio", c.municipio);
}

void from_json(const json& j, Cabecalho& c) {
  detail::getOptional(j, "proprietario", c.proprietario);
  detail::getOptional(j, "propriedade", c.propriedade);
  detail::getOptional(j, "municipio", c.municipio);
}

void to_json(json& j, const AmostraLaudo& a) {
  j = {{"id", a.id}};
  detail::putOptional(j, "identificacao", a.identificacao);
  detail::putOptional(j, "talhao", a.talhao);
  detail::putOptional(j, "numeroSafrar", a.numeroSafrar);
  j["profundidade"] = a.profundidade;
  j["parametros"] = a.parametros;
  j["temCoordenadas"] = a.temCoordenadas;
}

void from_json(const json& j, AmostraLaudo& a) {
  // "id" is required: json::at throws when it is missing, while the other fields fall back to
  // defaults.
  a.id = j.at("id").get<std::string>();
  detail::getOptional(j, "identificacao", a.identificacao);
  detail::getOptional(j, "talhao", a.talhao);
  detail::getOptional(j, "numeroSafrar", a.numeroSafrar);
  a.profundidade = detail::valueOr(j, "profundidade", Profundidade{});
  a.parametros = detail::valueOr(j, "parametros", Parametros{});
  a.temCoordenadas = detail::valueOr(j, "temCoordenadas", false);
}

void to_json(json& j, const Laudo& l) {
  j = {{"cabecalho", l.cabecalho}, {"amostras", l.amostras}};
}

void from_json(const json& j, Laudo& l) {
  l.cabecalho = detail::valueOr(j, "cabecalho", Cabecalho{});
  l.amostras = detail::valueOr(j, "amostras", std::vector<AmostraLaudo>{});
}

void to_json(json& j, const Entrada& e) {
  j = json::object();
  detail::putOptional(j, "superficie", e.superficie);
  detail::putOptional(j, "subsolo", e.subsolo);
  detail::putOptional(j, "produtividade", e.produtividade);
}

void from_json(const json& j, Entrada& e) {
  detail::getOptional(j, "superficie", e.superficie);
  detail::getOptional(j, "subsolo", e.subsolo);
  e.produtividade = detail::numeroFinito(j, "produtividade");
}

void to_json(json& j, const AmostraAgrupada& a) {
  j = {{"id", a.id}};
  detail::putOptional(j, "talhao", a.talhao);
  j["entrada"] = a.entrada;
}

void from_json(const json& j, AmostraAgrupada& a) {
  a.id = j.at("id").get<std::string>();
  detail::getOptional(j, "talhao", a.talhao);
  a.entrada = detail::valueOr(j, "entrada", Entrada{});
}

}  // namespace terralux::agro
