// KML text in: the collection or a UserError, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terralux/error.hpp"
#include "terralux/geo/kml_reader.hpp"
#include "terralux/geo/zone_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto collection =
        terralux::geo::kmlParaColecao(std::string_view(reinterpret_cast<const char*>(data), size));
    terralux::geo::listaZonasDeGeoJson(std::move(collection));
  } catch (const terralux::UserError&) {
  }
  return 0;
}
