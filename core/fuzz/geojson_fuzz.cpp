// GeoJSON text in: a zone list (and its labels, areas and union) or a UserError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terralux/error.hpp"
#include "terralux/geo/area.hpp"
#include "terralux/geo/label_point.hpp"
#include "terralux/geo/zone_list.hpp"
#include "terralux/geo/zone_union.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    // A UserError from reading or from the geometry calls ends the input quietly; any other
    // exception escapes to the fuzzer.
    const auto lista = terralux::geo::listaZonasDeTexto(
        std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<terralux::geo::AreaGeometry> areas;
    for (const auto& zona : lista.zonas) {
      terralux::geo::labelPoint(zona.geometry);
      terralux::geo::areaHa(zona.geometry);
      areas.push_back(zona.geometry);
    }
    // The union runs only for eight zones or fewer, which bounds the cost of each input.
    if (areas.size() <= 8) terralux::geo::uniteAreas(areas);
  } catch (const terralux::UserError&) {
  }
  return 0;
}
