/*
 * Converts a KML document into a GeoJSON FeatureCollection held as nlohmann::json. kmlParaColecao
 * parses the XML with pugixml. It then walks the element tree once, without recursion, to index
 * Style, StyleMap and Schema elements by "#id" and to gather Placemark, GroundOverlay and
 * NetworkLink nodes in document order. Only after that walk does it turn each gathered node into a
 * Feature through feature(), so a styleUrl or schemaUrl may point to an element that appears later
 * in the file. feature() reads properties, resolves styles and extended data against that index,
 * and builds geometry with collectGeometries or from a lat/lon box.
 */
#include "terralux/geo/kml_reader.hpp"

#include <unicode/unistr.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "terralux/error.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::geo {

namespace {

// MultiGeometry inside MultiGeometry deeper than this is not a real map.
constexpr int kMaxGeometryDepth = 32;

//! Element name without a namespace prefix ("kml:Placemark" → "Placemark").
const char* localName(const pugi::xml_node& node) {
  // Takes the text after the last colon, so a name with several colons keeps only its final part,
  // and a name with no colon is returned whole.
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& node, const char* name) {
  // Only element nodes can match; text, CDATA and comment nodes never do, whatever their value.
  return node.type() == pugi::node_element && std::strcmp(localName(node), name) == 0;
}

pugi::xml_node child(const pugi::xml_node& node, const char* name) {
  // Returns the first matching direct child only, and later siblings with the same local name are
  // ignored. When there is no match it returns a null node, which callers read as empty text.
  for (pugi::xml_node item : node.children()) {
    if (is(item, name)) return item;
  }
  return {};
}

std::string validUtf8(const std::string& bytes) {
  std::string utf8;
  // The bytes go through an ICU UTF-16 string and back, so ill-formed input comes out as
  // replacement characters and the result is well-formed UTF-8.
  icu::UnicodeString::fromUTF8(bytes).toUTF8String(utf8);
  return utf8;
}

//! Text and CDATA directly inside a node.
std::string nodeText(const pugi::xml_node& node) {
  std::string out;
  for (pugi::xml_node item : node.children()) {
    // Only direct text and CDATA children are joined; text inside nested elements is skipped.
    if (item.type() == pugi::node_pcdata || item.type() == pugi::node_cdata) out += item.value();
  }
  return validUtf8(out);
}

std::optional<double> finiteNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod skips leading white space, but the end check rejects trailing characters, so "12 " or
  // "12abc" give no value. Overflow such as "1e999" yields infinity and is rejected along with
  // NaN.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

//! «lon,lat[,alt]» tuples separated by white space; at most 3 numbers, fewer than 2 dropped.
nlohmann::json coordinates(const std::string& text) {
  nlohmann::json positions = nlohmann::json::array();
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    // end equals at only when the rest of the text was all white space.
    if (end == at) break;
    const std::string tuple = text.substr(at, end - at);
    at = end;
    nlohmann::json position = nlohmann::json::array();
    size_t partAt = 0;
    // Splits each tuple at commas and keeps at most three numbers; the first empty or non-numeric
    // part stops the split. Example: "1,2,3,4" gives [1,2,3], and "1,2," gives [1,2] because the
    // empty part after the trailing comma stops it. "5" and "1,x,3" each yield fewer than two
    // numbers and are dropped below.
    while (partAt <= tuple.size() && position.size() < 3) {
      size_t comma = tuple.find(',', partAt);
      if (comma == std::string::npos) comma = tuple.size();
      auto number = finiteNumber(tuple.substr(partAt, comma - partAt));
      if (!number) break;
      position.push_back(*number);
      partAt = comma + 1;
    }
    if (position.size() >= 2) positions.push_back(std::move(position));
  }
  return positions;
}

nlohmann::json coordinatesOf(const pugi::xml_node& node) {
  return coordinates(nodeText(child(node, "coordinates")));
}

