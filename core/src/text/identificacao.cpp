/*
 * Uppercase folded key for matching identifications. "amóstra  1" and "AMOSTRA 1" give the same
 * key.
 */
#include "terralux/text/identificacao.hpp"

#include "text/accent_folding.hpp"

namespace terralux::text {

std::string normalizarIdentificacao(std::string_view text) {
  return detail::dobrarAcentos(text, detail::Caixa::kMaiuscula);
}

}  // namespace terralux::text
