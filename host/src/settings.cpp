/*
 * Builds the /settings.json document from environment variables, each falling back to a built-in
 * address.
 */
#include "settings.hpp"

#include <cstdlib>
#include <string>

namespace terralux::host {

namespace {

std::string fromEnv(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  // A variable that is unset and one set to the empty string both take the fallback.
  return value && *value ? value : fallback;
}

}  // namespace

nlohmann::json settingsFromEnvironment() {
  // Tile templates keep their {z}, {x} and {y} placeholders as text; the imagery template orders
  // {y} before {x}.
  return {
      {"apiUrl", fromEnv("TERRALUX_API_URL", "http://127.0.0.1:8787/trpc")},
      {"imageryUrl",
       fromEnv("TERRALUX_IMAGERY_URL",
               "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/"
               "tile/{z}/{y}/{x}")},
      {"tilesUrl", fromEnv("TERRALUX_TILES_URL", "https://tile.openstreetmap.org/{z}/{x}/{y}.png")},
      {"searchUrl", fromEnv("TERRALUX_SEARCH_URL", "https://nominatim.openstreetmap.org/search")},
  };
}

}  // namespace terralux::host