nlohmann::json closedRing(nlohmann::json ring) {
  // A ring whose first and last positions differ in longitude or latitude gets its first position
  // appended, so [[0,0],[1,0],[1,1]] becomes four positions; altitude is not compared. The size
  // check keeps front() off an empty ring.
  if (ring.size() >= 1 &&
      (ring.front()[0] != ring.back()[0] || ring.front()[1] != ring.back()[1])) {
    ring.push_back(ring.front());
  }
  return ring;
}

void collectGeometries(const pugi::xml_node& node, std::vector<nlohmann::json>& out, int depth) {
  // Depth grows by one per nested MultiGeometry or MultiTrack. Past kMaxGeometryDepth the subtree
  // is skipped silently, which bounds the recursion.
  if (depth > kMaxGeometryDepth) return;
  for (pugi::xml_node item : node.children()) {
    if (item.type() != pugi::node_element) continue;
    const char* name = localName(item);
    if (std::strcmp(name, "Point") == 0) {
      auto positions = coordinatesOf(item);
      // Only the first parsed position is used; a Point with no valid tuple adds nothing.
      if (!positions.empty()) out.push_back({{"type", "Point"}, {"coordinates", positions[0]}});
    } else if (std::strcmp(name, "LineString") == 0 || std::strcmp(name, "LinearRing") == 0) {
      auto positions = coordinatesOf(item);
      // A LinearRing outside a Polygon becomes an unclosed LineString; fewer than two positions
      // add nothing.
      if (positions.size() >= 2)
        out.push_back({{"type", "LineString"}, {"coordinates", std::move(positions)}});
    } else if (std::strcmp(name, "Polygon") == 0) {
      nlohmann::json rings = nlohmann::json::array();
      // Outer boundary first, then the holes, each a LinearRing at any depth below.
      for (const char* boundary : {"outerBoundaryIs", "innerBoundaryIs"}) {
        for (pugi::xml_node side : item.children()) {
          if (!is(side, boundary)) continue;
          for (pugi::xml_node ringNode : side.children()) {
            if (!is(ringNode, "LinearRing")) continue;
            auto ring = closedRing(coordinatesOf(ringNode));
            // Rings are read from LinearRing children of each boundary element. After closing, a
            // ring needs four positions, so three distinct points pass once the first is appended.
            if (ring.size() >= 4) rings.push_back(std::move(ring));
          }
        }
      }
      if (!rings.empty()) out.push_back({{"type", "Polygon"}, {"coordinates", std::move(rings)}});
    } else if (std::strcmp(name, "MultiGeometry") == 0) {
      collectGeometries(item, out, depth + 1);
    } else if (std::strcmp(name, "Track") == 0) {
      nlohmann::json positions = nlohmann::json::array();
      for (pugi::xml_node coord : item.children()) {
        if (!is(coord, "coord")) continue;
        std::string text = nodeText(coord);
        // A coord holds numbers separated by spaces, and turning the white space into commas makes
        // one tuple, so "10 20 30" becomes [10,20,30].
        for (char& c : text) {
          if (std::isspace(static_cast<unsigned char>(c))) c = ',';
        }
        auto parsed = coordinates(text);
        if (!parsed.empty()) positions.push_back(parsed[0]);
      }
      // One usable coord gives a Point, two or more give a LineString, and none adds nothing.
      if (positions.size() == 1) {
        out.push_back({{"type", "Point"}, {"coordinates", positions[0]}});
      } else if (positions.size() >= 2) {
        out.push_back({{"type", "LineString"}, {"coordinates", std::move(positions)}});
      }
    } else if (std::strcmp(name, "MultiTrack") == 0) {
      // Children of a MultiTrack are searched like those of a MultiGeometry, so its Track elements
      // go through the branch above.
      collectGeometries(item, out, depth + 1);
    }
  }
}

nlohmann::json boxPolygon(double north, double south, double east, double west) {
  // The ring runs west-south, east-south, east-north, west-north and back, with the values used as
  // given. Example: north 2, south 1, east 4, west 3 gives [[3,1],[4,1],[4,2],[3,2],[3,1]].
  return {{"type", "Polygon"},
          {"coordinates",
           nlohmann::json::array({nlohmann::json::array(
               {{west, south}, {east, south}, {east, north}, {west, north}, {west, south}})})}};
}

