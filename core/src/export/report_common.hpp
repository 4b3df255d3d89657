#pragma once

// Pieces both PDF reports share: colours, the header, dates, images and map colouring.
#include <ctime>
#include <optional>
#include <string>

#include "terralux/export/dose_classes.hpp"
#include "terralux/export/pdf_document.hpp"
#include "terralux/export/report_input.hpp"

namespace terralux::exporting::detail {

inline constexpr Cor kVerdeMarca{22, 163, 74};
inline constexpr Cor kCinza{120, 120, 120};
inline constexpr Cor kTextoEscuro{30, 30, 30};
inline constexpr Cor kCinzaRegua{220, 220, 220};
inline constexpr Cor kBordaCartao{225, 225, 225};
inline constexpr Cor kCinzaRotulo{90, 90, 90};
inline constexpr Cor kPretoValor{20, 20, 20};
inline constexpr Cor kCinzaEixo{210, 210, 210};
inline constexpr Cor kBranco{255, 255, 255};

//! Page height minus the bottom margin the reports keep free.
inline constexpr double kLimitePagina = 281;
//! Where the body continues after a page break the report itself makes.
inline constexpr double kTopoContinuacao = 16;

//! dd/mm/yyyy in local time.
std::string dataBr(std::time_t quando);
//! dd/mm/yyyy of an ISO time (UTC when it carries no offset); the text itself when unreadable.
std::string dataIsoBr(const std::string& iso);

//! Draws the common header (logo, "Terralux", title, right-hand lines, rule).
void desenharCabecalho(PdfDocumento& pdf, const std::optional<ImagemRelatorio>& logo, const std::string& titulo,
                       const std::vector<std::string>& direita);

//! Decodes a data URL and draws it; false when it is not a PNG or JPEG libharu can place.
bool desenharImagem(PdfDocumento& pdf, const ImagemRelatorio& imagem, double x, double y, double w, double h);

}  // namespace terralux::exporting::detail
