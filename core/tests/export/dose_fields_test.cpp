/*
 * Tests helpers for zone dose properties. mesclarDoses writes recommended doses into a zone list
 * and rebuilds its feature collection. lerZonasMapa, camposDose and campoDosePadrao find the
 * numeric fields a user can map and the one picked by default.
 */
#include "terralux/export/dose_fields.hpp"

#include <gtest/gtest.h>

namespace terralux::exporting {
namespace {

TEST(DoseFields, MergeReplacesAndRebuildsTheCollection) {
  const auto lista = nlohmann::json::parse(R"j({
    "zonas":[
      {"id":"z1","nome":"Zona 1","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},
       "propriedades":{"nome":"Zona 1","MAP (kg/ha)":"velho"}},
      {"id":"z2","geometry":{"type":"Polygon","coordinates":[[[2,0],[3,0],[3,1],[2,0]]]},"propriedades":{"x":1}}],
    "featureCollection":{"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[0,0]}}]},
    "avisos":[{"tipo":"t","mensagem":"m"}]})j");
  const auto recs = nlohmann::json::parse(R"j({"z1":[{"produtoId":"p1","nome":"MAP","unidade":"kg/ha","dose":120.5},
                                                    {"nome":"Calcário","unidade":"t/ha","dose":2}]})j");
  // Each recommendation becomes a property named "nome (unidade)". z1's stale MAP value is
  // overwritten by the number, its other keys stay, and z2, which has no recommendations, is
  // untouched.
  const auto merged = mesclarDoses(lista, recs);
  EXPECT_EQ(merged["zonas"][0]["propriedades"],
            nlohmann::json::parse(R"j({"nome":"Zona 1","MAP (kg/ha)":120.5,"Calcário (t/ha)":2})j"));
  EXPECT_EQ(merged["zonas"][1]["propriedades"], nlohmann::json::parse(R"j({"x":1})j"));
  // The collection is rebuilt from the zones, one feature each in zone order. The old point
  // feature is therefore gone, the new features carry the merged properties, and avisos passes
  // through unchanged.
  const auto& features = merged["featureCollection"]["features"];
  ASSERT_EQ(features.size(), 2u);  // the point feature is gone
  EXPECT_EQ(features[0]["properties"]["Calcário (t/ha)"], 2);
  EXPECT_EQ(features[1]["geometry"], lista["zonas"][1]["geometry"]);
  EXPECT_EQ(merged["avisos"], lista["avisos"]);
}

TEST(DoseFields, ListsNumericPropertiesInPortugueseOrderAndPicksTheDefault) {
  // A value counts as numeric if it is a number or text holding one, decimal comma included
  // ("1,5"). Empty text, booleans and words do not count. A field numeric in any zone is listed
  // once, as "Dose P" shows.
  const auto zonas = lerZonasMapa(nlohmann::json::parse(R"j([
    {"id":"a","propriedades":{"Zinco":"1,5","área":3,"nome":"Zona","Dose P":"x","vazio":""}},
    {"id":"b","propriedades":{"Boro":0,"Dose P":"12","flag":true}}])j"));
  const auto campos = camposDose(zonas);
  // The sort ignores case and the accent, so área comes first and Boro precedes Dose P.
  EXPECT_EQ(campos, (std::vector<std::string>{"área", "Boro", "Dose P", "Zinco"}));
  EXPECT_EQ(campoDosePadrao(campos), "Dose P");
  // The default is a name containing dose in any case. With no such name it is the first field,
  // and with no fields it is nullopt.
  EXPECT_EQ(campoDosePadrao({"Zinco", "boro"}), "Zinco");
  EXPECT_EQ(campoDosePadrao({"x", "MINHA DOSE"}), "MINHA DOSE");
  EXPECT_EQ(campoDosePadrao({}), std::nullopt);
}

}  // namespace
}  // namespace terralux::exporting
