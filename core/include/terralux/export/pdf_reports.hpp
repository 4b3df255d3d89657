#pragma once

#include <ctime>

#include "terralux/export/export_file.hpp"
#include "terralux/export/report_input.hpp"

namespace terralux::exporting {

//! "Recomendação de adubação": identification, map with legend, zone cards, soil table,
//! totals, signature block. `agora` gives the printed date (local time).
ArquivoExportado gerarRelatorioPdf(const RelatorioEntrada& entrada, std::time_t agora = std::time(nullptr));

//! "Evolução do talhão": one chart per attribute with at least two analyses, and the table.
ArquivoExportado gerarHistoricoPdf(const HistoricoEntrada& entrada, std::time_t agora = std::time(nullptr));

}  // namespace terralux::exporting
