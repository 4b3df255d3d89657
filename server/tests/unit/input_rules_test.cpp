// The procedure input rules, checked through the real rule table.
#include <gtest/gtest.h>

#include <string>

#include "http/rpc_error.hpp"
#include "schema/procedure_schemas.hpp"

using terralux::server::Json;
using terralux::server::RpcError;
using terralux::server::schema::procedureSchemas;
using terralux::server::schema::validate;

namespace {

// One table row. It names the procedure whose input schema is looked up, the raw input, and the
// expected outcome. A null message means validation must pass. Otherwise the thrown RpcError text
// and its input path must both match exactly, and an empty path stands for the input as a whole,
// as in the non-object row. The name becomes the test's suffix, so each row needs a distinct name.
struct Case {
  const char* name;
  const char* procedure;
  Json input;
  const char* message;    // expected refusal; nullptr when accepted
  const char* inputPath;  // field named by the refusal
};

// Builds strings of an exact byte length to probe maximum-length rules at the boundary. For
// example, 700000 is accepted for logoBase64 while 700001 is refused, and 200 is accepted for obs
// while 201 is refused.
std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Produces n distinct, non-empty ids, "p0" through "p{n-1}", so only the item-count limit can
// trigger. With n = 5000 the list passes, and with 5001 it is refused at the producerIds path.
Json idList(std::size_t n) {
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) list.push_back("p" + std::to_string(i));
  return list;
}

class InputRules : public testing::TestWithParam<Case> {};

// at() throws for an unknown procedure name, so a misspelled row fails instead of silently
// passing.
TEST_P(InputRules, AcceptsOrRefusesWithTheRuleMessage) {
  const auto& c = GetParam();
  const auto& schema = procedureSchemas().at(c.procedure);
  // A null message marks a row that must be accepted, so the returned value is not inspected here.
  if (!c.message) {
    EXPECT_NO_THROW(validate(schema.input, c.input));
    return;
  }
  // Any exception type other than RpcError is not caught here and escapes to gtest, which reports
  // the row as failed.
  try {
    validate(schema.input, c.input);
    // Reached only when validate returned normally for a row that expected a refusal.
    FAIL() << "accepted";
  } catch (const RpcError& e) {
    EXPECT_EQ(e.what(), std::string(c.message));
    EXPECT_EQ(e.inputPath(), c.inputPath);
  }
}

// Valid registration baseline that each refusal row alters in one field through with(), so the
// refusal can be traced to that field. It leaves out organizacaoTipo, which the defaults test
// shows is filled in as PRESTADOR.
const Json kRegister = {{"nome", "Ana"}, {"email", "ana@x.com.br"}, {"senha", "12345678"}, {"organizacaoNome", "A"}};

// Takes base by value, so the shared kRegister stays unchanged. Assigning the key adds it when
// absent and replaces it when present.
Json with(Json base, const char* key, Json value) {
  base[key] = std::move(value);
  return base;
}

