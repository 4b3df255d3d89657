/*
 * Encodes and decodes base64, splits base64 data URLs, and serializes an exported file as its name
 * plus its base64 bytes. Encoding pads the last partial group with "=". Decoding is lenient: it
 * skips whitespace, accepts the URL-safe "-" and "_", and fails only on a character outside the
 * alphabet or on data after padding.
 */
#include "terralux/export/export_file.hpp"

#include <array>

namespace terralux::exporting {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

void to_json(nlohmann::json& j, const ArquivoExportado& arquivo) {
  j = {{"nomeArquivo", arquivo.nomeArquivo}, {"base64", base64Encode(arquivo.bytes)}};
}

std::string base64Encode(const std::uint8_t* data, size_t size) {
  std::string out;
  // Four characters per started 3-byte group; for example, 5 bytes reserve 8.
  out.reserve((size + 2) / 3 * 4);
  size_t idx = 0;
  for (; idx + 2 < size; idx += 3) {
    const unsigned v = (data[idx] << 16) | (data[idx + 1] << 8) | data[idx + 2];
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  // One leftover byte yields two characters plus "==", and two leftover bytes yield three
  // characters plus "=".
  if (idx + 1 == size) {
    const unsigned v = data[idx] << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (idx + 2 == size) {
    const unsigned v = (data[idx] << 16) | (data[idx + 1] << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
  static const std::array<int, 256> kValue = [] {
    std::array<int, 256> table{};
    table.fill(-1);
    for (int idx = 0; idx < 64; ++idx) table[static_cast<unsigned char>(kAlphabet[idx])] = idx;
    // URL-safe variants are accepted too.
    table['-'] = 62;
    table['_'] = 63;
    return table;
  }();
  out.clear();
  out.reserve(text.size() / 4 * 3);
  unsigned buffer = 0;
  int bits = 0;
  bool padding = false;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    if (padding || kValue[c] < 0) return false;
    // Bits gather six at a time and a byte is emitted whenever eight are held. For example, "TWE"
    // gives 18 bits, which emit two bytes with two bits left over.
    buffer = (buffer << 6) | kValue[c];
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return true;
}

bool decodeDataUrl(std::string_view url, std::string& mediaType, std::vector<std::uint8_t>& bytes) {
  if (url.substr(0, 5) != "data:") return false;
  const auto comma = url.find(',');
  if (comma == std::string_view::npos) return false;
  std::string_view header = url.substr(5, comma - 5);
  constexpr std::string_view kBase64 = ";base64";
  // Only base64 data URLs are accepted. For example, "data:image/png;base64,..." gives the media
  // type "image/png", and any parameter after the first ';' is dropped.
  if (header.size() < kBase64.size() || header.substr(header.size() - kBase64.size()) != kBase64) {
    return false;
  }
  header.remove_suffix(kBase64.size());
  mediaType = std::string(header.substr(0, header.find(';')));
  return base64Decode(url.substr(comma + 1), bytes);
}

}  // namespace terralux::exporting