nlohmann::json boxGeometry(const pugi::xml_node& box) {
  auto side = [&](const char* name) {
    return finiteNumber(text::aparar(nodeText(child(box, name))));
  };
  auto north = side("north"), south = side("south"), east = side("east"), west = side("west");
  // A missing or non-numeric side yields JSON null, which feature() stores as the geometry.
  if (!north || !south || !east || !west) return nullptr;
  return boxPolygon(*north, *south, *east, *west);
}

//! "aabbggrr" → "#rrggbb" and the opacity aa / 255.
void kmlColor(const std::string& raw, nlohmann::json& properties, const char* colorKey,
              const char* opacityKey) {
  std::string color = text::aparar(raw);
  // A leading "#" is tolerated. Anything other than exactly eight hex digits then leaves both keys
  // untouched.
  if (!color.empty() && color[0] == '#') color.erase(0, 1);
  if (color.size() != 8 || color.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return;
  // KML orders the bytes alpha, blue, green, red. Example "80ff0000": red "00", green "00" and
  // blue "ff" give "#0000ff", and the opacity is 0x80 / 255 ≈ 0.502.
  properties[colorKey] = "#" + color.substr(6, 2) + color.substr(4, 2) + color.substr(2, 2);
  properties[opacityKey] = std::strtol(color.substr(0, 2).c_str(), nullptr, 16) / 255.0;
}

void styleProperties(const pugi::xml_node& style, nlohmann::json& properties) {
  // A null node, as for a Placemark without an inline Style, leaves properties unchanged.
  if (!style) return;
  if (pugi::xml_node line = child(style, "LineStyle")) {
    if (pugi::xml_node color = child(line, "color"))
      kmlColor(nodeText(color), properties, "stroke", "stroke-opacity");
    if (auto width = finiteNumber(text::aparar(nodeText(child(line, "width")))))
      properties["stroke-width"] = *width;
  }
  if (pugi::xml_node poly = child(style, "PolyStyle")) {
    if (pugi::xml_node color = child(poly, "color"))
      kmlColor(nodeText(color), properties, "fill", "fill-opacity");
    // A fill or outline of 0 forces the matching opacity to 0, overriding any opacity already
    // taken from a color.
    if (text::aparar(nodeText(child(poly, "fill"))) == "0") properties["fill-opacity"] = 0;
    if (text::aparar(nodeText(child(poly, "outline"))) == "0") properties["stroke-opacity"] = 0;
  }
  if (pugi::xml_node icon = child(style, "IconStyle")) {
    if (pugi::xml_node color = child(icon, "color"))
      kmlColor(nodeText(color), properties, "icon-color", "icon-opacity");
    if (auto scale = finiteNumber(text::aparar(nodeText(child(icon, "scale")))))
      properties["icon-scale"] = *scale;
    if (auto heading = finiteNumber(text::aparar(nodeText(child(icon, "heading")))))
      properties["icon-heading"] = *heading;
    // The nested lookup yields a null node when Icon is absent, so no icon key is written.
    if (pugi::xml_node href = child(child(icon, "Icon"), "href"))
      properties["icon"] = text::aparar(nodeText(href));
    if (pugi::xml_node offset = child(icon, "hotSpot")) {
      // Missing x or y attributes read as 0 and missing unit attributes as empty strings, so both
      // arrays hold two entries.
      properties["icon-offset"] = nlohmann::json::array(
          {offset.attribute("x").as_double(), offset.attribute("y").as_double()});
      properties["icon-offset-units"] =
          nlohmann::json::array({std::string(offset.attribute("xunits").as_string()),
                                 std::string(offset.attribute("yunits").as_string())});
    }
  }
}

// Index filled by kmlParaColecao before any feature is built and afterwards only read by
// feature(). Keys keep the leading "#" so they match the fragment of a styleUrl or schemaUrl.
struct Document {
  std::unordered_map<std::string, pugi::xml_node> styles;     //!< "#id" → Style
  std::unordered_map<std::string, pugi::xml_node> styleMaps;  //!< "#id" → StyleMap
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>>
      schemas;  //!< "#id" → field → type
};

nlohmann::json typedSimpleData(const std::string& type, const std::string& value) {
  // Numeric types become a number, or null when the value is not a finite number. "bool" is true
  // only for "1" or "true", and every other type keeps the text unchanged.
  if (type == "int" || type == "uint" || type == "short" || type == "ushort" || type == "float" ||
      type == "double") {
    auto number = finiteNumber(text::aparar(value));
    return number ? nlohmann::json(*number) : nlohmann::json(nullptr);
  }
  if (type == "bool") {
    const std::string trimmed = text::aparar(value);
    return trimmed == "1" || trimmed == "true";
  }
  return value;
}

nlohmann::json feature(const pugi::xml_node& node, const Document& document) {
  nlohmann::json properties = nlohmann::json::object();
  // Each present child becomes a string property, including "open".
  for (const char* key : {"name", "address", "open", "phoneNumber", "description"}) {
    if (pugi::xml_node item = child(node, key)) properties[key] = nodeText(item);
  }
  if (pugi::xml_node visibility = child(node, "visibility")) {
    // Any value but "0", including empty text, counts as visible.
    properties["visibility"] = text::aparar(nodeText(visibility)) != "0";
  }

  if (pugi::xml_node styleUrl = child(node, "styleUrl")) {
    std::string url = text::aparar(nodeText(styleUrl));
    properties["styleUrl"] = url;
    const auto hashAt = url.find('#');
    // Only the part from "#" on is looked up, so "styles.kml#red" and "#red" find the same key. A
    // URL without "#" matches nothing, because every key starts with "#".
    const std::string key = hashAt == std::string::npos ? url : url.substr(hashAt);
    // A Style wins over a StyleMap with the same key.
    if (auto style = document.styles.find(key); style != document.styles.end()) {
      properties["styleHash"] = key;
      styleProperties(style->second, properties);
    } else if (auto map = document.styleMaps.find(key); map != document.styleMaps.end()) {
      properties["styleMapHash"] = key;
      // The map's normal style is what a viewer draws.
      for (pugi::xml_node pair : map->second.children()) {
        // Every Pair keyed "normal" is applied in turn, so the last one's values win.
        if (!is(pair, "Pair") || text::aparar(nodeText(child(pair, "key"))) != "normal") continue;
        std::string normal = text::aparar(nodeText(child(pair, "styleUrl")));
        const auto normalHash = normal.find('#');
        if (normalHash != std::string::npos) normal = normal.substr(normalHash);
        if (auto style = document.styles.find(normal); style != document.styles.end()) {
          styleProperties(style->second, properties);
        }
      }
    }
  }
  // Applied after any shared style, so an inline Style overrides the keys it sets.
  styleProperties(child(node, "Style"), properties);

  if (pugi::xml_node extended = child(node, "ExtendedData")) {
    for (pugi::xml_node item : extended.children()) {
      if (is(item, "Data")) {
        // Data entries overwrite earlier properties of the same name, such as name or description.
        properties[validUtf8(item.attribute("name").as_string())] = nodeText(child(item, "value"));
      } else if (is(item, "SchemaData")) {
        std::string schemaUrl = item.attribute("schemaUrl").as_string();
        const auto hashAt = schemaUrl.find('#');
        if (hashAt != std::string::npos) schemaUrl = schemaUrl.substr(hashAt);
        const auto schema = document.schemas.find(schemaUrl);
        for (pugi::xml_node simple : item.children()) {
          if (!is(simple, "SimpleData")) continue;
          const std::string name = validUtf8(simple.attribute("name").as_string());
          std::string type = "string";
          // Without a matching schema or field the value stays a string.
          if (schema != document.schemas.end()) {
            if (auto field = schema->second.find(name); field != schema->second.end())
              type = field->second;
          }
          properties[name] = typedSimpleData(type, nodeText(simple));
        }
      }
    }
  }

  if (pugi::xml_node span = child(node, "TimeSpan")) {
    properties["timespan"] = {{"begin", text::aparar(nodeText(child(span, "begin")))},
                              {"end", text::aparar(nodeText(child(span, "end")))}};
  }
  if (pugi::xml_node stamp = child(node, "TimeStamp")) {
    properties["timestamp"] = text::aparar(nodeText(child(stamp, "when")));
  }

  nlohmann::json geometry = nullptr;
  if (is(node, "Placemark")) {
    std::vector<nlohmann::json> geometries;
    collectGeometries(node, geometries, 0);
    // Zero geometries leave geometry null, one is used directly, and several are wrapped in a
    // GeometryCollection in document order.
    if (geometries.size() == 1) {
      geometry = std::move(geometries.front());
    } else if (geometries.size() > 1) {
      geometry = {{"type", "GeometryCollection"}, {"geometries", std::move(geometries)}};
    }
  } else if (is(node, "GroundOverlay")) {
    if (pugi::xml_node box = child(node, "LatLonBox")) geometry = boxGeometry(box);
  } else if (pugi::xml_node region = child(node, "Region")) {  // NetworkLink
    if (pugi::xml_node box = child(region, "LatLonAltBox")) geometry = boxGeometry(box);
  }

  nlohmann::json out = {{"type", "Feature"},
                        {"properties", std::move(properties)},
                        {"geometry", std::move(geometry)}};
  const std::string id = validUtf8(node.attribute("id").as_string());
  // The id member is omitted when the attribute is absent or empty.
  if (!id.empty()) out["id"] = id;
  return out;
}

}  // namespace

