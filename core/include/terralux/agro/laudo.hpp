#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace terralux::agro {

//! Measured attributes of one layer: catalogue key → finite value, plus `extras`
//! (what the PDF reader recognised without a catalogue key: `k_mg_dm3`, nutrient ratios).
struct Parametros {
  std::map<std::string, double> valores;
  std::map<std::string, double> extras;

  //! The value of `chave`, when the layer has one.
  std::optional<double> valor(const std::string& chave) const;
};

//! Depth layer in whole centimetres.
struct Profundidade {
  double topoCm = 0;
  double baseCm = 20;
};

//! Report header; each field present only when the reader found it.
struct Cabecalho {
  std::optional<std::string> proprietario;
  std::optional<std::string> propriedade;
  std::optional<std::string> municipio;
};

//! One sample and depth layer of a laudo.
struct AmostraLaudo {
  std::string id;                            //!< key matched against zones
  std::optional<std::string> identificacao;  //!< as printed (PDF reader)
  std::optional<std::string> talhao;         //!< may be empty text (PDF reader)
  std::optional<std::string> numeroSafrar;   //!< "1234/2024" (PDF reader)
  Profundidade profundidade;
  Parametros parametros;
  bool temCoordenadas = false;
};

struct Laudo {
  Cabecalho cabecalho;
  std::vector<AmostraLaudo> amostras;  //!< in report order
};

//! What every computation reads for one sample: its two layers and the expected yield.
struct Entrada {
  std::optional<Parametros> superficie;
  std::optional<Parametros> subsolo;
  std::optional<double> produtividade;  //!< t/ha, added by the engine
};

//! One sample with its layers grouped (not stored; rebuilt from the rows).
struct AmostraAgrupada {
  std::string id;
  std::optional<std::string> talhao;
  Entrada entrada;
};

//! Rows whose base is at most 20 cm are the surface layer; every other row is subsoil.
bool ehSuperficie(const AmostraLaudo& amostra);

//! One entry per distinct `id`, in order of first appearance; a later row of the same
//! layer replaces an earlier one (0–10 then 10–20 keeps 10–20); `talhao` of the first row.
std::vector<AmostraAgrupada> agruparAmostras(const std::vector<AmostraLaudo>& amostras);

//! Depth typed by hand: the first two runs of digits are top and base ("20 a 40 cm" →
//! 20–40); one run is the base from 0 ("40" → 0–40); nothing readable is 0–20.
Profundidade lerProfundidade(const nlohmann::json& texto);

void to_json(nlohmann::json& j, const Parametros& p);
void from_json(const nlohmann::json& j, Parametros& p);
void to_json(nlohmann::json& j, const Profundidade& p);
void from_json(const nlohmann::json& j, Profundidade& p);
void to_json(nlohmann::json& j, const Cabecalho& c);
void from_json(const nlohmann::json& j, Cabecalho& c);
void to_json(nlohmann::json& j, const AmostraLaudo& a);
void from_json(const nlohmann::json& j, AmostraLaudo& a);
void to_json(nlohmann::json& j, const Laudo& l);
void from_json(const nlohmann::json& j, Laudo& l);
void to_json(nlohmann::json& j, const Entrada& e);
void from_json(const nlohmann::json& j, Entrada& e);
void to_json(nlohmann::json& j, const AmostraAgrupada& a);
void from_json(const nlohmann::json& j, AmostraAgrupada& a);

}  // namespace terralux::agro
