/*
 * Writes KML text for zone maps. kmlZonas gives one document of zone outlines, optionally with a
 * folder of sample points. kmlDoses gives one folder per dose field under a radio-list style, with
 * each zone colored by its dose class. Text is escaped for XML through appendEscaped and numbers
 * are written through appendNumber, and the templated helpers let the dose writer fill either a
 * std::string or a detail::LargeText with the same bytes. Geometry becomes a Polygon, or a
 * MultiGeometry for multipolygons, with lon,lat,0 triples.
 */
#include "terralux/export/kml_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "dose_kml_text.hpp"
#include "terralux/export/dose_classes.hpp"
#include "terralux/text/plain_number.hpp"

namespace terralux::exporting {

namespace {

constexpr std::string_view kCabecalho =
    R"(<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document>)";
constexpr std::string_view kRodape = "</Document></kml>";
constexpr std::string_view kCaminhoIconePonto = "/mapfiles/kml/shapes/placemark_circle.png";

// Replaces the five XML special characters with entities, so "A&B" becomes "A&amp;B"; every other
// byte, UTF-8 included, passes through unchanged.
template <class Text>
void appendEscaped(Text& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
}

//! The number's shortest round-trip text (as text::numeroSimples), written in place: the
//! coordinates are most of a dose map's bytes.
void appendNumber(std::string& out, double value) {
  // Zero and non-finite values go to numeroSimples. Any other value uses fixed notation with no
  // precision given, which makes to_chars write the shortest text that reads back as the same
  // double.
  if (value == 0 || !std::isfinite(value)) {
    out += text::numeroSimples(value);
    return;
  }
  // The largest doubles need 309 integer digits and the smallest subnormals over 320 characters in
  // fixed notation, and 400 bytes hold either.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, result.ptr);
}

template <class Text>
void appendInteger(Text& out, size_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// KML colors are aabbggrr hex, so alpha comes first and red last; each channel is rounded and
// clamped to 0..255. For example, red (255,0,0) at alpha 180 gives "b40000ff".
template <class Text>
void appendCorKml(Text& out, const Cor& cor, int alpha) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto channel = [&](double v) {
    const int c = static_cast<int>(std::clamp(std::round(v), 0.0, 255.0));
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  };
  channel(alpha);
  channel(cor.b);
  channel(cor.g);
  channel(cor.r);
}

//! Where a zone's escaped name and geometry markup sit in the shared zone text.
struct TrechoZona {
  // The name spans [inicio, fimNome) and the geometry spans [fimNome, fim). They are offsets
  // rather than views because textoZonas keeps growing while they are recorded.
  size_t inicio = 0;
  size_t fimNome = 0;
  size_t fim = 0;
};

void appendCoordinates(std::string& out, const geo::Ring& anel) {
  out += "<coordinates>";
  bool first = true;
  for (const auto& pos : anel) {
    // Positions are written as space-separated lon,lat,0 triples, such as "-47.5,-15.2,0
    // -47.4,-15.2,0".
    if (!first) out.push_back(' ');
    first = false;
    appendNumber(out, pos.lon);
    out.push_back(',');
    appendNumber(out, pos.lat);
    out += ",0";
  }
  out += "</coordinates>";
}

void appendPolygon(std::string& out, const geo::Polygon& poligono) {
  // A polygon with no rings still gives an empty Polygon element. Otherwise the first ring is the
  // outer boundary and each later ring is a hole.
  if (poligono.empty()) {
    out += "<Polygon></Polygon>";
    return;
  }
  out += "<Polygon><outerBoundaryIs><LinearRing>";
  appendCoordinates(out, poligono.front());
  out += "</LinearRing></outerBoundaryIs>";
  for (size_t ring_idx = 1; ring_idx < poligono.size(); ++ring_idx) {
    out += "<innerBoundaryIs><LinearRing>";
    appendCoordinates(out, poligono[ring_idx]);
    out += "</LinearRing></innerBoundaryIs>";
  }
  out += "</Polygon>";
}

void appendGeometry(std::string& out, const ZonaMapa& zona) {
  // A zone without geometry gets no geometry markup, and a Polygon kind writes only its first
  // polygon.
  if (!zona.geometria) return;
  if (zona.geometria->kind == geo::AreaGeometry::Kind::MultiPolygon) {
    out += "<MultiGeometry>";
    for (const auto& poligono : zona.geometria->polygons) appendPolygon(out, poligono);
    out += "</MultiGeometry>";
  } else if (!zona.geometria->polygons.empty()) {
    appendPolygon(out, zona.geometria->polygons.front());
  }
}

template <class Text>
void appendName(Text& out, std::string_view name) {
  out += "<name>";
  appendEscaped(out, name);
  out += "</name>";
}

// For example, the plot "Talhão 3" with suffix "zonas" names the document "Talhão 3 — zonas".
std::string nomeDocumento(const std::optional<std::string>& talhao, std::string_view sufixo,
                          std::string_view semTalhao) {
  // An empty field name counts as none, as the page's own check did.
  return talhao && !talhao->empty() ? *talhao + " — " + std::string(sufixo) : std::string(semTalhao);
}

}  // namespace

void from_json(const nlohmann::json& j, CampoMapa& campo) {
  // rotulo is required through at(). paleta is reset first so that a reused CampoMapa does not
  // keep an old palette, and a non-string paleta counts as none.
  campo.rotulo = j.at("rotulo").get<std::string>();
  campo.paleta.reset();
  if (auto p = j.find("paleta"); p != j.end() && p->is_string()) campo.paleta = p->get<std::string>();
}

void from_json(const nlohmann::json& j, PontoKml& ponto) {
  const auto& nome = j.at("nome");
  // A non-string name such as 12 is kept as its JSON text, "12".
  ponto.nome = nome.is_string() ? nome.get<std::string>() : nome.dump();
  ponto.lon = j.at("lon").get<double>();
  ponto.lat = j.at("lat").get<double>();
}

std::string corKml(const Cor& cor, int alpha) {
  std::string out;
  appendCorKml(out, cor, alpha);
  return out;
}

std::string escaparKml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscaped(out, text);
  return out;
}

