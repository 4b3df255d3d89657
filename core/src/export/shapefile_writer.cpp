/*
 * Builds shapefiles in memory and packs them into zip archives, in two kinds: polygon zones with
 * one numeric dose field, and sample points with a text ID field. Each .shp and .shx is sized in
 * advance from its ring and point counts, then filled at fixed offsets through ByteWriter. Record
 * headers are big-endian and record content is little-endian. Polygon geometry holds no per-field
 * data, so shapefilesDoses builds it once, compresses the .shp, .shx and .prj a single time, and
 * reuses them in one folder per field. Each of those folders gets its own .dbf from dbfDoses.
 * Every .prj is the same WGS 84 text.
 */
#include "terralux/export/shapefile_writer.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "terralux/export/file_names.hpp"
#include "terralux/export/zip_archive.hpp"
#include "terralux/text/plain_number.hpp"

namespace terralux::exporting {

// The .prj text: a geographic WGS 84 system in degrees, so coordinates are stored as plain lon/lat
// with no projection.
const char* const kPrjWgs84 =
    R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],)"
    R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";

namespace {

// Shape type codes, written in the main header and again in each record.
constexpr int kTipoPoligono = 5;
constexpr int kTipoPonto = 1;
// Field widths in characters for the dose value and the point ID; each DBF record is one flag byte
// plus this width.
constexpr int kLarguraNumero = 19;
constexpr int kLarguraId = 24;

//! Writes into a buffer sized in advance.
class ByteWriter {
 public:
  // The buffer starts zero-filled and never grows. Callers must size it for every offset they
  // write, and any byte left unwritten, such as an empty box, stays zero.
  explicit ByteWriter(size_t size) : bytes_(size, '\0') {}
  // The value is cast to unsigned first, so a negative one is written as its two's-complement
  // bytes.
  void be32(size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    bytes_[at] = static_cast<char>(v >> 24);
    bytes_[at + 1] = static_cast<char>(v >> 16);
    bytes_[at + 2] = static_cast<char>(v >> 8);
    bytes_[at + 3] = static_cast<char>(v);
  }
  void le32(size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int byte = 0; byte < 4; ++byte) bytes_[at + byte] = static_cast<char>(v >> (8 * byte));
  }
  void le16(size_t at, std::uint16_t value) {
    bytes_[at] = static_cast<char>(value);
    bytes_[at + 1] = static_cast<char>(value >> 8);
  }
  // Copies the double's bit pattern least significant byte first, so the output does not depend on
  // the host's byte order.
  void leDouble(size_t at, double value) {
    const auto v = std::bit_cast<std::uint64_t>(value);
    for (int byte = 0; byte < 8; ++byte) bytes_[at + byte] = static_cast<char>(v >> (8 * byte));
  }
  void byte(size_t at, std::uint8_t value) { bytes_[at] = static_cast<char>(value); }
  void text(size_t at, std::string_view value) { std::memcpy(bytes_.data() + at, value.data(), value.size()); }
  // Moves the bytes out, so it should be the writer's last call.
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// A running bounding box. vazio marks that no coordinate has been added yet, so the first point
// sets both corners instead of being compared against zeros.
struct Limites {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool vazio = true;
  void incluir(double x, double y) {
    if (vazio) {
      minX = maxX = x;
      minY = maxY = y;
      vazio = false;
      return;
    }
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  // Adding another box's two corners is enough to cover it; an empty box changes nothing.
  void incluir(const Limites& other) {
    if (other.vazio) return;
    incluir(other.minX, other.minY);
    incluir(other.maxX, other.maxY);
  }
};

//! A zone's rings ready to write: every member's rings as parts of one shape.
struct ShapePreparada {
  std::vector<geo::Ring> aneis;
  Limites limites;
  // Total points over all rings, counting each ring's closing point as stored.
  size_t pontos = 0;
};

// Shoelace sum, equal to twice the signed area, over consecutive pairs. It has no wrap-around
// term, so it assumes the last point repeats the first. Positive means counter-clockwise: the
// square (0,0),(1,0),(1,1),(0,1),(0,0) gives 0+1+1+0 = 2.
double somaOrientacao(const geo::Ring& anel) {
  double s = 0;
  for (size_t k = 0; k + 1 < anel.size(); ++k) s += anel[k].lon * anel[k + 1].lat - anel[k + 1].lon * anel[k].lat;
  return s;
}

// Copies every ring of every polygon, flattening a multi-polygon into one list of parts, and
// accumulates the box and point count. A zone without geometry yields an empty shape, which still
// gets a record with no parts.
ShapePreparada prepararShape(const ZonaMapa& zona) {
  ShapePreparada shape;
  if (!zona.geometria) return shape;
  for (const auto& poligono : zona.geometria->polygons) {
    for (size_t ring_idx = 0; ring_idx < poligono.size(); ++ring_idx) {
      geo::Ring anel = poligono[ring_idx];
      const double s = somaOrientacao(anel);
      // Shapefile readers take clockwise rings as outer boundaries and counter-clockwise as holes.
      if ((ring_idx == 0 && s > 0) || (ring_idx > 0 && s < 0)) std::reverse(anel.begin(), anel.end());
      for (const auto& pos : anel) shape.limites.incluir(pos.lon, pos.lat);
      shape.pontos += anel.size();
      shape.aneis.push_back(std::move(anel));
    }
  }
  return shape;
}

// Fills the 100-byte header shared by .shp and .shx: file code, version, total length in 16-bit
// words, shape type and overall box. An empty box leaves zeros. Example: a .shx for 3 records is
// 100 + 24 = 124 bytes, stored as 62.
void cabecalhoPrincipal(ByteWriter& out, size_t tamanhoBytes, int tipo, const Limites& limites) {
  out.be32(0, 9994);
  out.be32(24, static_cast<std::int32_t>(tamanhoBytes / 2));
  out.le32(28, 1000);
  out.le32(32, tipo);
  if (!limites.vazio) {
    out.leDouble(36, limites.minX);
    out.leDouble(44, limites.minY);
    out.leDouble(52, limites.maxX);
    out.leDouble(60, limites.maxY);
  }
}

//! Text as the page's one-byte-per-character DBF writer saw it: UTF-16 units, low 8 bits,
//! at most `limite` of them.
std::string bytesBaixos(const std::string& utf8, size_t limite) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  std::string out;
  // Counts UTF-16 units, so a character outside the basic plane takes two bytes, and a unit above
  // 0xFF keeps only its low byte.
  for (int32_t idx = 0; idx < text.length() && out.size() < limite; ++idx) {
    out.push_back(static_cast<char>(text.charAt(idx) & 0xFF));
  }
  return out;
}

// Right-aligns the dose in the 19-character field, with leading spaces. A missing or non-finite
// dose is written as zero, and longer text keeps only its first 19 characters. Example: 8
// characters get 11 leading spaces.
std::string valorDbf(std::optional<double> dose) {
  std::string text = text::numeroDecimais(dose && std::isfinite(*dose) ? *dose : 0.0, 6);
  if (text.size() > kLarguraNumero) text.resize(kLarguraNumero);
  return std::string(kLarguraNumero - text.size(), ' ') + text;
}

}  // namespace

