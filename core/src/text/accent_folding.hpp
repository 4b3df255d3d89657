#pragma once

#include <string>
#include <string_view>

namespace terralux::text::detail {

enum class Caixa { kMaiuscula, kMinuscula };

//! Canonical decomposition (NFD) without the combining marks U+0300–U+036F, in one case,
//! every run of white space one blank, trimmed. The shared core of the comparison keys.
std::string dobrarAcentos(std::string_view text, Caixa caixa);

}  // namespace terralux::text::detail
