#pragma once

#include <optional>
#include <string_view>

#include "terralux/export/report_input.hpp"

namespace terralux::exporting {

//! Any PNG, JPEG, WebP or GIF data URL re-encoded as a PNG data URL with its pixel size;
//! none when it cannot be decoded.
std::optional<ImagemRelatorio> logoDeDataUrl(std::string_view dataUrl);

//! The built-in logo as a PNG data URL (drawn once, then remembered).
std::optional<ImagemRelatorio> logoPadrao();

}  // namespace terralux::exporting