// An id that is not a JSON string keeps its JSON text, so the number 7 becomes "7". A missing id,
// lon or lat makes at() throw.
void from_json(const nlohmann::json& j, PontoShape& ponto) {
  const auto& id = j.at("id");
  ponto.id = id.is_string() ? id.get<std::string>() : id.dump();
  ponto.lon = j.at("lon").get<double>();
  ponto.lat = j.at("lat").get<double>();
}

// Builds a DBF field name of at most 10 ASCII letters, digits or underscores. NFD splits accented
// letters so their combining marks U+0300 to U+036F can be dropped, and any other character
// becomes '_'. Example: "Dose Calcário" becomes "Dose_Calca". Skipped marks do not count toward
// the 10. If the normaliser is unavailable, the text is used as is and accented letters become
// '_'. Empty input gives "valor".
std::string nomeCampoDbf(const std::string& rotulo) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(rotulo);
  if (U_SUCCESS(status)) text = nfd->normalize(text, status);
  std::string nome;
  for (int32_t idx = 0; idx < text.length() && nome.size() < 10; ++idx) {
    const char16_t unit = text.charAt(idx);
    if (unit >= 0x0300 && unit <= 0x036F) continue;
    const bool keep = unit < 128 && (std::isalnum(static_cast<unsigned char>(unit)) || unit == '_');
    nome.push_back(keep ? static_cast<char>(unit) : '_');
  }
  return nome.empty() ? "valor" : nome;
}

