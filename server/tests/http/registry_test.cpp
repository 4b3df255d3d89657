// Producers, farms, fields and organization settings: results, tenancy, roles, hostile text.
#include <gtest/gtest.h>

#include "server_process.hpp"

namespace terralux::test {
namespace {

// Ids of one producer, farm and field chain built by buildRegistry.
struct Registry {
  std::string producerId, farmId, fieldId;
};

// Creates a producer, a farm under it and a field under that farm, in that order, because each
// step needs the id from the step before. Any non-200 reply throws with the body, so the test
// stops at the first failed step. Each call creates a new chain.
Registry buildRegistry(ServerProcess& server, const std::string& token) {
  Registry r;
  auto p = server.post("producers.create", {{"nome", "João Souza"}, {"documento", "123.456.789-00"}}, token);
  if (p.status != 200) throw std::runtime_error(p.text);
  r.producerId = p.data().at("id");
  auto f = server.post("farms.create", {{"producerId", r.producerId}, {"nome", "Fazenda Alvorada"},
                                        {"municipio", "Rio Verde"}, {"uf", "GO"}}, token);
  if (f.status != 200) throw std::runtime_error(f.text);
  r.farmId = f.data().at("id");
  auto t = server.post("fields.create", {{"farmId", r.farmId}, {"nome", "Talhão 1"}}, token);
  if (t.status != 200) throw std::runtime_error(t.text);
  r.fieldId = t.data().at("id");
  return r;
}

// Linear search by id. If nothing matches it returns a null Json, and a later .at on that throws.
Json findById(const Json& list, const std::string& id) {
  for (const auto& item : list)
    if (item.at("id") == id) return item;
  return {};
}

TEST(Registry, ListsCarryTheFieldsThePagesRead) {
  auto& server = sharedServer();
  auto a = signUp(server, "reg");
  auto r = buildRegistry(server, a.accessToken);

  auto producers = server.get("producers.list", Json(), a.accessToken).data();
  ASSERT_EQ(producers.size(), 1u);
  // The whole object is compared. This proves no extra keys are present, and contato is omitted
  // when it was never set.
  EXPECT_EQ(producers[0], (Json{{"id", r.producerId}, {"nome", "João Souza"}, {"documento", "123.456.789-00"}}))
      << "contato left out when empty";

  auto farms = server.get("farms.list", Json(), a.accessToken).data();
  ASSERT_EQ(farms.size(), 1u);
  EXPECT_EQ(farms[0].at("producerId"), r.producerId);
  EXPECT_EQ(farms[0].at("uf"), "GO");
  EXPECT_EQ(farms[0].at("producer").at("nome"), "João Souza");

  auto fields = server.get("fields.list", Json(), a.accessToken).data();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].at("farmId"), r.farmId);
  // A new field reports zero zones and has no areaHa key until an area is set.
  EXPECT_EQ(fields[0].at("nZonas"), 0);
  EXPECT_FALSE(fields[0].contains("areaHa"));
  EXPECT_EQ(fields[0].at("farm").at("nome"), "Fazenda Alvorada");
  EXPECT_EQ(fields[0].at("farm").at("producer").at("nome"), "João Souza");

  auto got = server.get("fields.get", {{"id", r.fieldId}}, a.accessToken);
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(got.data().at("nome"), "Talhão 1");
  EXPECT_EQ(got.data().at("coletas"), Json::array());
}

TEST(Registry, FiltersByParent) {
  auto& server = sharedServer();
  auto a = signUp(server, "filter");
  auto r1 = buildRegistry(server, a.accessToken);
  auto r2 = buildRegistry(server, a.accessToken);
  // The producerId filter returns only the farm from the second chain.
  auto farms = server.get("farms.list", {{"producerId", r2.producerId}}, a.accessToken).data();
  ASSERT_EQ(farms.size(), 1u);
  EXPECT_EQ(farms[0].at("id"), r2.farmId);
  // An empty object as input sends "?input={}", where a null input sends no query, and it lists
  // both farms.
  EXPECT_EQ(server.get("farms.list", Json::object(), a.accessToken).data().size(), 2u);
  auto fields = server.get("fields.list", {{"farmId", r1.farmId}}, a.accessToken).data();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].at("id"), r1.fieldId);
}

