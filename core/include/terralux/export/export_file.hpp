#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace terralux::exporting {

//! A produced file: its download name and bytes; JSON {nomeArquivo, base64}.
struct ArquivoExportado {
  std::string nomeArquivo;
  std::vector<std::uint8_t> bytes;
};
void to_json(nlohmann::json& j, const ArquivoExportado& arquivo);

std::string base64Encode(const std::uint8_t* data, size_t size);
inline std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
  return base64Encode(bytes.data(), bytes.size());
}
//! Decodes standard base64 (padding optional, whitespace ignored); false on any other byte.
bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

//! A data URL's media type and decoded bytes ("data:image/png;base64,…"); false when the text
//! is not a base64 data URL.
bool decodeDataUrl(std::string_view url, std::string& mediaType, std::vector<std::uint8_t>& bytes);

}  // namespace terralux::exporting