// A DBF table of one field: header, the field's descriptor and the terminators, with the
// records left blank for the caller to fill at kCabecalhoDbf + registro * index.
constexpr size_t kCabecalhoDbf = 32 + 32 + 1;

// The name is copied raw into the descriptor's bytes before the type byte at 43, so it must be at
// most 10 bytes to leave a zero after it. Callers pass either nomeCampoDbf output or "ID". The
// buffer holds the 65 header bytes, every record and one closing byte.
ByteWriter tabelaDbfUmCampo(size_t registros, size_t registro, const std::string& nome,
                            char tipo, std::uint8_t largura, std::uint8_t decimais) {
  ByteWriter dbf(kCabecalhoDbf + registro * registros + 1);
  dbf.byte(0, 3);
  dbf.byte(1, 24);
  dbf.byte(2, 1);
  dbf.byte(3, 1);
  // Record count, header length and record length: a reader finds record n at 65 + registro * n.
  dbf.le32(4, static_cast<std::int32_t>(registros));
  dbf.le16(8, kCabecalhoDbf);
  dbf.le16(10, registro);
  dbf.text(32, nome);
  dbf.byte(43, tipo);
  // Field length and decimal count; callers size each record as 1 + largura to match.
  dbf.byte(48, largura);
  dbf.byte(49, decimais);
  dbf.byte(64, 0x0D);
  dbf.byte(kCabecalhoDbf + registro * registros, 0x1A);
  return dbf;
}

