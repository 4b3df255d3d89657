/*
 * Reads an ESRI shapefile from in-memory .shp, .dbf and optional .prj bytes into a GeoJSON
 * FeatureCollection. lerShapefile walks the records after the 100-byte header. RecordContent
 * bounds-checks each record, and ShapeReader decodes it into geometry, reprojected when a
 * non-blank .prj is given. The nth record takes the nth row from lerDbf as its properties. Polygon
 * rings are split into outers and holes by winding, with the opposite winding tried when some hole
 * fits no outer ring.
 */
#include "terralux/geo/shapefile_reader.hpp"

#include <fmt/format.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "terralux/error.hpp"
#include "terralux/geo/geojson.hpp"
#include "terralux/geo/proj.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::geo {

namespace {

constexpr size_t kShpHeaderSize = 100;

// No bounds check here; callers keep at + 4 within the bytes.
uint32_t bigEndian32(std::string_view bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t littleEndian32(std::string_view bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

uint16_t littleEndian16(std::string_view bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<uint16_t>((p[1] << 8) | p[0]);
}

double littleEndianDouble(std::string_view bytes, size_t at) {
  uint64_t bits = 0;
  // Built from byte at+7 down to byte at, so the first byte ends least significant before memcpy
  // reinterprets the bits.
  for (int byte_idx = 7; byte_idx >= 0; --byte_idx) {
    bits = (bits << 8) | static_cast<unsigned char>(bytes[at + byte_idx]);
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

[[noreturn]] void corrupt(size_t record) {
  throw UserError(
      fmt::format("Shapefile corrompido: o registro {} do arquivo .shp é inválido.", record));
}

//! Plain type of a supported shape type (Z and M variants folded), or 0 for a null shape.
std::optional<int> plainType(uint32_t type) {
  switch (type) {
    case 0:
      return 0;
    case 1:
    case 11:
    case 21:
      return 1;
    case 3:
    case 13:
    case 23:
      return 3;
    case 5:
    case 15:
    case 25:
      return 5;
    case 8:
    case 18:
    case 28:
      return 8;
    default:
      return std::nullopt;
  }
}

[[noreturn]] void unsupported(uint32_t type) {
  throw UserError(
      fmt::format("Tipo de geometria do shapefile não suportado (código {}). Use pontos, linhas, "
                  "polígonos ou multipontos.",
                  type));
}

//! One record's content, bounds-checked against its declared length.
class RecordContent {
 public:
  RecordContent(std::string_view bytes, size_t record) : bytes_(bytes), record_(record) {}
  size_t size() const { return bytes_.size(); }
  uint32_t u32(size_t at) const {
    need(at, 4);
    return littleEndian32(bytes_, at);
  }
  double f64(size_t at) const {
    need(at, 8);
    return littleEndianDouble(bytes_, at);
  }
  void need(size_t at, size_t length) const {
    // Tests at first so that size minus at cannot wrap, then compares length with what remains.
    if (at > bytes_.size() || length > bytes_.size() - at) corrupt(record_);
  }

 private:
  std::string_view bytes_;
  size_t record_;
};

struct ShapeReader {
  const PrjTransform* transform = nullptr;

  Position position(double x, double y, std::optional<double> z) const {
    Position read{x, y, z};
    if (!transform) return read;
    // A point PROJ cannot convert is kept as read; the coordinate check flags it.
    return transform->toWgs84(read).value_or(read);
  }

  static double signedPlanarArea(const Ring& ring) {
    double sum = 0;
    // j trails i starting from the last vertex. For (0,0),(0,1),(1,1),(1,0), clockwise with y
    // north, the terms sum to 2, giving area +1.
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      sum += (ring[i].lon - ring[j].lon) * (ring[i].lat + ring[j].lat);
    }
    return sum / 2;  // positive for clockwise rings
  }

  struct Box {
    double minX, minY, maxX, maxY;
    bool contains(const Box& other) const {
      return minX <= other.minX && minY <= other.minY && maxX >= other.maxX && maxY >= other.maxY;
    }
  };

  static Box boxOf(const Ring& ring) {
    Box box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Position& p : ring) {
      box.minX = std::min(box.minX, p.lon);
      box.minY = std::min(box.minY, p.lat);
      box.maxX = std::max(box.maxX, p.lon);
      box.maxY = std::max(box.maxY, p.lat);
    }
    return box;
  }

  //! Outer rings with their holes under one orientation convention; `orphans` counts the
  //! holes that fit in no outer ring.
  static std::vector<Polygon> assemble(const std::vector<Ring>& rings, bool clockwiseIsOuter,
                                       size_t& orphans) {
    std::vector<size_t> outers, holes;
    for (size_t ring_idx = 0; ring_idx < rings.size(); ++ring_idx) {
      // A ring with zero area counts as counter-clockwise.
      const bool clockwise = signedPlanarArea(rings[ring_idx]) > 0;
      (clockwise == clockwiseIsOuter ? outers : holes).push_back(ring_idx);
    }
    std::vector<Polygon> polygons;
    std::vector<Box> outerBoxes;
    std::vector<double> outerAreas;
    for (size_t outer : outers) {
      polygons.push_back({rings[outer]});
      outerBoxes.push_back(boxOf(rings[outer]));
      outerAreas.push_back(std::abs(signedPlanarArea(rings[outer])));
    }
    orphans = 0;
    for (size_t hole : holes) {
      const Box holeBox = boxOf(rings[hole]);
      std::optional<size_t> home;
      // Only bounding boxes are compared: the hole joins the smallest-area outer whose box
      // contains its box, and the earlier outer wins ties.
      for (size_t outer_idx = 0; outer_idx < outers.size(); ++outer_idx) {
        if (!outerBoxes[outer_idx].contains(holeBox)) continue;
        if (!home || outerAreas[outer_idx] < outerAreas[*home]) home = outer_idx;
      }
      if (home) {
        polygons[*home].push_back(rings[hole]);
      } else {
        ++orphans;
      }
    }
    return polygons;
  }

  nlohmann::json read(const RecordContent& content, size_t record) const {
    const uint32_t rawType = content.u32(0);
    const auto type = plainType(rawType);
    if (!type) unsupported(rawType);
    // Only types 11–18 read z; for 21–28 only x and y are read.
    const bool hasZ = rawType >= 11 && rawType <= 18;
    if (*type == 0) return nullptr;

    if (*type == 1) {
      // Bytes 0–3 hold the type, x is at 4, y at 12 and z at 20.
      const double x = content.f64(4), y = content.f64(12);
      std::optional<double> z;
      if (hasZ) z = content.f64(20);
      return {{"type", "Point"}, {"coordinates", position(x, y, z)}};
    }

    if (*type == 8) {
      const uint32_t count = content.u32(36);
      // Checked before the loop, in size_t so count × 16 cannot wrap. With count 3 the xy pairs
      // fill 40–87 and z values start at 104.
      content.need(40, size_t{count} * 16);
      const size_t zAt = 40 + size_t{count} * 16 + 16;
      if (hasZ) content.need(zAt, size_t{count} * 8);
      nlohmann::json points = nlohmann::json::array();
      for (uint32_t point_idx = 0; point_idx < count; ++point_idx) {
        std::optional<double> z;
        if (hasZ) z = content.f64(zAt + point_idx * 8);
        points.push_back(
            position(content.f64(40 + point_idx * 16), content.f64(48 + point_idx * 16), z));
      }
      // An empty multipoint gives a null geometry, and a single point is returned as Point.
      if (points.empty()) return nullptr;
      if (points.size() == 1) return {{"type", "Point"}, {"coordinates", points[0]}};
      return {{"type", "MultiPoint"}, {"coordinates", std::move(points)}};
    }

    // Polyline and polygon: parts index into one list of points.
    const uint32_t partCount = content.u32(36);
    const uint32_t pointCount = content.u32(40);
    content.need(44, size_t{partCount} * 4);
    const size_t pointsAt = 44 + size_t{partCount} * 4;
    content.need(pointsAt, size_t{pointCount} * 16);
    const size_t zAt = pointsAt + size_t{pointCount} * 16 + 16;
    if (hasZ) content.need(zAt, size_t{pointCount} * 8);

    std::vector<Ring> parts;
    parts.reserve(partCount);
    for (uint32_t part_idx = 0; part_idx < partCount; ++part_idx) {
      // Each part runs from its start index to the next part's start, the last to pointCount:
      // starts 0 and 5 with 9 points give [0,5) and [5,9).
      const uint32_t start = content.u32(44 + part_idx * 4);
      const uint32_t end =
          part_idx + 1 < partCount ? content.u32(44 + (part_idx + 1) * 4) : pointCount;
      // Descending or out-of-range part indices make the record corrupt.
      if (start > end || end > pointCount) corrupt(record);
      Ring part;
      part.reserve(end - start);
      for (uint32_t point_idx = start; point_idx < end; ++point_idx) {
        std::optional<double> z;
        if (hasZ) z = content.f64(zAt + size_t{point_idx} * 8);
        part.push_back(position(content.f64(pointsAt + size_t{point_idx} * 16),
                                content.f64(pointsAt + size_t{point_idx} * 16 + 8), z));
      }
      if (!part.empty()) parts.push_back(std::move(part));
    }
    if (parts.empty()) return nullptr;

    if (*type == 3) {
      if (parts.size() == 1) return {{"type", "LineString"}, {"coordinates", parts[0]}};
      return {{"type", "MultiLineString"}, {"coordinates", parts}};
    }

    size_t orphans = 0;
    // Clockwise rings are read as outer rings first.
    std::vector<Polygon> polygons = assemble(parts, true, orphans);
    if (orphans > 0) {
      // Some writers wind rings the other way round; take that reading when it fits.
      size_t flippedOrphans = 0;
      std::vector<Polygon> flipped = assemble(parts, false, flippedOrphans);
      if (flippedOrphans == 0) polygons = std::move(flipped);
    }
    if (polygons.empty()) return nullptr;
    if (polygons.size() == 1) return AreaGeometry::polygon(std::move(polygons.front()));
    return AreaGeometry::multiPolygon(std::move(polygons));
  }
};

std::string cleanText(std::string_view raw) {
  // NUL bytes are dropped before decoding, then the text passes through text::aparar.
  std::string bytes;
  bytes.reserve(raw.size());
  for (char c : raw) {
    if (c != '\0') bytes.push_back(c);
  }
  // Invalid UTF-8 becomes U+FFFD rather than breaking the JSON later.
  std::string utf8;
  icu::UnicodeString::fromUTF8(bytes).toUTF8String(utf8);
  return text::aparar(utf8);
}

// Like the page's parseFloat: the longest decimal prefix, NaN when there is none.
double leadingNumber(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  const char* p = start;
  if (*p == '+' || *p == '-') ++p;
  const char* digitsStart = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == digitsStart || (p == digitsStart + 1 && *digitsStart == '.')) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (*p == 'e' || *p == 'E') {
    const char* exponent = p + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (*exponent >= '0' && *exponent <= '9') {
      p = exponent;
      while (*p >= '0' && *p <= '9') ++p;
    }
  }
  return std::strtod(std::string(start, p).c_str(), nullptr);
}

// N, F and O are numbers. D must be exactly eight digits, turning "12345678" into "1234-56-78" and
// anything else into null. L is true only for a leading y, Y, t or T. Every other type is text.
nlohmann::json dbfValue(char type, std::string_view raw) {
  switch (type) {
    case 'N':
    case 'F':
    case 'O': {
      return leadingNumber(cleanText(raw));
    }
    case 'D': {
      const std::string date = cleanText(raw);
      if (date.size() != 8 ||
          !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return nullptr;
      }
      return fmt::format("{}-{}-{}", date.substr(0, 4), date.substr(4, 2), date.substr(6, 2));
    }
    case 'L': {
      const std::string value = cleanText(raw);
      return !value.empty() &&
             (value[0] == 'y' || value[0] == 'Y' || value[0] == 't' || value[0] == 'T');
    }
    default:
      return cleanText(raw);
  }
}

}  // namespace

nlohmann::json lerDbf(std::string_view dbf) {
  if (dbf.size() < 32) throw UserError("Arquivo .dbf inválido: cabeçalho incompleto.");
  const uint32_t recordCount = littleEndian32(dbf, 4);
  const uint16_t recordLength = littleEndian16(dbf, 10);

  struct Field {
    std::string name;
    char type;
    size_t offset;
    size_t length;
  };
  std::vector<Field> fields;
  size_t offset = 0;
  // 32-byte field descriptors run until a '\r' byte or the end of the data. Each holds an 11-byte
  // name, a type byte at 11 and a length byte at 16, and offsets accumulate from 0.
  for (size_t at = 32; at + 32 <= dbf.size() && dbf[at] != '\r'; at += 32) {
    const size_t length = static_cast<unsigned char>(dbf[at + 16]);
    fields.push_back({cleanText(dbf.substr(at, 11)), dbf[at + 11], offset, length});
    offset += length;
  }

  nlohmann::json rows = nlohmann::json::array();
  // Past the header and descriptors, plus two more bytes; rows are then recordLength apart.
  const size_t dataStart = 32 * (fields.size() + 1) + 2;
  for (size_t row_idx = 0; row_idx < recordCount; ++row_idx) {
    const size_t rowAt = dataStart + row_idx * size_t{recordLength};
    // A zero record length would read the same bytes for every row, so it ends the table.
    if (rowAt > dbf.size() || recordLength == 0) break;
    nlohmann::json row = nlohmann::json::object();
    for (const Field& field : fields) {
      const size_t valueAt = rowAt + field.offset;
      // Fields past the record or past the end of a short file read as empty.
      std::string_view raw;
      if (field.offset < recordLength && valueAt < dbf.size()) {
        raw = dbf.substr(valueAt, std::min({field.length, size_t{recordLength} - field.offset,
                                            dbf.size() - valueAt}));
      }
      row[field.name] = dbfValue(field.type, raw);
    }
    rows.push_back(std::move(row));
    // A row running past the end is still emitted with its short fields, and it ends the table.
    if (rowAt + recordLength > dbf.size()) break;
  }
  return rows;
}

nlohmann::json lerShapefile(std::string_view shp, std::string_view dbf,
                            std::optional<std::string_view> prj) {
  // Needs the full 100-byte header and the big-endian file code at its start.
  if (shp.size() < kShpHeaderSize || bigEndian32(shp, 0) != 9994) {
    throw UserError("Arquivo .shp inválido: cabeçalho de shapefile não reconhecido.");
  }
  const uint32_t headerType = littleEndian32(shp, 32);
  if (!plainType(headerType)) unsupported(headerType);

  std::shared_ptr<const PrjTransform> transform;
  // A blank .prj means coordinates are used as read.
  if (prj && !text::aparar(*prj).empty()) transform = PrjTransform::fromWkt(*prj);
  // The reader holds a raw pointer, so transform must outlive the loop below.
  ShapeReader reader{transform.get()};

  const nlohmann::json rows = lerDbf(dbf);
  nlohmann::json features = nlohmann::json::array();
  size_t at = kShpHeaderSize;
  // Each record has an 8-byte header; record numbers are counted here from 1, not read from the
  // file.
  for (size_t record = 1; at + 8 <= shp.size(); ++record) {
    // Lengths are in 16-bit words: 10 words are 20 bytes.
    const size_t length = size_t{bigEndian32(shp, at + 4)} * 2;
    if (length > shp.size() - at - 8) break;  // a record running past the end ends the file
    const RecordContent content(shp.substr(at + 8, length), record);
    // Content under 4 bytes has no type and gives a null geometry.
    nlohmann::json geometry = content.size() >= 4 ? reader.read(content, record) : nlohmann::json();
    const size_t index = features.size();
    features.push_back(
        {{"type", "Feature"},
         {"properties", index < rows.size() ? rows[index] : nlohmann::json::object()},
         {"geometry", std::move(geometry)}});
    at += 8 + length;
  }
  return {{"type", "FeatureCollection"}, {"features", std::move(features)}};
}

}  // namespace terralux::geo
