#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terralux/export/map_zone.hpp"
#include "terralux/export/report_input.hpp"

namespace terralux::exporting {

struct OpcoesSatelite {
  //! XYZ template of the imagery tiles, "{z}", "{y}" and "{x}" replaced (the host's
  //! TERRALUX_IMAGERY_URL setting).
  std::string urlTiles;
  long timeoutMs = 10000;  //!< per tile
};

//! The zones over imagery tiles as a JPEG data URL (quality 90): Web Mercator, the deepest zoom
//! from 19 down to 3 whose larger pixel extent is at most 1400 (else 2), a 24-pixel margin,
//! tiles fetched in parallel (a failed tile is left out, grey beneath), zones filled with their
//! class colour of `campo` at 60 % and outlined in white. None without finite bounds.
std::optional<ImagemRelatorio> mapaSatelite(const std::vector<ZonaMapa>& zonas,
                                            const std::optional<std::string>& campo,
                                            const OpcoesSatelite& opcoes);

}  // namespace terralux::exporting
