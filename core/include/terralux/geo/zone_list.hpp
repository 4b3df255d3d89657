#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terralux/geo/geojson.hpp"

namespace terralux::geo {

//! `tipo` of the warning for a collection without features.
inline constexpr const char* kAvisoSemFeicoes = "sem_feicoes";
//! `tipo` of the warning for a feature that is not an area.
inline constexpr const char* kAvisoGeometriaIgnorada = "geometria_ignorada";

//! One management zone in memory.
struct Zona {
  std::string id;  //!< unique within its list in practice; nothing enforces it
  std::optional<std::string> nome;
  AreaGeometry geometry;
  //! Text keys to text, number, boolean or null.
  nlohmann::json propriedades = nlohmann::json::object();
};

//! {id, nome?, geometry, propriedades}
void to_json(nlohmann::json& out, const Zona& zona);
//! Throws UserError when `id` is missing or `geometry` is not a Polygon or MultiPolygon.
void from_json(const nlohmann::json& in, Zona& zona);

//! The zones of a collection with the warnings found while building them.
struct ZonasDeColecao {
  std::vector<Zona> zonas;
  std::vector<Aviso> avisos;
};

//! The in-memory form pages work on; stored unchanged as an analysis's geometry.
struct ListaZonas {
  std::vector<Zona> zonas;
  nlohmann::json featureCollection;  //!< the collection as read, non-area features included
  std::vector<Aviso> avisos;         //!< coordinate warning first, then per feature in order
};

void to_json(nlohmann::json& out, const ListaZonas& lista);
void from_json(const nlohmann::json& in, ListaZonas& lista);

//! Zones from a feature collection, in feature order: lines that close become polygons,
//! other non-area features are skipped with a `geometria_ignorada` warning; ids and names
//! come from the feature or its properties, else "zona-{n}" / "Zona {n}".
ZonasDeColecao zonasDeColecao(const nlohmann::json& featureCollection);

//! Zone list from parsed GeoJSON: a FeatureCollection as it is, a Feature or a bare
//! geometry wrapped in a collection of one; coordinate check included.
ListaZonas listaZonasDeGeoJson(nlohmann::json geoJson);

//! Zone list from GeoJSON text; throws UserError with the parser's message on invalid JSON.
ListaZonas listaZonasDeTexto(std::string_view text);

//! A property value as the text the page would show: text as is, numbers in their
//! shortest form, true/false, null as "null", anything else as compact JSON.
std::string textoDaPropriedade(const nlohmann::json& value);

}  // namespace terralux::geo
