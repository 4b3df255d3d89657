#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every download name the exporters give, in one place.
namespace terralux::exporting {

//! Accents dropped (NFD minus U+0300–U+036F), runs of anything but ASCII letters, digits, "-"
//! and "_" become one "_", "_" trimmed, lower case; empty gives "talhao".
std::string slugArquivo(std::string_view text);

//! Runs of anything but ASCII letters, digits, "_", "." and "-" become one "_" (case kept).
std::string nomeSeguroKml(std::string_view text);

//! "{slug}_mapas.kmz"
std::string nomeKmzDoses(const std::optional<std::string>& talhao);
//! "{slug}_shapefiles.zip"
std::string nomeShapefilesDoses(const std::optional<std::string>& talhao);
//! "{slug}_amostragem.zip"
std::string nomeShapefilePontos(const std::optional<std::string>& talhao);
//! Zones tab: "{name}.kml" ("zonas" when empty); sampling plan: "{name}-amostragem.kml"
//! ("amostragem" when empty).
std::string nomeKmlZonas(const std::optional<std::string>& talhao, bool amostragem);
//! "{name}-amostragem.csv", name as for the sampling KML.
std::string nomeCsvPontos(const std::optional<std::string>& talhao);
//! "recomendacao-{name}.pdf": ASCII letters, digits, "_", "-" and blanks kept, trimmed, blank
//! runs as "_"; "analise" when empty.
std::string nomeRelatorioPdf(std::string_view nomeAnalise);
//! "evolucao-{name}.pdf", "talhao" when empty.
std::string nomeHistoricoPdf(std::string_view nomeTalhao);

}  // namespace terralux::exporting