TEST(Registry, UpdatesChangeOnlyWhatIsSent) {
  auto& server = sharedServer();
  auto a = signUp(server, "upd");
  auto r = buildRegistry(server, a.accessToken);
  ASSERT_EQ(server.post("producers.update", {{"id", r.producerId}, {"contato", "(64) 99999-0000"}}, a.accessToken).status, 200);
  auto p = findById(server.get("producers.list", Json(), a.accessToken).data(), r.producerId);
  EXPECT_EQ(p.at("nome"), "João Souza");
  EXPECT_EQ(p.at("contato"), "(64) 99999-0000");

  // A closed polygon ring and a sampling plan. Both must come back equal to what was sent, along
  // with the numeric area.
  Json geo = {{"type", "Polygon"}, {"coordinates", {{{-50.1, -17.2}, {-50.0, -17.2}, {-50.0, -17.1}, {-50.1, -17.2}}}}};
  Json plano = {{"pontos", {{{"id", "P1"}, {"lat", -17.15}, {"lon", -50.05}}}}};
  auto upd = server.post("fields.update", {{"id", r.fieldId}, {"areaHa", 12.5}, {"geojson", geo}, {"planoAmostragem", plano}},
                         a.accessToken);
  ASSERT_EQ(upd.status, 200) << upd.text;
  auto f = server.get("fields.get", {{"id", r.fieldId}}, a.accessToken).data();
  EXPECT_EQ(f.at("areaHa"), 12.5);
  EXPECT_EQ(f.at("geojson"), geo);
  EXPECT_EQ(f.at("planoAmostragem"), plano);
  EXPECT_EQ(f.at("nome"), "Talhão 1");
}

TEST(Registry, DeletingAParentWithChildrenIsRefused) {
  auto& server = sharedServer();
  auto a = signUp(server, "del");
  auto r = buildRegistry(server, a.accessToken);
  // Both parents are refused with 409 while they have children. The deletions then succeed only in
  // the order field, farm, producer.
  auto p = server.post("producers.remove", {{"id", r.producerId}}, a.accessToken);
  EXPECT_EQ(p.status, 409);
  EXPECT_EQ(p.message(), "Este produtor ainda tem fazendas cadastradas. Exclua ou transfira as fazendas antes.");
  auto f = server.post("farms.remove", {{"id", r.farmId}}, a.accessToken);
  EXPECT_EQ(f.status, 409);
  EXPECT_EQ(f.message(), "Esta fazenda ainda tem talhões cadastrados. Exclua ou transfira os talhões antes.");

  EXPECT_EQ(server.post("fields.remove", {{"id", r.fieldId}}, a.accessToken).status, 200);
  EXPECT_EQ(server.post("farms.remove", {{"id", r.farmId}}, a.accessToken).status, 200);
  EXPECT_EQ(server.post("producers.remove", {{"id", r.producerId}}, a.accessToken).status, 200);
  EXPECT_EQ(server.get("producers.list", Json(), a.accessToken).data(), Json::array());
}

