/*
 * Date and drawing helpers shared by the reports. Dates are formatted as dd/mm/yyyy in local time;
 * ISO timestamps are first turned into a UTC instant; the header draws an optional logo before the
 * title text.
 */
#include "report_common.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "terralux/export/export_file.hpp"

namespace terralux::exporting::detail {

std::string dataBr(std::time_t quando) {
  std::tm local{};
  localtime_r(&quando, &local);
  // tm_mon counts from 0 and tm_year from 1900, hence the additions.
  return fmt::format("{:02}/{:02}/{:04}", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

std::string dataIsoBr(const std::string& iso) {
  int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0;
  double segundo = 0;
  int lidos = std::sscanf(iso.c_str(), "%4d-%2d-%2d", &ano, &mes, &dia);
  // Text that does not start with a readable date, or whose month or day is out of range, is
  // returned unchanged.
  if (lidos != 3 || mes < 1 || mes > 12 || dia < 1 || dia > 31) return iso;
  std::tm utc{};
  utc.tm_year = ano - 1900;
  utc.tm_mon = mes - 1;
  utc.tm_mday = dia;
  long offset = 0;
  const auto t = iso.find('T');
  // Without a time part, the instant is midnight UTC of that date.
  if (t != std::string::npos && std::sscanf(iso.c_str() + t + 1, "%2d:%2d:%lf", &hora, &minuto, &segundo) >= 2) {
    utc.tm_hour = hora;
    utc.tm_min = minuto;
    utc.tm_sec = static_cast<int>(segundo);
    // A time with an explicit offset ("-03:00") is moved to UTC; "Z" or none is UTC already.
    const auto sign = iso.find_first_of("+-", t);
    int oh = 0, om = 0;
    // The sign is searched from the 'T' onwards, so the date's own hyphens are never taken for an
    // offset. "-03:00" gives an offset of -10800, so 10:00 local becomes 13:00 UTC.
    if (sign != std::string::npos && std::sscanf(iso.c_str() + sign + 1, "%2d:%2d", &oh, &om) >= 1) {
      offset = (oh * 3600L + om * 60L) * (iso[sign] == '-' ? -1 : 1);
    }
  }
  // timegm reads the fields as UTC; removing the offset gives the real instant, which dataBr then
  // shows in local time.
  return dataBr(timegm(&utc) - offset);
}

bool desenharImagem(PdfDocumento& pdf, const ImagemRelatorio& imagem, double x, double y, double w, double h) {
  std::string tipo;
  std::vector<std::uint8_t> bytes;
  if (!decodeDataUrl(imagem.dataUrl, tipo, bytes)) return false;
  return pdf.imagem(bytes, x, y, w, h);
}

void desenharCabecalho(PdfDocumento& pdf, const std::optional<ImagemRelatorio>& logo, const std::string& titulo,
                       const std::vector<std::string>& direita) {
  double inicio = 14;
  if (logo && logo->w > 0 && logo->h > 0) {
    // The logo is drawn 12 mm high with its aspect kept. A 300×100 logo is 36 mm wide and pushes
    // the title to x = 54.
    const double largura = 12 * logo->w / logo->h;
    if (desenharImagem(pdf, *logo, 14, 8, largura, 12)) inicio = 14 + largura + 4;
  }
  pdf.fonte(true, 18);
  pdf.corTexto(kVerdeMarca);
  pdf.texto(inicio, 16, "Terralux");
  pdf.fonte(true, 12);
  pdf.corTexto(kTextoEscuro);
  pdf.texto(inicio, 23, titulo);
  pdf.fonte(false, 9);
  pdf.corTexto(kCinza);
  double y = 16;
  for (const auto& linha : direita) {
    pdf.texto(196, y, linha, Alinhamento::Direita);
    y += 5;
  }
  pdf.corLinha(kCinzaRegua);
  pdf.larguraLinha(0.2);
  pdf.linha(14, 30, 196, 30);
}

}  // namespace terralux::exporting::detail
