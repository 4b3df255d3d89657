/*
 * Packs the dose map into a KMZ: the KML text from kmlDosesParaCompactar becomes the zip's single
 * entry doc.kml, and nomeKmzDoses names the file after the field.
 */
#include "terralux/export/kmz_writer.hpp"

#include "dose_kml_text.hpp"
#include "terralux/export/file_names.hpp"
#include "terralux/export/zip_archive.hpp"

namespace terralux::exporting {

ArquivoExportado kmzDoses(const std::vector<ZonaMapa>& zonas, const std::vector<CampoMapa>& campos,
                          const std::optional<std::string>& talhao) {
  ZipArchive zip;
  zip.addFile("doc.kml", kmlDosesParaCompactar(zonas, campos, talhao));
  return {nomeKmzDoses(talhao), zip.finish()};
}

}  // namespace terralux::exporting
