#pragma once

// Helpers for the records' to_json/from_json: optional fields left out when empty,
// whole numbers written without a fraction.

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace terralux::agro::detail {

//! 941.0 is written 941, so records read the same as the page's JavaScript writes them.
inline nlohmann::json numero(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
    return static_cast<long long>(value);
  }
  return value;
}

inline nlohmann::json numeroOuNull(const std::optional<double>& value) {
  return value ? numero(*value) : nlohmann::json(nullptr);
}

template <typename T>
void putOptional(nlohmann::json& j, const char* key, const std::optional<T>& value) {
  if (value) j[key] = *value;
}

inline void putOptional(nlohmann::json& j, const char* key, const std::optional<double>& value) {
  if (value) j[key] = numero(*value);
}

//! Reads `key` when present and not null; otherwise leaves the field empty.
template <typename T>
void getOptional(const nlohmann::json& j, const char* key, std::optional<T>& value) {
  auto found = j.find(key);
  if (found == j.end() || found->is_null()) {
    value.reset();
    return;
  }
  value = found->template get<T>();
}

//! A finite number, or nothing for any other value.
inline std::optional<double> numeroFinito(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  double number = value.get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

inline std::optional<double> numeroFinito(const nlohmann::json& j, const char* key) {
  auto found = j.find(key);
  if (found == j.end()) return std::nullopt;
  return numeroFinito(*found);
}

template <typename T>
T valueOr(const nlohmann::json& j, const char* key, T fallback) {
  auto found = j.find(key);
  if (found == j.end() || found->is_null()) return fallback;
  return found->template get<T>();
}

//! A map of text to finite numbers; members that are not finite numbers are skipped.
inline std::map<std::string, double> mapaNumeros(const nlohmann::json& j) {
  std::map<std::string, double> result;
  if (!j.is_object()) return result;
  for (const auto& [key, value] : j.items()) {
    if (auto number = numeroFinito(value)) result[key] = *number;
  }
  return result;
}

inline nlohmann::json jsonMapaNumeros(const std::map<std::string, double>& values) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, value] : values) j[key] = numero(value);
  return j;
}

}  // namespace terralux::agro::detail
