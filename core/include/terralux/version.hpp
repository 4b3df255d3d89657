/*
 * Product name, version, package description and application id, as compile-time constants.
 */
#pragma once

namespace terralux {

inline constexpr const char* kProductName = "Terralux";
inline constexpr const char* kVersion = "1.2.5";
inline constexpr const char* kPackageDescription = "Terralux - mapas de aplicação a taxa variável";
inline constexpr const char* kApplicationId = "br.com.terralux.desktop";

}  // namespace terralux
