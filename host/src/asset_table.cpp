/*
 * Serves the embedded file table. findAsset maps a request path to an entry with page-style
 * fallbacks, decompress inflates that entry's brotli bytes to the exact recorded size, and
 * contentTypeFor picks a header value from the resolved path's extension. Lookups are linear scans
 * over the table span, and no state is kept between calls.
 */
#include "asset_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <stdexcept>
#include <utility>

namespace terralux::host {

namespace {

// Returns the first entry whose path matches byte for byte, or null.
const Asset* exact(std::span<const Asset> table, std::string_view path) {
  for (const Asset& asset : table) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

}  // namespace

const Asset* findAsset(std::span<const Asset> table, std::string_view path) {
  // An empty path means the root. A missing leading slash is added, so "app.js" and "/app.js" find
  // the same entry.
  std::string wanted(path.empty() ? "/" : path);
  if (wanted.front() != '/') wanted.insert(wanted.begin(), '/');
  if (const Asset* found = exact(table, wanted)) return found;
  if (const Asset* found = exact(table, wanted + ".html")) return found;
  // A trailing slash is dropped before "/index.html" is appended: "/reports/" tries "/reports/",
  // then "/reports/.html", then "/reports/index.html". The root "/" reaches "/index.html" the same
  // way.
  std::string dir = wanted.back() == '/' ? wanted.substr(0, wanted.size() - 1) : wanted;
  if (const Asset* found = exact(table, dir + "/index.html")) return found;
  // Unknown paths fall back to the root page, so null comes back only when "/index.html" is
  // absent.
  return exact(table, "/index.html");
}

std::string decompress(const Asset& asset) {
  // The buffer is sized from the table. The decoder fails rather than write past it, and outSize
  // comes back as the count actually written.
  std::string out(asset.size, '\0');
  std::size_t outSize = out.size();
  auto result = BrotliDecoderDecompress(
      asset.compressed.size(), reinterpret_cast<const uint8_t*>(asset.compressed.data()),
      &outSize, reinterpret_cast<uint8_t*>(out.data()));
  // A short result also counts as corruption, so callers get either exactly size bytes or an
  // exception.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || outSize != asset.size) {
    throw std::runtime_error("embedded asset is corrupt: " + std::string(asset.path));
  }
  return out;
}

std::string_view contentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".pdf", "application/pdf"},
      {".xml", "application/xml"},
  }};
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // The extension counts only when the last dot lies after the last slash, so "/v1.2/readme" has
  // none.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view ext = path.substr(dot);
    for (const auto& [known, type] : kTypes) {
      // Lengths must match, and path characters are lowercased before comparing with the lowercase
      // table, so ".PNG" maps to image/png.
      if (ext.size() == known.size() &&
          std::equal(ext.begin(), ext.end(), known.begin(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace terralux::host