TEST(Registry, AnotherOrganizationsRecordsAreNotFound) {
  auto& server = sharedServer();
  auto a = signUp(server, "tenant-a");
  auto b = signUp(server, "tenant-b");
  auto r = buildRegistry(server, a.accessToken);
  const auto& tb = b.accessToken;
  // B's lists, even filtered by A's producer id, come back empty.
  EXPECT_EQ(server.get("producers.list", Json(), tb).data(), Json::array());
  EXPECT_EQ(server.get("farms.list", {{"producerId", r.producerId}}, tb).data(), Json::array());
  EXPECT_EQ(server.get("fields.list", Json(), tb).data(), Json::array());

  struct Attempt {
    const char* procedure;
    Json input;
  };
  for (const auto& at : std::vector<Attempt>{
           {"producers.update", {{"id", r.producerId}, {"nome", "X"}}},
           {"producers.remove", {{"id", r.producerId}}},
           {"farms.create", {{"producerId", r.producerId}, {"nome", "Intrusa"}}},
           {"farms.update", {{"id", r.farmId}, {"nome", "X"}}},
           {"farms.remove", {{"id", r.farmId}}},
           {"fields.get", {{"id", r.fieldId}}},
           {"fields.create", {{"farmId", r.farmId}, {"nome", "Intruso"}}},
           {"fields.update", {{"id", r.fieldId}, {"nome", "X"}}},
           {"fields.remove", {{"id", r.fieldId}}}}) {
    // call sends fields.get as GET and the rest as POST. Every attempt on A's ids must give 404,
    // the status a missing record gets.
    auto reply = server.call(at.procedure, at.input, tb);
    EXPECT_EQ(reply.status, 404) << at.procedure;
  }
  // B may not move its own farm under A's producer either.
  auto own = buildRegistry(server, tb);
  // Re-parenting B's own farm or field under A's records also gives 404, so the new parent id is
  // checked against B's organization.
  EXPECT_EQ(server.post("farms.update", {{"id", own.farmId}, {"producerId", r.producerId}}, tb).status, 404);
  EXPECT_EQ(server.post("fields.update", {{"id", own.fieldId}, {"farmId", r.farmId}}, tb).status, 404);
  // A's records are intact.
  auto p = server.get("producers.list", Json(), a.accessToken).data();
  EXPECT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].at("nome"), "João Souza");
}

TEST(Registry, RolesGateCreateEditAndDelete) {
  auto& server = sharedServer();
  auto owner = signUp(server, "roles-owner");
  auto r = buildRegistry(server, owner.accessToken);
  // Expected results for each role: VISUALIZADOR and OPERADOR only read, AGRONOMO also creates and
  // edits, ADMIN also deletes, renames and sets branding.
  struct RoleRow {
    const char* role;
    bool canEdit;
    bool canDelete;
  };
  for (auto row : {RoleRow{"VISUALIZADOR", false, false}, RoleRow{"OPERADOR", false, false},
                   RoleRow{"AGRONOMO", true, false}, RoleRow{"ADMIN", true, true}}) {
    auto m = signUp(server, std::string("roles-") + row.role);
    addMember(server, owner.orgId, m.userId, row.role);
    // The member's own sign-up session is on its own organization, so tokenFor logs in again and
    // switches to the owner's organization.
    auto token = tokenFor(server, m, owner.orgId);
    EXPECT_EQ(server.get("producers.list", Json(), token).status, 200) << row.role;
    EXPECT_EQ(server.get("org.getConfig", Json(), token).status, 200) << row.role;
    int edit = row.canEdit ? 200 : 403;
    EXPECT_EQ(server.post("producers.create", {{"nome", "Novo"}}, token).status, edit) << row.role;
    EXPECT_EQ(server.post("farms.update", {{"id", r.farmId}, {"nome", "Renomeada"}}, token).status, edit) << row.role;
    EXPECT_EQ(server.post("org.setConfig", {{"config", Json::object()}}, token).status, edit) << row.role;
    // The id does not exist, so a role that may delete gets past the role check and ends at 404,
    // while a role without permission is stopped earlier with 403.
    auto del = server.post("fields.remove", {{"id", "nao-existe"}}, token);
    EXPECT_EQ(del.status, row.canDelete ? 404 : 403) << row.role;
    EXPECT_EQ(server.post("org.rename", {{"nome", "Nova"}}, token).status, row.canDelete ? 200 : 403) << row.role;
    EXPECT_EQ(server.post("org.setBranding", {{"logoBase64", nullptr}}, token).status, row.canDelete ? 200 : 403);
  }
  // The OWNER can still create after all the member changes.
  auto refused = server.post("producers.create", {{"nome", "X"}}, tokenFor(server, owner, owner.orgId));
  EXPECT_EQ(refused.status, 200);
}

