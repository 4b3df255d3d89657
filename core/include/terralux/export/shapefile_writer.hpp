#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "terralux/export/export_file.hpp"
#include "terralux/export/kml_writer.hpp"
#include "terralux/export/map_zone.hpp"

namespace terralux::exporting {

//! The four files of one shapefile, as bytes.
struct Shapefile {
  std::string shp;
  std::string shx;
  std::string dbf;
  std::string prj;
};

//! A sampling point of the point shapefile.
struct PontoShape {
  std::string id;
  double lon = 0;
  double lat = 0;
};
void from_json(const nlohmann::json& j, PontoShape& ponto);

//! The fixed WGS84 projection text of every file we write.
extern const char* const kPrjWgs84;

//! DBF name of a dose field: accents dropped, anything but ASCII letters, digits and "_"
//! replaced by "_" one for one, first 10 characters; "valor" when empty.
std::string nomeCampoDbf(const std::string& rotulo);

//! One polygon record per zone (outer rings clockwise, holes counter-clockwise) and one
//! numeric DBF field holding the zone's value of `campo` (0 when it has none).
Shapefile shapefilePoligonos(const std::vector<ZonaMapa>& zonas, const std::string& campo);

//! One point record per sampling point and a 24-character "ID" field.
Shapefile shapefilePontos(const std::vector<PontoShape>& pontos);

//! One folder per map field, "{slug}_shapefiles.zip".
ArquivoExportado shapefilesDoses(const std::vector<ZonaMapa>& zonas,
                                 const std::vector<CampoMapa>& campos,
                                 const std::optional<std::string>& talhao);

//! The point shapefile's four files at the archive root, "{slug}_amostragem.zip".
ArquivoExportado shapefileAmostragem(const std::vector<PontoShape>& pontos,
                                     const std::optional<std::string>& talhao);

}  // namespace terralux::exporting