// The lambda names each generated test after Case::name, so failures show the row's name rather
// than an index.
INSTANTIATE_TEST_SUITE_P(
    Table, InputRules,
    testing::Values(
        Case{"register_ok", "auth.register", kRegister, nullptr, ""},
        Case{"register_blank_name", "auth.register", with(kRegister, "nome", ""), "Informe seu nome", "nome"},
        Case{"register_bad_email", "auth.register", with(kRegister, "email", "ana@"), "E-mail inválido", "email"},
        Case{"register_short_password", "auth.register", with(kRegister, "senha", "1234567"),
             "A senha deve ter ao menos 8 caracteres", "senha"},
        Case{"register_no_org", "auth.register", with(kRegister, "organizacaoNome", ""), "Informe o nome da conta",
             "organizacaoNome"},
        Case{"register_bad_type", "auth.register", with(kRegister, "organizacaoTipo", "ONG"),
             "Valor inválido para \"organizacaoTipo\": use PRESTADOR, PRODUTOR, COOPERATIVA.", "organizacaoTipo"},
        Case{"register_missing_name", "auth.register", Json{{"email", "a@b.co"}}, "Informe seu nome", "nome"},
        Case{"register_not_an_object", "auth.register", Json::array(),
             "Dados da requisição inválidos: esperado um objeto.", ""},
        Case{"change_password_short", "auth.changePassword", Json{{"senhaAtual", "x"}, {"novaSenha", "short"}},
             "A nova senha deve ter ao menos 8 caracteres", "novaSenha"},
        Case{"create_member_owner_refused", "org.createMember",
             Json{{"nome", "Bo"}, {"email", "b@x.com"}, {"senha", "12345678"}, {"role", "OWNER"}},
             "Valor inválido para \"role\": use ADMIN, AGRONOMO, OPERADOR, VISUALIZADOR.", "role"},
        Case{"update_role_owner_accepted", "org.updateMemberRole", Json{{"userId", "u"}, {"role", "OWNER"}}, nullptr,
             ""},
        Case{"carteira_5000", "org.carteiraSet", Json{{"userId", "u"}, {"producerIds", idList(5000)}}, nullptr, ""},
        Case{"carteira_5001", "org.carteiraSet", Json{{"userId", "u"}, {"producerIds", idList(5001)}},
             "O campo \"producerIds\" aceita no máximo 5000 itens.", "producerIds"},
        Case{"carteira_empty", "org.carteiraSet", Json{{"userId", "u"}, {"producerIds", Json::array()}}, nullptr, ""},
        Case{"carteira_blank_id", "org.carteiraSet", Json{{"userId", "u"}, {"producerIds", Json{"a", ""}}},
             "O campo \"producerIds\" deve conter apenas identificadores.", "producerIds.1"},
        Case{"branding_null", "org.setBranding", Json{{"logoBase64", nullptr}}, nullptr, ""},
        Case{"branding_at_limit", "org.setBranding", Json{{"logoBase64", repeat('a', 700000)}}, nullptr, ""},
        Case{"branding_over_limit", "org.setBranding", Json{{"logoBase64", repeat('a', 700001)}},
             "O campo \"logoBase64\" deve ter no máximo 700000 caracteres.", "logoBase64"},
        Case{"rename_blank", "org.rename", Json{{"nome", ""}}, "Informe o nome da empresa", "nome"},
        Case{"field_area_zero", "fields.create", Json{{"farmId", "f"}, {"nome", "T"}, {"areaHa", 0}},
             "O campo \"areaHa\" deve ser maior que 0.", "areaHa"},
        Case{"field_area_text", "fields.create", Json{{"farmId", "f"}, {"nome", "T"}, {"areaHa", "3"}},
             "O campo \"areaHa\" deve ser um número.", "areaHa"},
        Case{"zones_area_zero", "zones.create",
             Json{{"fieldId", "f"}, {"nome", "Z"}, {"geojson", Json::object()}, {"nZonas", 0}, {"areaHa", 0}},
             nullptr, ""},
        Case{"zones_fractional_count", "zones.create",
             Json{{"fieldId", "f"}, {"nome", "Z"}, {"geojson", Json::object()}, {"nZonas", 1.5}, {"areaHa", 1}},
             "O campo \"nZonas\" deve ser um número inteiro.", "nZonas"},
        Case{"schedule_one_digit_month", "programacao.create", Json{{"fieldId", "f"}, {"dataPrevista", "2026-3-05"}},
             "O campo \"dataPrevista\" deve ser uma data no formato AAAA-MM-DD.", "dataPrevista"},
        Case{"schedule_impossible_day", "programacao.create", Json{{"fieldId", "f"}, {"dataPrevista", "2026-02-30"}},
             "O campo \"dataPrevista\" deve ser uma data no formato AAAA-MM-DD.", "dataPrevista"},
        Case{"schedule_leap_day", "programacao.create", Json{{"fieldId", "f"}, {"dataPrevista", "2028-02-29"}},
             nullptr, ""},
        Case{"schedule_obs_200", "programacao.create",
             Json{{"fieldId", "f"}, {"dataPrevista", "2026-03-05"}, {"obs", repeat('o', 200)}}, nullptr, ""},
        Case{"schedule_obs_201", "programacao.create",
             Json{{"fieldId", "f"}, {"dataPrevista", "2026-03-05"}, {"obs", repeat('o', 201)}},
             "O campo \"obs\" deve ter no máximo 200 caracteres.", "obs"},
        Case{"ndvi_meses_5", "zones.ndviComposite", Json{{"contorno", Json::object()}, {"meses", 5}},
             "O campo \"meses\" deve ser maior ou igual a 6.", "meses"},
        Case{"ndvi_meses_49", "zones.ndviComposite", Json{{"contorno", Json::object()}, {"meses", 49}},
             "O campo \"meses\" deve ser menor ou igual a 48.", "meses"},
        Case{"serie_meses_3", "monitoring.serie", Json{{"fieldId", "f"}, {"meses", 3}}, nullptr, ""},
        Case{"farm_uf_one", "farms.create", Json{{"producerId", "p"}, {"nome", "F"}, {"uf", "S"}},
             "O campo \"uf\" deve ter exatamente 2 caracteres.", "uf"},
        Case{"farm_uf_three", "farms.create", Json{{"producerId", "p"}, {"nome", "F"}, {"uf", "SPX"}},
             "O campo \"uf\" deve ter exatamente 2 caracteres.", "uf"},
        Case{"farms_list_no_input", "farms.list", Json(), nullptr, ""},
        Case{"missing_id", "fields.get", Json::object(), "O campo \"id\" é obrigatório.", "id"},
        Case{"empty_id", "fields.get", Json{{"id", ""}}, "O campo \"id\" não pode ficar vazio.", "id"},
        Case{"tecnico_null", "org.setTecnico", Json{{"userId", "u"}, {"tecnicoUserId", nullptr}}, nullptr, ""},
        Case{"boolean_as_text", "platform.setDisabled", Json{{"userId", "u"}, {"disabled", "true"}},
             "O campo \"disabled\" deve ser verdadeiro ou falso.", "disabled"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// validate returns the input the handler receives, not just a yes or no. The email is trimmed and
// lower-cased, missing organizacaoTipo, meses and status get their defaults (PRESTADOR, 24,
// RASCUNHO), and keys the schema does not declare are removed.
TEST(InputRules, DefaultsAndNormalisationReachTheHandler) {
  auto reg = validate(procedureSchemas().at("auth.register").input,
                      with(kRegister, "email", "  Ana.Silva@Example.COM "));
  EXPECT_EQ(reg["email"], "ana.silva@example.com");
  EXPECT_EQ(reg["organizacaoTipo"], "PRESTADOR");

  auto ndvi = validate(procedureSchemas().at("zones.ndviComposite").input, Json{{"contorno", Json::object()}});
  EXPECT_EQ(ndvi["meses"], 24);

  auto save = validate(procedureSchemas().at("analyses.save").input,
                       Json{{"farmId", "f"}, {"fieldId", "t"}, {"nome", "A"}, {"extra", 1}});
  EXPECT_EQ(save["status"], "RASCUNHO");
  EXPECT_FALSE(save.contains("extra")) << "unknown fields are dropped";
}

// The limits count text units, not UTF-8 bytes. Two hundred "ç" occupy 400 bytes yet pass the 200
// limit on obs. A 4-byte sequence counts as 2, so 101 of them count as 202 and are refused.
TEST(InputRules, LengthsCountAsThePageDoes) {
  // "ção" is 3 characters, an emoji 2 UTF-16 units: limits agree with the page's counts.
  auto schema = procedureSchemas().at("programacao.create").input;
  // A minimal valid programacao.create input; only obs varies below.
  Json base = {{"fieldId", "f"}, {"dataPrevista", "2026-03-05"}};
  std::string accented;
  // Each "ç" is two UTF-8 bytes but one counted character.
  for (int i = 0; i < 200; ++i) accented += "ç";
  EXPECT_NO_THROW(validate(schema, with(base, "obs", accented)));
  std::string emojis;
  // 101 × 2 = 202 units, just over the 200 limit, while 100 would be exactly at it.
  for (int i = 0; i < 101; ++i) emojis += "\xF0\x9F\x8C\xB1";
  EXPECT_THROW(validate(schema, with(base, "obs", emojis)), RpcError);
}

}  // namespace
