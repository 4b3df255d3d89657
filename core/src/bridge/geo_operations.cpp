/*
 * Exposes geometry operations: coordinate checks, areas, point-in-polygon, labels, unions,
 * bounding boxes, zone lists read from text, collections or uploaded files, and the matching of
 * zones to sample identifications. Most helpers here call get directly, so a present member of the
 * wrong type throws a json exception that dispatch reports as a 400. Uploaded files arrive as
 * base64 and are decoded here before geo reads them. areaGeometryOf reduces a Feature to its
 * geometry before area and point work.
 */
#include <fmt/format.h>

#include <array>

#include "terralux/bridge/operations.hpp"
#include "terralux/error.hpp"
#include "terralux/geo/area.hpp"
#include "terralux/geo/bbox.hpp"
#include "terralux/geo/casamento.hpp"
#include "terralux/geo/coordinate_check.hpp"
#include "terralux/geo/file_reader.hpp"
#include "terralux/geo/label_point.hpp"
#include "terralux/geo/point_in_polygon.hpp"
#include "terralux/geo/zone_list.hpp"
#include "terralux/geo/zone_number.hpp"
#include "terralux/geo/zone_union.hpp"
#include "terralux/text/identificacao.hpp"

namespace terralux::bridge {

namespace {

using nlohmann::json;

// Static null returned by reference for missing members.
const json& field(const json& input, const char* name) {
  static const json kNull;
  if (!input.is_object()) return kNull;
  auto found = input.find(name);
  return found == input.end() ? kNull : *found;
}

std::optional<std::string> optionalText(const json& input, const char* name) {
  const json& value = field(input, name);
  // An absent or null member gives nullopt, but a present non-string throws from get.
  if (value.is_null()) return std::nullopt;
  return value.get<std::string>();
}

std::vector<geo::Zona> zonas(const json& input) {
  // An absent, null or non-array zonas cannot convert to a vector, so get throws and the request
  // fails with a 400.
  return field(input, "zonas").get<std::vector<geo::Zona>>();
}

std::vector<std::string> identificacoes(const json& input) {
  const json& value = field(input, "identificacoes");
  // Unlike zonas, identificacoes is optional and defaults to an empty list.
  return value.is_null() ? std::vector<std::string>{} : value.get<std::vector<std::string>>();
}

std::string decodeBase64(const std::string& encoded, const std::string& nome) {
  // The lookup table is built once; every character outside both alphabets maps to -1.
  static const std::array<int, 256> kValues = [] {
    std::array<int, 256> values;
    values.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int idx = 0; idx < 64; ++idx) values[static_cast<unsigned char>(alphabet[idx])] = idx;
    values['-'] = 62;  // URL-safe alphabet too
    values['_'] = 63;
    return values;
  }();
  std::string out;
  // The reserve is an estimate: four characters carry three bytes.
  out.reserve(encoded.size() / 4 * 3);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : encoded) {
    // Padding, line breaks and spaces are skipped, so padding is not checked and text wrapped over
    // lines decodes the same.
    if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
    const int value = kValues[static_cast<unsigned char>(c)];
    if (value < 0)
      throw UserError(
          fmt::format("O arquivo \"{}\" não pôde ser lido: conteúdo base64 inválido.", nome));
    // Each character adds six bits at the bottom of the buffer. Once eight or more bits are
    // pending, the oldest eight are emitted. For sextets 19, 22 and 4: after two characters the
    // buffer is 1238 with 12 bits, which emits (1238>>4)&0xff = 77 and keeps 4 bits; the third
    // makes 79236 with 10 bits and emits (79236>>2)&0xff = 97. The 2 bits left over are dropped at
    // the end.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return out;
}

std::vector<geo::ArquivoEntrada> arquivos(const json& input) {
  std::vector<geo::ArquivoEntrada> files;
  const json& list = field(input, "arquivos");
  // A missing or non-array arquivos gives no files.
  if (!list.is_array()) return files;
  for (const json& item : list) {
    // Each item needs string nome and base64 members; a missing one makes get throw.
    const std::string nome = field(item, "nome").get<std::string>();
    files.push_back({nome, decodeBase64(field(item, "base64").get<std::string>(), nome)});
  }
  return files;
}

json areaGeometryOf(const json& featureOrGeometry) {
  // A Feature is reduced to its geometry member; anything else, such as a bare geometry, passes
  // through unchanged.
  if (geo::geoJsonType(featureOrGeometry) == "Feature") return field(featureOrGeometry, "geometry");
  return featureOrGeometry;
}

}  // namespace

