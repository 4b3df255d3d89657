// .shp and .dbf bytes in (the first two bytes give the .shp length): a collection or a
// UserError, never a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terralux/error.hpp"
#include "terralux/geo/shapefile_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t shpSize = std::min<size_t>(size - 2, (size_t{data[0]} << 8) | data[1]);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  try {
    terralux::geo::lerShapefile(bytes.substr(0, shpSize), bytes.substr(shpSize), std::nullopt);
  } catch (const terralux::UserError&) {
  }
  return 0;
}
