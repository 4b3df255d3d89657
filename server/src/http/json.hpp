#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace terralux::server {

//! Keeps the key order of what was received, so stored documents come back as sent.
using Json = nlohmann::ordered_json;

//! Deepest nesting accepted from a client.
inline constexpr int kMaxInputDepth = 200;

//! Parses request JSON; throws RpcError(BAD_REQUEST, "JSON inválido…") on malformed or
//! too deeply nested text.
Json parseInputJson(std::string_view text);

//! Compact text; invalid UTF-8 in strings is replaced instead of throwing.
std::string dumpJson(const Json& value);

}  // namespace terralux::server
