/*
 * Handles white space in UTF-8 text. Code points are decoded with ICU's U8_NEXT and tested with
 * ehEspaco. aparar trims, and juntarEspacos collapses each run to one blank, both copying the
 * non-space bytes exactly as they were.
 */
#include "terralux/text/white_space.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace terralux::text {

namespace {

struct CodePoint {
  char32_t value;
  // begin and end are byte offsets into the input, with end exclusive.
  int32_t begin;
  int32_t end;
};

//! Calls `visit` for every code point; malformed bytes count as non-space characters.
template <typename Visit>
void eachCodePoint(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t offset = 0;
  while (offset < length) {
    int32_t begin = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    // A malformed sequence gets U+FFFD only as its value. Its offsets still span the original
    // bytes, so the callers copy those bytes unchanged.
    visit(CodePoint{c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), begin, offset});
  }
}

}  // namespace

bool ehEspaco(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case U'\u00A0':
    case U'\u2028':
    case U'\u2029':
    case U'\uFEFF':
      return true;
    default:
      // Besides the listed characters, any non-ASCII space separator counts, such as U+2003.
      return c > 0x7F && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
  }
}

std::string aparar(std::string_view text) {
  int32_t first = -1;
  // first stays -1 while no non-space has been seen, so empty or all-space text gives an empty
  // string.
  int32_t last = 0;
  eachCodePoint(text, [&](const CodePoint& cp) {
    if (ehEspaco(cp.value)) return;
    if (first < 0) first = cp.begin;
    last = cp.end;
  });
  if (first < 0) return {};
  // last is the end of the last non-space code point, which cuts the trailing space.
  return std::string(text.substr(first, last - first));
}

std::string juntarEspacos(std::string_view text) {
  std::string result;
  bool pendingBlank = false;
  eachCodePoint(text, [&](const CodePoint& cp) {
    if (ehEspaco(cp.value)) {
      // A blank is queued only after some content. Leading space is therefore dropped, a run of
      // spaces becomes one blank, and trailing space is never written because nothing follows it.
      pendingBlank = !result.empty();
      return;
    }
    if (pendingBlank) result += ' ';
    pendingBlank = false;
    result.append(text.substr(cp.begin, cp.end - cp.begin));
  });
  return result;
}

}  // namespace terralux::text