namespace {

//! The .shp and .shx of the zones: they hold no dose, so every field of an export shares them.
struct GeometriaShape {
  std::string shp;
  std::string shx;
};

// Works in two passes: it prepares every zone and adds up the sizes, then writes. A record is an
// 8-byte header plus 44 bytes of type, box and counts, 4 bytes per part and 16 per point. Example:
// one zone with a single 5-point ring gives content 44 + 4 + 80 = 128, a 136-byte record, a
// 236-byte .shp and a 108-byte .shx.
GeometriaShape geometriaPoligonos(const std::vector<ZonaMapa>& zonas) {
  std::vector<ShapePreparada> shapes;
  shapes.reserve(zonas.size());
  Limites limites;
  size_t tamanhoShp = 100;
  for (const auto& zona : zonas) {
    shapes.push_back(prepararShape(zona));
    limites.incluir(shapes.back().limites);
    tamanhoShp += 8 + 44 + 4 * shapes.back().aneis.size() + 16 * shapes.back().pontos;
  }
  const size_t tamanhoShx = 100 + 8 * shapes.size();

  ByteWriter shp(tamanhoShp);
  ByteWriter shx(tamanhoShx);
  cabecalhoPrincipal(shp, tamanhoShp, kTipoPoligono, limites);
  cabecalhoPrincipal(shx, tamanhoShx, kTipoPoligono, limites);
  size_t at = 100;
  for (size_t shape_idx = 0; shape_idx < shapes.size(); ++shape_idx) {
    const auto& shape = shapes[shape_idx];
    const size_t conteudo = 44 + 4 * shape.aneis.size() + 16 * shape.pontos;
    // The .shx entry for this record: its offset in the .shp and its content length, both counted
    // in 16-bit words.
    shx.be32(100 + 8 * shape_idx, static_cast<std::int32_t>(at / 2));
    shx.be32(100 + 8 * shape_idx + 4, static_cast<std::int32_t>(conteudo / 2));
    // Record numbers start at 1.
    shp.be32(at, static_cast<std::int32_t>(shape_idx + 1));
    shp.be32(at + 4, static_cast<std::int32_t>(conteudo / 2));
    shp.le32(at + 8, kTipoPoligono);
    if (!shape.limites.vazio) {
      shp.leDouble(at + 12, shape.limites.minX);
      shp.leDouble(at + 20, shape.limites.minY);
      shp.leDouble(at + 28, shape.limites.maxX);
      shp.leDouble(at + 36, shape.limites.maxY);
    }
    shp.le32(at + 44, static_cast<std::int32_t>(shape.aneis.size()));
    shp.le32(at + 48, static_cast<std::int32_t>(shape.pontos));
    // Part indices come first, then all points. Each index is the count of points in the rings
    // before it, so the second part starts at the first ring's size.
    size_t parte = at + 52;
    size_t ponto = parte + 4 * shape.aneis.size();
    std::int32_t primeiro = 0;
    for (const auto& anel : shape.aneis) {
      shp.le32(parte, primeiro);
      parte += 4;
      primeiro += static_cast<std::int32_t>(anel.size());
      for (const auto& pos : anel) {
        shp.leDouble(ponto, pos.lon);
        shp.leDouble(ponto + 8, pos.lat);
        ponto += 16;
      }
    }
    // Advances past header and content, matching the size summed in the first pass.
    at += 8 + conteudo;
  }
  return {shp.take(), shx.take()};
}

//! One numeric field named after `campo`, holding each zone's value (0 when it has none).
std::string dbfDoses(const std::vector<ZonaMapa>& zonas, const std::string& campo) {
  // Each record is a deletion-flag byte, written as a space for a live record, followed by the
  // padded value.
  constexpr size_t kRegistro = 1 + kLarguraNumero;
  ByteWriter dbf =
      tabelaDbfUmCampo(zonas.size(), kRegistro, nomeCampoDbf(campo), 'N', kLarguraNumero, 6);
  for (size_t zona_idx = 0; zona_idx < zonas.size(); ++zona_idx) {
    const size_t registro = kCabecalhoDbf + kRegistro * zona_idx;
    dbf.byte(registro, ' ');
    dbf.text(registro + 1, valorDbf(zonas[zona_idx].valor(campo)));
  }
  return dbf.take();
}

}  // namespace

// Geometry and table walk the same zone order, so .dbf record n describes .shp record n.
Shapefile shapefilePoligonos(const std::vector<ZonaMapa>& zonas, const std::string& campo) {
  GeometriaShape geometria = geometriaPoligonos(zonas);
  return {std::move(geometria.shp), std::move(geometria.shx), dbfDoses(zonas, campo), kPrjWgs84};
}