std::vector<Operation> geoOperations() {
  return {
      {"geo.verificarCoordenadas",
       [](const json& input) {
         json avisos = json::array();
         // The reply is an array holding zero or one warning.
         if (auto aviso = geo::verificarCoordenadas(field(input, "featureCollection")))
           avisos.push_back(*aviso);
         return avisos;
       }},
      {"geo.areaHa",
       [](const json& input) {
         auto area = geo::parseAreaGeometry(areaGeometryOf(field(input, "geometry")));
         // A geometry that parseAreaGeometry cannot read gives an area of 0.0 instead of an error.
         return json(area ? geo::areaHa(*area) : 0.0);
       }},
      {"geo.areaOperacoes",
       [](const json& input) {
         const json& source =
             field(input, "feature").is_null() ? field(input, "geometry") : field(input, "feature");
         auto area = geo::parseAreaGeometry(areaGeometryOf(source));
         return json(area ? geo::areaOperacoesM2(*area) : 0.0);
       }},
      {"geo.pontoNoPoligono",
       [](const json& input) {
         // ponto is required; when it is missing, get throws.
         const auto ponto = field(input, "ponto").get<geo::Position>();
         return json(
             geo::pointInPolygon(ponto.lon, ponto.lat, areaGeometryOf(field(input, "geometry"))));
       }},
      {"geo.pontoRotulo",
       [](const json& input) {
         return json(geo::labelPoint(areaGeometryOf(field(input, "geometry"))));
       }},
      {"geo.uniaoZonas",
       [](const json& input) {
         const json& features = field(input, "features");
         // A non-array features gives an empty list, and no union comes back as null.
         auto united = geo::uniaoZonas(features.is_array() ? features.get<std::vector<json>>()
                                                           : std::vector<json>{});
         return united ? *united : json();
       }},
      {"geo.bbox",
       [](const json& input) {
         const json& list = field(input, "geometrias");
         // A geometrias list is passed raw and takes precedence over the single geometry.
         auto box = geo::bbox(list.is_null() ? areaGeometryOf(field(input, "geometry")) : list);
         return box ? json(*box) : json();
       }},
      {"geo.listaZonasDeTexto",
       [](const json& input) {
         return json(geo::listaZonasDeTexto(field(input, "texto").get<std::string>()));
       }},
      {"geo.listaZonasDeColecao",
       [](const json& input) {
         auto result = geo::zonasDeColecao(field(input, "featureCollection"));
         return json{{"zonas", result.zonas}, {"avisos", result.avisos}};
       }},
      {"geo.lerArquivosZonas",
       [](const json& input) { return json(geo::lerArquivosZonas(arquivos(input))); }},
      {"geo.lerArquivosPontos",
       [](const json& input) { return json(geo::lerArquivosPontos(arquivos(input))); }},
      {"geo.numeroZona",
       [](const json& input) {
         const json& posicao = field(input, "posicao");
         return json(geo::numeroZona(field(input, "zona").get<geo::Zona>(),
                                     posicao.is_number_unsigned() ? posicao.get<size_t>() : 0));
       }},
      {"geo.numeroRotuloMapa",
       [](const json& input) {
         auto numero = geo::numeroRotuloMapa(field(input, "propriedades"));
         // null when the properties yield no label number.
         return numero ? json(*numero) : json();
       }},
      {"geo.normalizarIdentificacao",
       [](const json& input) {
         return json(text::normalizarIdentificacao(field(input, "texto").get<std::string>()));
       }},
      {"geo.casarPorCampo",
       [](const json& input) {
         return json(
             geo::casarPorCampo(zonas(input), identificacoes(input), optionalText(input, "campo")));
       }},
      {"geo.casarPorPontos",
       [](const json& input) {
         const json& pontos = field(input, "pontos");
         return json(geo::casarPorPontos(zonas(input),
                                         pontos.is_null()
                                             ? std::vector<geo::PontoColeta>{}
                                             : pontos.get<std::vector<geo::PontoColeta>>(),
                                         identificacoes(input), optionalText(input, "coluna")));
       }},
      {"geo.combinarCasamentos",
       [](const json& input) {
         const json& porCampo = field(input, "porCampo");
         const json& escolhas = field(input, "escolhas");
         // Missing porCampo or escolhas default to an empty Casamento and an empty MapaEscolhas.
         return json(geo::combinarCasamentos(
             zonas(input), identificacoes(input),
             porCampo.is_null() ? geo::Casamento{} : porCampo.get<geo::Casamento>(),
             escolhas.is_null() ? geo::MapaEscolhas{} : escolhas.get<geo::MapaEscolhas>()));
       }},
      {"geo.escolherCampoLigacao",
       [](const json& input) {
         return json(geo::escolherCampoLigacao(zonas(input), identificacoes(input)));
       }},
      {"geo.colunaPontoPadrao",
       [](const json& input) {
         const json& colunas = field(input, "colunas");
         auto coluna =
             geo::colunaPontoPadrao(colunas.is_null() ? std::vector<std::string>{}
                                                      : colunas.get<std::vector<std::string>>());
         // null when no default point column is found.
         return coluna ? json(*coluna) : json();
       }},
      {"geo.rotulosZonas",
       [](const json& input) {
         // One call for a whole map: label point, numbers and area of every zone.
         const auto list = zonas(input);
         json out = json::array();
         for (size_t zone_idx = 0; zone_idx < list.size(); ++zone_idx) {
           const geo::Zona& zona = list[zone_idx];
           // A copy of the properties gets __zonaId, and __nome when the zone has a name, so
           // numeroRotuloMapa can use them without altering the zone.
           json propriedades = zona.propriedades;
           propriedades["__zonaId"] = zona.id;
           if (zona.nome) propriedades["__nome"] = *zona.nome;
           auto rotulo = geo::numeroRotuloMapa(propriedades);
           // The zone's index in the submitted list is what numeroZona receives as its position.
           out.push_back({{"id", zona.id},
                          {"pontoRotulo", geo::labelPoint(zona.geometry)},
                          {"numeroRotulo", rotulo ? json(*rotulo) : json()},
                          {"numero", geo::numeroZona(zona, zone_idx)},
                          {"areaHa", geo::areaHa(zona.geometry)}});
         }
         return out;
       }},
  };
}

}  // namespace terralux::bridge