std::string kmlZonas(const std::vector<ZonaMapa>& zonas, const std::optional<std::string>& talhao,
                     const std::vector<PontoKml>& pontos, std::string_view hostIcones) {
  std::string out(kCabecalho);
  appendName(out, nomeDocumento(talhao, "zonas", "Zonas"));
  out +=
      R"(<Style id="zona"><LineStyle><color>ffffffff</color><width>1.6</width></LineStyle>)"
      R"(<PolyStyle><color>4dffffff</color><fill>1</fill><outline>1</outline></PolyStyle></Style>)";
  auto appendZonas = [&] {
    for (const auto& zona : zonas) {
      out += "<Placemark>";
      appendName(out, zona.rotulo());
      out += "<styleUrl>#zona</styleUrl>";
      appendGeometry(out, zona);
      out += "</Placemark>";
    }
  };
  // Without points, the zones sit directly in the document; with points, they go into a
  // "Perímetros" folder beside a "Pontos de coleta" folder.
  if (pontos.empty()) {
    appendZonas();
  } else {
    out += R"(<Style id="ponto"><IconStyle><scale>1.1</scale><Icon><href>)";
    // The icon URL is the caller's host followed by the fixed icon path, escaped as XML text.
    appendEscaped(out, hostIcones);
    out += kCaminhoIconePonto;
    out += "</href></Icon></IconStyle></Style>";
    out += "<Folder><name>Perímetros</name>";
    appendZonas();
    out += "</Folder><Folder><name>Pontos de coleta</name>";
    for (const auto& ponto : pontos) {
      out += "<Placemark>";
      appendName(out, ponto.nome);
      out += "<styleUrl>#ponto</styleUrl><Point><coordinates>";
      out += text::numeroSimples(ponto.lon) + "," + text::numeroSimples(ponto.lat) + ",0";
      out += "</coordinates></Point></Placemark>";
    }
    out += "</Folder>";
  }
  out += kRodape;
  return out;
}

