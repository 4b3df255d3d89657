#pragma once

#include <nlohmann/json.hpp>

namespace terralux::host {

//! The addresses the page reaches directly, from TERRALUX_API_URL, TERRALUX_IMAGERY_URL,
//! TERRALUX_TILES_URL and TERRALUX_SEARCH_URL:
//! {"apiUrl", "imageryUrl", "tilesUrl", "searchUrl"}.
nlohmann::json settingsFromEnvironment();

}  // namespace terralux::host
