/*
 * Reads a set of input files into a GeoJSON feature collection, choosing the format by file
 * extension. From that collection it builds either the zone list or a list of point positions with
 * their property field names. lerColecaoDeArquivos indexes the files by extension and picks one
 * reader. lerArquivosZonas and lerArquivosPontos both start from it, and the point reader keeps
 * only Point and MultiPoint features.
 */
#include "terralux/geo/file_reader.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "terralux/error.hpp"
#include "terralux/geo/kml_reader.hpp"
#include "terralux/geo/shapefile_reader.hpp"
#include "terralux/text/collate_pt_br.hpp"
#include "terralux/text/json.hpp"

namespace terralux::geo {

namespace {

//! Text after the last "." in lower case; empty without a ".".
std::string kindOf(const std::string& name) {
  // Only the last dot counts, so "area.geo.JSON" gives "json"; a name ending in a dot gives an
  // empty kind.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string kind = name.substr(dot + 1);
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return kind;
}

const std::unordered_set<std::string>& styleKeys() {
  // Property names treated as styling rather than data: they still travel inside each point's
  // properties but are left out of the field list.
  static const std::unordered_set<std::string> keys{
      "styleUrl",       "styleHash",         "styleMapHash",  "stroke",
      "stroke-opacity", "stroke-width",      "fill",          "fill-opacity",
      "icon",           "icon-opacity",      "icon-color",    "icon-scale",
      "icon-offset",    "icon-offset-units", "marker-symbol", "marker-color",
      "marker-size",    "heading",           "visibility"};
  return keys;
}

}  // namespace

nlohmann::json lerColecaoDeArquivos(const std::vector<ArquivoEntrada>& arquivos) {
  std::unordered_map<std::string, const ArquivoEntrada*> byKind;
  for (const ArquivoEntrada& arquivo : arquivos)
    byKind[kindOf(arquivo.nome)] = &arquivo;  // the later counts
  auto file = [&](const char* kind) -> const ArquivoEntrada* {
    auto found = byKind.find(kind);
    return found == byKind.end() ? nullptr : found->second;
  };

  // Formats are tried in a fixed order whatever else was selected: KML first, then .geojson, then
  // .json, then the shapefile. Files with any other extension are ignored.
  if (const ArquivoEntrada* kml = file("kml")) return kmlParaColecao(kml->conteudo);
  const ArquivoEntrada* geoJson = file("geojson");
  if (!geoJson) geoJson = file("json");
  if (geoJson) return text::parseJson(geoJson->conteudo);
  if (const ArquivoEntrada* shp = file("shp")) {
    const ArquivoEntrada* dbf = file("dbf");
    // The .dbf must accompany the .shp, while a missing .prj is passed on as no projection text.
    if (!dbf) {
      throw UserError(
          "Shapefile incompleto: selecione também o arquivo .dbf (e o .prj, se houver) junto com o "
          ".shp.");
    }
    const ArquivoEntrada* prj = file("prj");
    return lerShapefile(shp->conteudo, dbf->conteudo,
                        prj ? std::optional<std::string_view>(prj->conteudo) : std::nullopt);
  }
  throw UserError(
      "Formato não reconhecido. Selecione um .kml, um .geojson, ou os arquivos do shapefile (.shp "
      "+ .dbf + .prj).");
}

ListaZonas lerArquivosZonas(const std::vector<ArquivoEntrada>& arquivos) {
  return listaZonasDeGeoJson(lerColecaoDeArquivos(arquivos));
}

void to_json(nlohmann::json& out, const ListaPontos& lista) {
  out = {{"pontos", lista.pontos}, {"campos", lista.campos}};
}

ListaPontos lerArquivosPontos(const std::vector<ArquivoEntrada>& arquivos) {
  // The zone list is built as the geometry reader does, so its errors stop us too; its
  // zones are not used.
  const ListaZonas lista = lerArquivosZonas(arquivos);
  const nlohmann::json& features = lista.featureCollection["features"];

  ListaPontos result;
  std::set<std::string> keys;
  // Positions that parsePosition rejects add nothing. Properties that are not an object are stored
  // as an empty object and contribute no field names.
  auto addPoint = [&](const nlohmann::json& position, const nlohmann::json& properties) {
    auto coord = parsePosition(position);
    if (!coord) return;
    result.pontos.push_back(
        {*coord, properties.is_object() ? properties : nlohmann::json::object()});
    if (!properties.is_object()) return;
    for (const auto& [key, value] : properties.items()) {
      if (!styleKeys().contains(key)) keys.insert(key);
    }
  };
  for (const auto& feature : features) {
    if (!feature.is_object()) continue;
    const nlohmann::json geometry = feature.value("geometry", nlohmann::json());
    const nlohmann::json properties = feature.value("properties", nlohmann::json::object());
    const std::string type = geoJsonType(geometry);
    if (type == "Point") {
      addPoint(geometry.value("coordinates", nlohmann::json()), properties);
    } else if (type == "MultiPoint") {
      const nlohmann::json positions = geometry.value("coordinates", nlohmann::json());
      if (!positions.is_array()) continue;
      for (const auto& position : positions) addPoint(position, properties);
    }
  }
  // The set has already removed duplicate names and ordered them bytewise; text::ordenarPtBr then
  // reorders them.
  result.campos.assign(keys.begin(), keys.end());
  text::ordenarPtBr(result.campos);
  return result;
}

}  // namespace terralux::geo
