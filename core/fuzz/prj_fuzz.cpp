// .prj text in: a transform or none, and converting a point through it never crashes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terralux/error.hpp"
#include "terralux/geo/proj.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto transform = terralux::geo::PrjTransform::fromWkt(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (transform) transform->toWgs84({500000, 8300000, std::nullopt});
  } catch (const terralux::UserError&) {
  }
  return 0;
}
