#pragma once

#include <string>
#include <string_view>

namespace terralux::text {

//! Key on which printed labels are compared: canonical decomposition (NFD) without the
//! combining marks U+0300–U+036F, lower case, every run of white space one blank, trimmed
//! ("Determinação" → "determinacao", "pH  CaCl2" → "ph cacl2").
std::string chaveRotulo(std::string_view text);

}  // namespace terralux::text
