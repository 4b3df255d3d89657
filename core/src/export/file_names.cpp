/*
 * Derives export file names from plot and analysis names using three cleaning schemes. slugArquivo
 * strips accents through ICU, lowercases the text and keeps ASCII letters, digits, '-' and '_'.
 * nomeSeguroKml keeps the case and also keeps '.'. nomePdf drops every other character and turns
 * spaces into '_'. Each public builder applies one scheme, falls back to a fixed word when the
 * name is absent or empty, and then adds its suffix.
 */
#include "terralux/export/file_names.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cctype>

namespace terralux::exporting {

namespace {

bool isAsciiAlnum(unsigned char c) { return c < 128 && std::isalnum(c); }

//! NFD with the combining marks U+0300–U+036F removed, back in UTF-8.
std::string semAcentos(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  // If ICU cannot provide or apply NFD, the text is returned unchanged, accents included.
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString decomposed =
      nfd->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size())), status);
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString kept;
  for (int32_t idx = 0; idx < decomposed.length(); ++idx) {
    const char16_t unit = decomposed.charAt(idx);
    // Checking single UTF-16 units is enough because the combining range lies in the BMP; for
    // example, "ç" decomposes to c + U+0327 and only the "c" is kept.
    if (unit >= 0x0300 && unit <= 0x036F) continue;
    kept.append(unit);
  }
  std::string out;
  kept.toUTF8String(out);
  return out;
}

//! Every run of bytes outside `keep` becomes one "_".
template <typename Keep>
std::string replaceRuns(std::string_view text, Keep keep) {
  std::string out;
  bool inRun = false;
  for (unsigned char c : text) {
    if (keep(c)) {
      out.push_back(static_cast<char>(c));
      inRun = false;
    } else if (!inRun) {
      out.push_back('_');
      inRun = true;
    }
  }
  return out;
}

std::string nomeSeguroOu(const std::optional<std::string>& nome, const char* vazio) {
  return nomeSeguroKml(nome && !nome->empty() ? std::string_view(*nome) : std::string_view(vazio));
}

std::string nomePdf(std::string_view nome) {
  std::string kept;
  for (unsigned char c : nome) {
    if (isAsciiAlnum(c) || c == '_' || c == '-' || c == ' ') kept.push_back(static_cast<char>(c));
  }
  // Leading and trailing spaces are trimmed before inner runs of spaces become one '_'; for
  // example, " Talhão 3 " gives "Talho_3" because the non-ASCII letter is dropped.
  const auto first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
  std::string out;
  bool blank = false;
  for (char c : kept) {
    if (c == ' ') {
      if (!blank) out.push_back('_');
      blank = true;
    } else {
      out.push_back(c);
      blank = false;
    }
  }
  return out;
}

std::string slugOuPadrao(const std::optional<std::string>& talhao) {
  return slugArquivo(talhao ? std::string_view(*talhao) : std::string_view("talhao"));
}

}  // namespace

std::string slugArquivo(std::string_view text) {
  std::string slug =
      replaceRuns(semAcentos(text), [](unsigned char c) { return isAsciiAlnum(c) || c == '-' || c == '_'; });
  std::string collapsed;
  for (char c : slug) {
    // Each replaced run is already a single '_', but a kept '_' next to one would give "__"; for
    // example, "a_ b" becomes "a__b" and collapses here to "a_b".
    if (c == '_' && !collapsed.empty() && collapsed.back() == '_') continue;
    collapsed.push_back(c);
  }
  const auto first = collapsed.find_first_not_of('_');
  if (first == std::string::npos) return "talhao";
  collapsed = collapsed.substr(first, collapsed.find_last_not_of('_') - first + 1);
  for (char& c : collapsed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return collapsed;
}

std::string nomeSeguroKml(std::string_view text) {
  return replaceRuns(text, [](unsigned char c) {
    return isAsciiAlnum(c) || c == '_' || c == '.' || c == '-';
  });
}

std::string nomeKmzDoses(const std::optional<std::string>& talhao) {
  return slugOuPadrao(talhao) + "_mapas.kmz";
}

std::string nomeShapefilesDoses(const std::optional<std::string>& talhao) {
  return slugOuPadrao(talhao) + "_shapefiles.zip";
}

std::string nomeShapefilePontos(const std::optional<std::string>& talhao) {
  return slugOuPadrao(talhao) + "_amostragem.zip";
}

std::string nomeKmlZonas(const std::optional<std::string>& talhao, bool amostragem) {
  // Uses nomeSeguroKml rather than the slug, so case and dots survive; for example, the plot "Área
  // 1" gives "_rea_1-amostragem.kml".
  if (amostragem) return nomeSeguroOu(talhao, "amostragem") + "-amostragem.kml";
  return nomeSeguroOu(talhao, "zonas") + ".kml";
}

std::string nomeCsvPontos(const std::optional<std::string>& talhao) {
  return nomeSeguroOu(talhao, "amostragem") + "-amostragem.csv";
}

std::string nomeRelatorioPdf(std::string_view nomeAnalise) {
  const std::string nome = nomePdf(nomeAnalise);
  // An analysis name with no usable characters falls back to "analise", which gives
  // "recomendacao-analise.pdf".
  return "recomendacao-" + (nome.empty() ? std::string("analise") : nome) + ".pdf";
}

std::string nomeHistoricoPdf(std::string_view nomeTalhao) {
  const std::string nome = nomePdf(nomeTalhao);
  return "evolucao-" + (nome.empty() ? std::string("talhao") : nome) + ".pdf";
}

}  // namespace terralux::exporting
