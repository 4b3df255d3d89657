#pragma once

#include <optional>
#include <string>

#include "http/json.hpp"
#include "store/database.hpp"

namespace terralux::server {

//! Sets key only when the value is present: optional fields are left out, never null.
template <typename T>
void putOptional(Json& record, const char* key, const std::optional<T>& value) {
  if (value) record[key] = *value;
}

//! Text of the JSON value as stored, or nothing for an absent or null value.
inline std::optional<std::string> storedJson(const Json& input, const char* field) {
  auto it = input.find(field);
  if (it == input.end()) return std::nullopt;
  return it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

//! ISO 8601 UTC text of Unix milliseconds, as the pages read dates.
std::string isoTime(long long ms);

}  // namespace terralux::server
