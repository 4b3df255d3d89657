#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terralux::agro {

//! One interpretation range: values below `ate` (exclusive) get this class; a null `ate`
//! is the open top range that catches everything above the last limit.
struct Faixa {
  std::optional<double> ate;
  std::string classe;
  std::string cor;  //!< "#rrggbb"
};

//! Attribute key → ranges in stored order.
using Faixas = std::map<std::string, std::vector<Faixa>>;

//! The class a value falls in, with the limits around it (null at either open end).
struct Classificacao {
  std::string classe;
  std::string cor;
  std::optional<double> min;
  std::optional<double> max;
};

//! An attribute the ranges interpret, with the title of its editor card.
struct AtributoInterpretado {
  std::string chave;
  std::string titulo;
};

//! Colours of the default ranges, and the grey of a range added in the editor.
inline constexpr const char* kCorVermelha = "#dc2626";
inline constexpr const char* kCorLaranja = "#f97316";
inline constexpr const char* kCorAmarela = "#eab308";
inline constexpr const char* kCorVerde = "#16a34a";
inline constexpr const char* kCorAzul = "#2563eb";
inline constexpr const char* kCorVioleta = "#7c3aed";
inline constexpr const char* kCorNovaFaixa = "#9ca3af";

//! The eleven interpreted attributes, in editor order.
const std::vector<AtributoInterpretado>& atributosInterpretados();

//! The built-in ranges ("Padrão cerrado").
const Faixas& faixasPadrao();

//! Walks the key's ranges in stored order: the first open range or the first whose limit
//! is above the value (a value equal to a limit falls in the next range); above every
//! limit of a list without an open range, the last range with `max` null. No class for a
//! missing or non-finite value or a key without ranges.
std::optional<Classificacao> classificar(std::string_view chave, std::optional<double> valor,
                                         const Faixas& faixas = faixasPadrao());

//! Before saving: only the eleven keys, bounded ranges sorted by limit (stable), and only
//! the last open range kept, at the end.
Faixas normalizarFaixas(const Faixas& faixas);

void to_json(nlohmann::json& j, const Faixa& f);
void from_json(const nlohmann::json& j, Faixa& f);
void to_json(nlohmann::json& j, const Classificacao& c);
void from_json(const nlohmann::json& j, Classificacao& c);
void to_json(nlohmann::json& j, const AtributoInterpretado& a);

}  // namespace terralux::agro
