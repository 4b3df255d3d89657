/*
 * Lowercase counterpart of the identification key, used for comparing labels.
 */
#include "terralux/text/label_key.hpp"

#include "text/accent_folding.hpp"

namespace terralux::text {

std::string chaveRotulo(std::string_view text) {
  return detail::dobrarAcentos(text, detail::Caixa::kMinuscula);
}

}  // namespace terralux::text