namespace {

template <class Text>
void escreverKmlDoses(Text& out, const std::vector<ZonaMapa>& zonas, const std::vector<CampoMapa>& campos,
                      const std::optional<std::string>& talhao) {
  // Every folder repeats each zone's name and geometry: write them once and copy them per field.
  std::string textoZonas;
  // For example, with 50 zones and 6 fields the geometry is serialized 50 times instead of 300.
  std::vector<TrechoZona> trechos(zonas.size());
  for (size_t zona_idx = 0; zona_idx < zonas.size(); ++zona_idx) {
    auto& trecho = trechos[zona_idx];
    trecho.inicio = textoZonas.size();
    appendEscaped(textoZonas, zonas[zona_idx].rotulo());
    trecho.fimNome = textoZonas.size();
    appendGeometry(textoZonas, zonas[zona_idx]);
    trecho.fim = textoZonas.size();
  }

  size_t rotulos = 0;
  for (const auto& campo : campos) rotulos += campo.rotulo.size();
  // Fixed markup of a style and a placemark is under 450 bytes; the label goes in three times
  // per zone (escaping may lengthen it, the reserve is only a hint).
  out.reserve(campos.size() * (textoZonas.size() + zonas.size() * 500) + 3 * rotulos * zonas.size() + 1024);
  out += kCabecalho;
  appendName(out, nomeDocumento(talhao, "Mapas", "Mapas"));
  out +=
      R"(<Style id="radio"><ListStyle><listItemType>radioFolder</listItemType></ListStyle></Style>)"
      "<styleUrl>#radio</styleUrl>";
  std::vector<std::optional<double>> doses(zonas.size());
  std::vector<double> presentes;
  // For each field: read the dose of every zone, build classes from the doses present, then write
  // one style per zone and one placemark per zone that refers to it.
  for (size_t campo_idx = 0; campo_idx < campos.size(); ++campo_idx) {
    const auto& campo = campos[campo_idx];
    presentes.clear();
    for (size_t zona_idx = 0; zona_idx < zonas.size(); ++zona_idx) {
      // doses is shared across fields, and every entry is overwritten here before it is used.
      doses[zona_idx] = zonas[zona_idx].valor(campo.rotulo);
      if (doses[zona_idx]) presentes.push_back(*doses[zona_idx]);
    }
    const Rampa rampa = construirClasses(
        presentes, paletaPorChave(campo.paleta ? std::optional<std::string_view>(*campo.paleta)
                                               : std::nullopt));
    const std::string rotulo = escaparKml(campo.rotulo);
    out += "<Folder><name>";
    out += rotulo;
    out += "</name><visibility>";
    // Only the first field's folder starts visible, and the radio list style shows one folder at a
    // time.
    out += campo_idx == 0 ? "1" : "0";
    out += "</visibility>";
    for (size_t zona_idx = 0; zona_idx < zonas.size(); ++zona_idx) {
      // Style ids are "c<field>-<zone>", such as "c1-3", so they are unique in the document and
      // each placemark refers to its own color.
      out += R"(<Style id="c)";
      appendInteger(out, campo_idx);
      out.push_back('-');
      appendInteger(out, zona_idx);
      out += R"("><LineStyle><color>ffffffff</color><width>1.2</width></LineStyle><PolyStyle><color>)";
      // The fill uses alpha 180 (hex b4), and a zone without a dose gets corSemDose from
      // corDaClasse.
      appendCorKml(out, corDaClasse(rampa, doses[zona_idx]), 180);
      out += "</color><fill>1</fill><outline>1</outline></PolyStyle></Style>";
    }
    std::string dose;
    for (size_t zona_idx = 0; zona_idx < zonas.size(); ++zona_idx) {
      const auto& trecho = trechos[zona_idx];
      const std::string_view texto(textoZonas);
      dose.clear();
      if (doses[zona_idx]) {
        appendNumber(dose, *doses[zona_idx]);
      } else {
        // A missing dose shows as "sem dose" both in the description and in the dose data value.
        dose = "sem dose";
      }
      out += "<Placemark><name>";
      // Copies the name that was escaped in advance; after the ExtendedData, the geometry markup
      // built in advance is copied the same way.
      out += texto.substr(trecho.inicio, trecho.fimNome - trecho.inicio);
      out += "</name><styleUrl>#c";
      appendInteger(out, campo_idx);
      out.push_back('-');
      appendInteger(out, zona_idx);
      out += "</styleUrl><description>";
      out += rotulo;
      out += ": ";
      out += dose;
      out += R"(</description><ExtendedData><Data name="insumo"><value>)";
      out += rotulo;
      out += R"(</value></Data><Data name="dose"><value>)";
      out += dose;
      out += "</value></Data></ExtendedData>";
      out += texto.substr(trecho.fimNome, trecho.fim - trecho.fimNome);
      out += "</Placemark>";
    }
    out += "</Folder>";
  }
  out += kRodape;
}

}  // namespace

std::string kmlDoses(const std::vector<ZonaMapa>& zonas, const std::vector<CampoMapa>& campos,
                     const std::optional<std::string>& talhao) {
  // Both entry points run escreverKmlDoses; only the output container differs.
  std::string out;
  escreverKmlDoses(out, zonas, campos, talhao);
  return out;
}

detail::LargeText kmlDosesParaCompactar(const std::vector<ZonaMapa>& zonas, const std::vector<CampoMapa>& campos,
                                        const std::optional<std::string>& talhao) {
  detail::LargeText out;
  escreverKmlDoses(out, zonas, campos, talhao);
  return out;
}

}  // namespace terralux::exporting
