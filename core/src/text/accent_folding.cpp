/*
 * Builds the folded comparison text in four steps. It decomposes to NFD, drops the combining marks
 * U+0300–U+036F, changes the case in the root locale, and then collapses white space with
 * juntarEspacos.
 */
#include "text/accent_folding.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "terralux/text/white_space.hpp"

namespace terralux::text::detail {

std::string dobrarAcentos(std::string_view text, Caixa caixa) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // If the NFD normaliser is unavailable or normalising fails, the text stays undecomposed.
  // Precomposed accented letters then keep their accents.
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
  if (U_FAILURE(status)) decomposed = source;

  icu::UnicodeString bare;
  for (int32_t idx = 0; idx < decomposed.length();) {
    UChar32 c = decomposed.char32At(idx);
    // Advances by the code point's UTF-16 length, so a surrogate pair is read as one character.
    idx += U16_LENGTH(c);
    // Accents come apart under NFD; dropping the marks leaves the base letters, so
    // "Amóstra" and "Amostra" compare equal.
    if (c >= 0x300 && c <= 0x36F) continue;
    bare.append(c);
  }
  if (caixa == Caixa::kMaiuscula) {
    bare.toUpper(icu::Locale::getRoot());
  } else {
    bare.toLower(icu::Locale::getRoot());
  }

  std::string utf8;
  bare.toUTF8String(utf8);
  return juntarEspacos(utf8);
}

}  // namespace terralux::text::detail