TEST(Registry, HostileTextIsStoredAndReturnedIntact) {
  auto& server = sharedServer();
  auto a = signUp(server, "hostile");
  // Texts that look like SQL, quoting, HTML, escapes, LIKE wildcards and parameter placeholders,
  // plus non-ASCII with a combining mark and an emoji, 5000 characters, and a newline and tab.
  // Each must be stored and returned unchanged.
  const std::vector<std::string> names = {
      "Robert'); DROP TABLE producers;--", "\" OR 1=1 --", "<script>alert(1)</script>", "a\\b\\\\c",
      "Ç̃ãé — “aspas” 🌱", "%_%", ":org :id $1", std::string(5000, 'x'), "linha\nnova\ttab"};
  for (const auto& name : names) {
    auto created = server.post("producers.create", {{"nome", name}, {"contato", name}}, a.accessToken);
    ASSERT_EQ(created.status, 200) << created.text;
  }
  auto list = server.get("producers.list", Json(), a.accessToken).data();
  // The organization is new to this test, so the list holds exactly the producers just created.
  ASSERT_EQ(list.size(), names.size());
  for (const auto& name : names) {
    bool found = false;
    // A producer counts only if both nome and contato hold the same text.
    for (const auto& p : list) found |= p.at("nome") == name && p.at("contato") == name;
    EXPECT_TRUE(found) << name;
  }
  // The std::string length of 3 keeps the embedded NUL byte. Such a name is rejected with 400
  // rather than stored.
  auto nul = server.post("producers.create", {{"nome", std::string("a\0b", 3)}}, a.accessToken);
  EXPECT_EQ(nul.status, 400);
}

TEST(Registry, OrganizationConfigAndBrandingRoundTrip) {
  auto& server = sharedServer();
  auto a = signUp(server, "config");
  // An organization that never saved a config gets null.
  EXPECT_EQ(server.get("org.getConfig", Json(), a.accessToken).data(), (Json{{"config", nullptr}}));
  Json config = {{"produtos", {{{"id", "calcario"}, {"nome", "Calcário"}, {"params", {{"prnt", 80}}}}}},
                 {"formulas", Json::array()},
                 {"faixas", {{"pH", {{{"ate", 5.0}, {"classe", "Baixo"}, {"cor", "#f00"}}}}}}};
  ASSERT_EQ(server.post("org.setConfig", {{"config", config}}, a.accessToken).status, 200);
  auto got = server.get("org.getConfig", Json(), a.accessToken);
  EXPECT_EQ(got.data().at("config"), config);
  // The reply's raw text must contain config.dump() exactly, not just parse to an equal value.
  EXPECT_NE(got.text.find(config.dump()), std::string::npos) << "stored text comes back as sent";

  // The logo starts as null, round-trips as a data URL, and sending null clears it again.
  EXPECT_EQ(server.get("org.getBranding", Json(), a.accessToken).data().at("logoBase64"), nullptr);
  std::string logo = "data:image/png;base64,iVBORw0KGgo=";
  ASSERT_EQ(server.post("org.setBranding", {{"logoBase64", logo}}, a.accessToken).status, 200);
  EXPECT_EQ(server.get("org.getBranding", Json(), a.accessToken).data().at("logoBase64"), logo);
  ASSERT_EQ(server.post("org.setBranding", {{"logoBase64", nullptr}}, a.accessToken).status, 200);
  EXPECT_EQ(server.get("org.getBranding", Json(), a.accessToken).data().at("logoBase64"), nullptr);

  ASSERT_EQ(server.post("org.rename", {{"nome", "Consultoria Nova"}}, a.accessToken).status, 200);
  // The new organization name shows in the session's auth.me.
  EXPECT_EQ(server.get("auth.me", Json(), a.accessToken).data().at("orgAtual").at("nome"), "Consultoria Nova");

  // Another organization sees its own empty settings.
  auto b = signUp(server, "config-b");
  // A new organization still gets null, so settings are kept per organization.
  EXPECT_EQ(server.get("org.getConfig", Json(), b.accessToken).data().at("config"), nullptr);
}

}  // namespace
}  // namespace terralux::test
