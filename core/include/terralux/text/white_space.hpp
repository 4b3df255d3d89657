#pragma once

#include <string>
#include <string_view>

namespace terralux::text {

//! Whether a code point is white space the way the page's JavaScript sees it
//! (ASCII blanks, no-break space, line/paragraph separators, BOM, every space separator).
bool ehEspaco(char32_t codePoint);

//! The text without leading and trailing white space.
std::string aparar(std::string_view text);

//! Trimmed, with every inner run of white space made one blank.
std::string juntarEspacos(std::string_view text);

}  // namespace terralux::text
