#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace terralux::text {

//! Deepest nesting accepted from outside; deeper documents are refused while parsing,
//! before anything recursive (copy, dump, destruction) can exhaust the stack.
inline constexpr int kMaxJsonDepth = 200;

//! Parses outside JSON text. Throws UserError("JSON inválido: …") on malformed text or
//! nesting deeper than maxDepth.
nlohmann::json parseJson(std::string_view text, int maxDepth = kMaxJsonDepth);

//! Serialises compactly; invalid UTF-8 in strings is replaced instead of throwing.
std::string dumpJson(const nlohmann::json& value);

}  // namespace terralux::text
