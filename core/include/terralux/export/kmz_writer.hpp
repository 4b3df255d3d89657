#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terralux/export/export_file.hpp"
#include "terralux/export/kml_writer.hpp"

namespace terralux::exporting {

//! The dose KML packed as the single entry "doc.kml", named "{slug}_mapas.kmz".
ArquivoExportado kmzDoses(const std::vector<ZonaMapa>& zonas, const std::vector<CampoMapa>& campos,
                          const std::optional<std::string>& talhao);

}  // namespace terralux::exporting