nlohmann::json kmlParaColecao(std::string_view kml) {
  pugi::xml_document xml;
  // Default parsing: no DOCTYPE entities are expanded, so entity bombs stay inert.
  const pugi::xml_parse_result parsed =
      xml.load_buffer(kml.data(), kml.size(), pugi::parse_default, pugi::encoding_auto);
  // On success the result is a FeatureCollection, with an empty features array when no feature
  // element exists.
  if (!parsed) throw UserError("Não foi possível ler o arquivo KML: o XML é inválido.");

  Document document;
  std::vector<pugi::xml_node> featureNodes;
  // Iterative walk: folders of any depth, document order, no recursion on hostile nesting.
  std::vector<pugi::xml_node> pending;
  // Nodes are pushed last to first so that popping from the back visits them in document order.
  // The same reversal for children below keeps the whole walk in that order.
  for (pugi::xml_node top = xml.last_child(); top; top = top.previous_sibling())
    pending.push_back(top);
  while (!pending.empty()) {
    pugi::xml_node node = pending.back();
    pending.pop_back();
    if (node.type() != pugi::node_element) continue;
    // An element without id gets the key "#", so among id-less Styles emplace keeps only the
    // first.
    const std::string id = std::string("#") + node.attribute("id").as_string();
    if (is(node, "Placemark") || is(node, "GroundOverlay") || is(node, "NetworkLink")) {
      featureNodes.push_back(node);
      // Feature elements are not descended into, so a Style nested in a Placemark is not indexed;
      // feature() reads it as an inline Style.
      continue;
    }
    if (is(node, "Style")) {
      document.styles.emplace(id, node);
      continue;
    }
    if (is(node, "StyleMap")) {
      document.styleMaps.emplace(id, node);
      continue;
    }
    if (is(node, "Schema")) {
      // operator[] merges the fields of Schemas that share an id; a repeated field name keeps the
      // last type.
      auto& fields = document.schemas[id];
      for (pugi::xml_node field : node.children()) {
        if (is(field, "SimpleField"))
          fields[field.attribute("name").as_string()] = field.attribute("type").as_string();
      }
      const std::string name = std::string("#") + node.attribute("name").as_string();
      // The Schema is also reachable by "#name" unless that key is taken. The field map is copied
      // here, so later merges under the id do not reach that copy.
      if (name != "#" && !document.schemas.contains(name)) document.schemas[name] = fields;
      continue;
    }
    for (pugi::xml_node item = node.last_child(); item; item = item.previous_sibling())
      pending.push_back(item);
  }

  nlohmann::json features = nlohmann::json::array();
  for (const pugi::xml_node& node : featureNodes) features.push_back(feature(node, document));
  return {{"type", "FeatureCollection"}, {"features", std::move(features)}};
}

}  // namespace terralux::geo
