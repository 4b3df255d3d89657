/*
 * Exposes export operations: dose colour classes, KML and KMZ files, shapefiles, CSV, the
 * satellite picture, logos and PDF reports. Helpers read optional text, raw fields and lists from
 * the request, and the terralux::exporting functions do the work. Their results go back as JSON
 * through dispatch. The imagery tile template and the KML icon host come from environment
 * variables, read again on each call.
 */
#include <cmath>
#include <cstdlib>

#include "terralux/bridge/operations.hpp"
#include "terralux/error.hpp"
#include "terralux/export/dose_classes.hpp"
#include "terralux/export/dose_fields.hpp"
#include "terralux/export/file_names.hpp"
#include "terralux/export/kml_writer.hpp"
#include "terralux/export/kmz_writer.hpp"
#include "terralux/export/logo.hpp"
#include "terralux/export/pdf_reports.hpp"
#include "terralux/export/sampling_csv.hpp"
#include "terralux/export/satellite_picture.hpp"
#include "terralux/export/shapefile_writer.hpp"

namespace terralux::bridge {

namespace {

using nlohmann::json;
namespace ex = terralux::exporting;

// Members that are not strings read as absent instead of throwing.
std::optional<std::string> textoOpcional(const json& input, const char* key) {
  if (!input.is_object()) return std::nullopt;
  const auto found = input.find(key);
  if (found == input.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Static null returned by reference, so a missing member needs no copy.
const json& campo(const json& input, const char* key) {
  static const json kNada;
  if (!input.is_object()) return kNada;
  const auto found = input.find(key);
  return found == input.end() ? kNada : *found;
}

std::vector<ex::ZonaMapa> zonas(const json& input) { return ex::lerZonasMapa(campo(input, "zonas")); }

template <typename T>
std::vector<T> lista(const json& input, const char* key) {
  const json& valor = campo(input, key);
  if (valor.is_null()) return {};
  // Absent or null lists are empty, and any other non-array is rejected with a UserError naming
  // the key. A list whose items have the wrong shape fails inside get and comes back as a 400.
  if (!valor.is_array()) throw UserError(std::string("O campo \"") + key + "\" deve ser uma lista.");
  return valor.get<std::vector<T>>();
}

json imagemOuNulo(const std::optional<ex::ImagemRelatorio>& imagem) { return imagem ? json(*imagem) : json(nullptr); }

//! Imagery tiles for the satellite picture: the same setting the page's maps use.
std::string modeloTilesSatelite() {
  const char* valor = std::getenv("TERRALUX_IMAGERY_URL");
  // An empty variable counts as unset, so the built-in tile template is used.
  if (valor && *valor) return valor;
  return "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}";
}

//! Host of the KML placemark icons, a setting like the map hosts.
std::string hostIconesKml() {
  const char* valor = std::getenv("TERRALUX_KML_ICON_HOST");
  // As with the imagery setting, an empty value falls back to kHostIconesKml.
  return valor && *valor ? valor : ex::kHostIconesKml;
}

json classes(const json& input) {
  std::vector<double> doses;
  const json& valores = campo(input, "doses");
  if (valores.is_array()) {
    for (const auto& dose : valores) {
      // Entries that are not numbers are skipped rather than rejected.
      if (dose.is_number()) doses.push_back(dose.get<double>());
    }
  }
  const auto paleta = textoOpcional(input, "paleta");
  const json& n = campo(input, "numeroClasses");
  // numeroClasses is floored, so 4.7 asks for 4 classes. When it is absent or not a number,
  // kClassesPadrao is used. An absent paleta passes nullopt to paletaPorChave.
  return ex::construirClasses(doses, ex::paletaPorChave(paleta ? std::optional<std::string_view>(*paleta) : std::nullopt),
                              n.is_number() ? static_cast<int>(std::floor(n.get<double>())) : ex::kClassesPadrao);
}

json coresZonas(const json& input) {
  const auto lidas = zonas(input);
  const auto nomeCampo = textoOpcional(input, "campo");
  const auto paleta = textoOpcional(input, "paleta");
  std::vector<double> valores;
  if (nomeCampo) {
    for (const auto& zona : lidas) {
      // Only zones that have a value for the field feed the ramp.
      if (auto v = zona.valor(*nomeCampo)) valores.push_back(*v);
    }
  }
  const ex::Rampa rampa = ex::construirClasses(
      valores, ex::paletaPorChave(paleta ? std::optional<std::string_view>(*paleta) : std::nullopt));
  json cores = json::array();
  for (const auto& zona : lidas) {
    // One colour per zone in input order, so index i belongs to zone i. Zones without a value, or
    // every zone when no campo is given, get the colour corDaClasse returns for no value.
    cores.push_back(ex::corDaClasse(rampa, nomeCampo ? zona.valor(*nomeCampo) : std::nullopt));
  }
  return {{"rampa", rampa}, {"cores", cores}};
}

json kmlZonas(const json& input) {
  const auto arquivo = textoOpcional(input, "arquivo").value_or("zonas");
  // Only two kinds are accepted. An absent arquivo means "zonas", and "amostragem" changes only
  // the file name built by nomeKmlZonas.
  if (arquivo != "zonas" && arquivo != "amostragem") {
    throw UserError("Tipo de arquivo KML desconhecido: use \"zonas\" ou \"amostragem\".");
  }
  const auto talhao = textoOpcional(input, "talhao");
  const std::string kml = ex::kmlZonas(zonas(input), talhao, lista<ex::PontoKml>(input, "pontos"), hostIconesKml());
  // The KML text is copied byte for byte into the exported file's contents.
  return ex::ArquivoExportado{ex::nomeKmlZonas(talhao, arquivo == "amostragem"),
                              std::vector<std::uint8_t>(kml.begin(), kml.end())};
}

json camposDose(const json& input) { return ex::camposDose(zonas(input)); }

json campoDosePadrao(const json& input) {
  const auto escolhido = ex::campoDosePadrao(lista<std::string>(input, "campos"));
  // null when no default dose field is chosen.
  return escolhido ? json(*escolhido) : json(nullptr);
}

json mapaSatelite(const json& input) {
  return imagemOuNulo(ex::mapaSatelite(zonas(input), textoOpcional(input, "campo"), {modeloTilesSatelite()}));
}

}  // namespace

std::vector<Operation> exportOperations() {
  return {
      {"export.classes", classes},
      {"export.coresZonas", coresZonas},
      {"export.kmlZonas", kmlZonas},
      {"export.kmzDoses",
       [](const json& in) {
         // Zones, dose fields and the optional talhao are packed into one KMZ file.
         return json(ex::kmzDoses(zonas(in), lista<ex::CampoMapa>(in, "campos"), textoOpcional(in, "talhao")));
       }},
      {"export.shapefilesDoses",
       [](const json& in) {
         return json(ex::shapefilesDoses(zonas(in), lista<ex::CampoMapa>(in, "campos"), textoOpcional(in, "talhao")));
       }},
      {"export.shapefilePontos",
       [](const json& in) {
         // Sampling points become a shapefile; a missing pontos list gives no points.
         return json(ex::shapefileAmostragem(lista<ex::PontoShape>(in, "pontos"), textoOpcional(in, "talhao")));
       }},
      {"export.csvPontos",
       [](const json& in) { return json(ex::csvPontos(lista<ex::PontoShape>(in, "pontos"), textoOpcional(in, "talhao"))); }},
      {"export.mesclarDoses",
       [](const json& in) { return ex::mesclarDoses(campo(in, "listaZonas"), campo(in, "recomendacoes")); }},
      {"export.camposDose", camposDose},
      {"export.campoDosePadrao", campoDosePadrao},
      {"export.slug", [](const json& in) { return json(ex::slugArquivo(textoOpcional(in, "texto").value_or(""))); }},
      {"export.mapaSatelite", mapaSatelite},
      {"export.logoDeDataUrl",
       [](const json& in) { return imagemOuNulo(ex::logoDeDataUrl(textoOpcional(in, "dataUrl").value_or(""))); }},
      {"export.logoPadrao", [](const json&) { return imagemOuNulo(ex::logoPadrao()); }},
      {"export.relatorioPdf",
       [](const json& in) {
         // The whole request is the report record, so a non-object is rejected before get can fail
         // on it.
         if (!in.is_object()) throw UserError("Dados do relatório ausentes.");
         return json(ex::gerarRelatorioPdf(in.get<ex::RelatorioEntrada>()));
       }},
      {"export.historicoPdf",
       [](const json& in) {
         if (!in.is_object()) throw UserError("Dados do histórico ausentes.");
         // The history report follows the same rule: the whole input is the record.
         return json(ex::gerarHistoricoPdf(in.get<ex::HistoricoEntrada>()));
       }},
  };
}

}  // namespace terralux::bridge
