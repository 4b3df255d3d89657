#pragma once

#include <string>
#include <string_view>

namespace terralux::text {

//! Key on which sample identifications and zone link values are compared: canonical
//! decomposition (NFD) without the combining marks U+0300–U+036F, upper case, every run of
//! white space one blank, trimmed ("amostra  1" and "Amóstra 1" → "AMOSTRA 1").
std::string normalizarIdentificacao(std::string_view text);

}  // namespace terralux::text
