#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terralux/export/export_file.hpp"
#include "terralux/export/shapefile_writer.hpp"

namespace terralux::exporting {

//! "id,latitude,longitude" and one line per point (label, latitude, longitude), lines joined
//! by a line feed, none after the last; named "{name}-amostragem.csv".
ArquivoExportado csvPontos(const std::vector<PontoShape>& pontos, const std::optional<std::string>& talhao);

}  // namespace terralux::exporting
