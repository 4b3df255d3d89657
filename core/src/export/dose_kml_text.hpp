#pragma once

#include <optional>
#include <string>
#include <vector>

#include "large_buffer.hpp"
#include "terralux/export/kml_writer.hpp"

namespace terralux::exporting {

//! The dose KML (the same bytes as kmlDoses) in a large-buffer block, for writers that only
//! compress it.
detail::LargeText kmlDosesParaCompactar(const std::vector<ZonaMapa>& zonas, const std::vector<CampoMapa>& campos,
                                        const std::optional<std::string>& talhao);

}  // namespace terralux::exporting
