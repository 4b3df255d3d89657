#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace terralux::host {

//! One embedded file: its absolute path and its brotli-compressed bytes. Paths with the
//! same contents point at the same bytes.
struct Asset {
  std::string_view path;
  std::string_view compressed;
  std::size_t size;  //!< decompressed size
};

//! One script's digest in content-security-policy form ('sha256-<base64>').
struct ScriptDigest {
  std::string_view path;
  std::string_view digest;
};

//! The table the build packed from ui/dist (generated code).
std::span<const Asset> embeddedAssets();
std::span<const ScriptDigest> embeddedScriptDigests();

//! Finds `path` in `table`, trying path, path + ".html", path + "/index.html" and finally
//! "/index.html". Returns null when even the root page is missing.
const Asset* findAsset(std::span<const Asset> table, std::string_view path);

//! The decompressed bytes of an asset.
std::string decompress(const Asset& asset);

//! Content type for a path, by extension ("application/octet-stream" when unknown).
std::string_view contentTypeFor(std::string_view path);

}  // namespace terralux::host