// Point records are a fixed 28 bytes: an 8-byte header plus 20 bytes of type, x and y. Their
// content length is therefore always 10 words and each offset follows from the index. Example: the
// third point starts at 100 + 56 = 156, stored in the .shx as 78.
Shapefile shapefilePontos(const std::vector<PontoShape>& pontos) {
  Limites limites;
  for (const auto& ponto : pontos) limites.incluir(ponto.lon, ponto.lat);
  const size_t tamanhoShp = 100 + 28 * pontos.size();
  const size_t tamanhoShx = 100 + 8 * pontos.size();
  ByteWriter shp(tamanhoShp);
  ByteWriter shx(tamanhoShx);
  cabecalhoPrincipal(shp, tamanhoShp, kTipoPonto, limites);
  cabecalhoPrincipal(shx, tamanhoShx, kTipoPonto, limites);
  for (size_t ponto_idx = 0; ponto_idx < pontos.size(); ++ponto_idx) {
    const size_t at = 100 + 28 * ponto_idx;
    shp.be32(at, static_cast<std::int32_t>(ponto_idx + 1));
    shp.be32(at + 4, 10);
    shp.le32(at + 8, kTipoPonto);
    shp.leDouble(at + 12, pontos[ponto_idx].lon);
    shp.leDouble(at + 20, pontos[ponto_idx].lat);
    shx.be32(100 + 8 * ponto_idx, static_cast<std::int32_t>(at / 2));
    shx.be32(100 + 8 * ponto_idx + 4, 10);
  }

  constexpr size_t kRegistro = 1 + kLarguraId;
  ByteWriter dbf = tabelaDbfUmCampo(pontos.size(), kRegistro, "ID", 'C', kLarguraId, 0);
  for (size_t ponto_idx = 0; ponto_idx < pontos.size(); ++ponto_idx) {
    const size_t registro = kCabecalhoDbf + kRegistro * ponto_idx;
    // The ID is cut to 24 bytes, then space-padded to fill the field exactly.
    std::string id = bytesBaixos(pontos[ponto_idx].id, kLarguraId);
    id.resize(kLarguraId, ' ');
    dbf.byte(registro, ' ');
    dbf.text(registro + 1, id);
  }
  return {shp.take(), shx.take(), dbf.take(), kPrjWgs84};
}

// Produces one zip holding a folder per field, each with a complete shapefile named after the base
// and the field's label. With no campos, no geometry is built and the archive has no entries.
ArquivoExportado shapefilesDoses(const std::vector<ZonaMapa>& zonas,
                                 const std::vector<CampoMapa>& campos,
                                 const std::optional<std::string>& talhao) {
  const std::string base = slugArquivo(talhao ? std::string_view(*talhao) : std::string_view("talhao"));
  ZipArchive zip;
  // Only the .dbf changes from field to field: the other three are compressed once.
  std::optional<ZipArchive::Content> shp, shx, prj;
  if (!campos.empty()) {
    const GeometriaShape geometria = geometriaPoligonos(zonas);
    shp = zip.compress(geometria.shp);
    shx = zip.compress(geometria.shx);
    prj = zip.compress(kPrjWgs84);
  }
  std::set<std::string> usados;
  for (const auto& campo : campos) {
    std::string nome = base + "_" + slugArquivo(campo.rotulo);
    // A repeated name gets the current count of used names appended, so two fields with the same
    // label give NAME and then NAME_1.
    if (usados.count(nome)) nome += "_" + std::to_string(usados.size());
    usados.insert(nome);
    zip.addFolder(nome + "/");
    // One compressed handle can back many entries, since compress stored its stream once in the
    // archive.
    zip.addContent(nome + "/" + nome + ".shp", *shp);
    zip.addContent(nome + "/" + nome + ".shx", *shx);
    zip.addFile(nome + "/" + nome + ".dbf", dbfDoses(zonas, campo.rotulo));
    zip.addContent(nome + "/" + nome + ".prj", *prj);
  }
  return {nomeShapefilesDoses(talhao), zip.finish()};
}

ArquivoExportado shapefileAmostragem(const std::vector<PontoShape>& pontos,
                                     const std::optional<std::string>& talhao) {
  const std::string nome =
      slugArquivo(talhao ? std::string_view(*talhao) : std::string_view("talhao")) + "_amostragem";
  const Shapefile files = shapefilePontos(pontos);
  ZipArchive zip;
  // Unlike the dose export, these files sit at the archive root and each is compressed on its own.
  zip.addFile(nome + ".shp", files.shp);
  zip.addFile(nome + ".shx", files.shx);
  zip.addFile(nome + ".dbf", files.dbf);
  zip.addFile(nome + ".prj", files.prj);
  return {nomeShapefilePontos(talhao), zip.finish()};
}

}  // namespace terralux::exporting
