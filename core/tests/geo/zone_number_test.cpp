/*
 * Tests the two number extractors. numeroZona tries a numero property, then digits in the name,
 * then digits in the id, then the position plus one. numeroRotuloMapa reads a label number from
 * properties and returns nullopt when no name or id fits.
 */
#include "terralux/geo/zone_number.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace terralux::geo {
namespace {

TEST(ZoneNumberTest, NumeroZonaTable) {
  struct Row {
    const char* name;
    const char* id;
    std::optional<std::string> nome;
    const char* propriedades;
    size_t posicao;
    double numero;
  };
  const Row rows[] = {
      {"numero property with a comma", "z", "Zona 9", R"({"numero":"4,5"})", 0, 4.5},
      {"digits of the name", "Z10A", "Zona 10 A", R"({})", 0, 10},
      {"unreadable numero falls to the name", "z", "Gleba 07", R"({"numero":"x"})", 0, 7},
      {"digits of the id", "talhao-33", std::nullopt, R"({})", 0, 33},
      {"position", "norte", "Norte", R"({})", 4, 5},
  };
  for (const Row& row : rows) {
    // The geometry is empty because only the id, name and properties are read.
    Zona zona{row.id, row.nome, AreaGeometry::polygon({}), nlohmann::json::parse(row.propriedades)};
    EXPECT_DOUBLE_EQ(numeroZona(zona, row.posicao), row.numero) << row.name;
  }
}

TEST(ZoneNumberTest, NumeroRotuloMapaTable) {
  struct Row {
    const char* propriedades;
    std::optional<double> numero;
  };
  // Rows with letters after the digits, such as Zona 10 A or zona-1a, and the five-digit Zona
  // 12345 yield nullopt. __nome and __zonaId take priority over nome and id.
  const Row rows[] = {
      {R"({"numero":3})", 3},
      {R"({"nome":"Zona 03"})", 3},
      {R"({"nome":"12"})", 12},
      {R"({"nome":" TALHÃO 2 "})", 2},
      {R"({"nome":"glebas0007"})", 7},
      {R"({"nome":"Zona Norte"})", std::nullopt},
      {R"({"nome":"Zona 10 A","id":"Z10A"})", std::nullopt},
      {R"({"nome":"Zona 12345"})", std::nullopt},
      {R"({"__nome":"Zona 5","nome":"Zona 6"})", 5},
      {R"({"nome":"Norte","id":"ZONA-004"})", 4},
      {R"({"__zonaId":"zona-8","id":"zona-9"})", 8},
      {R"({"id":"zona-1a"})", std::nullopt},
      {R"({"nome":"zona 0000"})", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(numeroRotuloMapa(nlohmann::json::parse(row.propriedades)), row.numero)
        << row.propriedades;
  }
}

TEST(ZoneNumberTest, HugeDigitRunsNeitherThrowNorRecurse) {
  Zona zona{"z", std::string(400, '9'), AreaGeometry::polygon({}), nlohmann::json::object()};
  // 400 nines overflow a double to infinity instead of throwing. Leading zeros are skipped, so a
  // run of 200002 digits still reads as 12.
  EXPECT_TRUE(std::isinf(numeroZona(zona, 0)));
  EXPECT_EQ(numeroRotuloMapa({{"nome", "zona " + std::string(200000, '0') + "12"}}), 12);
}

}  // namespace
}  // namespace terralux::geo
