// Team, portfolios, cooperative visibility, platform administration and cross-organization ids.
#include <gtest/gtest.h>

#include <set>

#include "server_process.hpp"

namespace terralux::test {
namespace {

// Creates a member of admin's organization through org.createMember itself, and throws with the
// reply text on any status but 200 so a broken setup stops the test with the server's own words.
// userId comes from the reply and orgId is copied from admin. refreshToken stays empty.
Account createMember(ServerProcess& server, const Account& admin, const std::string& role, const std::string& prefix) {
  Account m;
  m.email = prefix + "-" + uniqueSuffix() + "@example.com";
  m.senha = "inicial-" + uniqueSuffix();
  auto r = server.post("org.createMember", {{"nome", "Membro " + prefix}, {"email", m.email}, {"senha", m.senha}, {"role", role}},
                       admin.accessToken);
  if (r.status != 200) throw std::runtime_error(r.text);
  m.userId = r.data().at("userId");
  m.orgId = admin.orgId;
  // The token comes from a fresh sign-in switched into admin's organization, so it is scoped to
  // that organization only.
  m.accessToken = tokenFor(server, m, admin.orgId);
  return m;
}

// Uppercases byte by byte; the cast to unsigned char keeps std::toupper defined for bytes above
// 127. It is used to show that org.createMember matches e-mails without regard to case.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Gathers the nome of each listed item into a set, so comparisons ignore the server's ordering.
std::set<std::string> names(const Json& list) {
  std::set<std::string> out;
  for (const auto& item : list) out.insert(item.at("nome"));
  return out;
}

TEST(Team, MembersAndAccountsAcrossOrganizations) {
  auto& server = sharedServer();
  auto owner = signUp(server, "team");
  auto agro = createMember(server, owner, "AGRONOMO", "agro");
  // The owner made by signUp and the new AGRONOMO are the only members, hence two.
  auto list = server.get("org.members", Json(), owner.accessToken).data();
  ASSERT_EQ(list.size(), 2u);
  for (const auto& m : list) {
    if (m.at("userId") == agro.userId) {
      EXPECT_EQ(m.at("role"), "AGRONOMO");
      // A member with no assigned producers reports a portfolio size of 0.
      EXPECT_EQ(m.at("carteiraProdutores"), 0);
    } else {
      EXPECT_EQ(m.at("role"), "OWNER");
    }
  }
  // Reusing the e-mail of someone already in this organization is a conflict, 409, whatever the
  // other fields hold.
  auto dup = server.post("org.createMember", {{"nome", "Xx"}, {"email", agro.email}, {"senha", "qualquer-1"}, {"role", "ADMIN"}},
                         owner.accessToken);
  EXPECT_EQ(dup.status, 409);

  // The same person joins another organization and keeps their password.
  auto other = signUp(server, "team-other");
  // The upper-cased e-mail still finds the same person, so the second organization gets the
  // existing userId; the nome and senha sent here are not applied.
  auto join = server.post("org.createMember", {{"nome", "Outro nome"}, {"email", upper(agro.email)},
                                               {"senha", "ignorada-123"}, {"role", "VISUALIZADOR"}}, other.accessToken);
  ASSERT_EQ(join.status, 200) << join.text;
  EXPECT_EQ(join.data().at("userId"), agro.userId);
  // The password sent with the join does not work (401), while the original one still does.
  EXPECT_EQ(server.post("auth.login", {{"email", agro.email}, {"senha", "ignorada-123"}}).status, 401);
  auto login = server.post("auth.login", {{"email", agro.email}, {"senha", agro.senha}});
  ASSERT_EQ(login.status, 200);
  // A login token sees both memberships.
  EXPECT_EQ(server.get("auth.me", Json(), login.data().at("accessToken")).data().at("organizacoes").size(), 2u);

  // Removing ends the sessions in that organization.
  ASSERT_EQ(server.post("org.removeMember", {{"userId", agro.userId}}, owner.accessToken).status, 200);
  // agro's token was issued for the owner's organization in createMember, so the removal turns it
  // into 401, and the list drops back to the owner alone.
  EXPECT_EQ(server.get("auth.me", Json(), agro.accessToken).status, 401);
  EXPECT_EQ(server.get("org.members", Json(), owner.accessToken).data().size(), 1u);
}

TEST(Team, OwnerRules) {
  auto& server = sharedServer();
  auto owner = signUp(server, "rules");
  auto admin = createMember(server, owner, "ADMIN", "rules-admin");
  auto op = createMember(server, owner, "OPERADOR", "rules-op");
  // Each row names the acting account, the procedure, its input and the expected status: 403 for a
  // forbidden act, 409 for the last-owner conflict, 400 for a refused input and 404 for an unknown
  // member.
  struct Row {
    const char* name;
    const Account* by;
    const char* procedure;
    Json input;
    int status;
  };
  // Rows run in order against one organization. The refusals come first, while admin is ADMIN and
  // op is OPERADOR. The two 200 rows change state last, making op an AGRONOMO and admin a second
  // OWNER. Moving them earlier would change what the later rows test.
  const std::vector<Row> rows = {
      {"admin_cannot_demote_owner", &admin, "org.updateMemberRole", {{"userId", owner.userId}, {"role", "ADMIN"}}, 403},
      {"admin_cannot_remove_owner", &admin, "org.removeMember", {{"userId", owner.userId}}, 403},
      {"admin_cannot_reset_owner", &admin, "org.resetMemberPassword", {{"userId", owner.userId}, {"novaSenha", "12345678"}}, 403},
      {"admin_cannot_make_owner", &admin, "org.updateMemberRole", {{"userId", op.userId}, {"role", "OWNER"}}, 403},
      {"nobody_changes_own_role", &admin, "org.updateMemberRole", {{"userId", admin.userId}, {"role", "AGRONOMO"}}, 403},
      {"owner_keeps_own_role", &owner, "org.updateMemberRole", {{"userId", owner.userId}, {"role", "ADMIN"}}, 403},
      {"last_owner_stays", &owner, "org.removeMember", {{"userId", owner.userId}}, 409},
      {"operator_cannot_manage", &op, "org.updateMemberRole", {{"userId", admin.userId}, {"role", "VISUALIZADOR"}}, 403},
      {"create_owner_refused", &owner, "org.createMember",
       {{"nome", "Dono"}, {"email", "dono-" + uniqueSuffix() + "@example.com"}, {"senha", "12345678"}, {"role", "OWNER"}}, 400},
      {"unknown_member", &owner, "org.removeMember", {{"userId", "ninguem"}}, 404},
      {"admin_changes_operator", &admin, "org.updateMemberRole", {{"userId", op.userId}, {"role", "AGRONOMO"}}, 200},
      {"owner_makes_second_owner", &owner, "org.updateMemberRole", {{"userId", admin.userId}, {"role", "OWNER"}}, 200},
  };
  // Every row is checked even after a mismatch, and the row name labels any failure.
  for (const auto& row : rows) {
    auto token = row.by == &owner ? owner.accessToken : row.by->accessToken;
    EXPECT_EQ(server.post(row.procedure, row.input, token).status, row.status) << row.name;
  }
  // With two owners, one may remove the other.
  EXPECT_EQ(server.post("org.removeMember", {{"userId", admin.userId}}, owner.accessToken).status, 200);
}

TEST(Team, ResetMemberPasswordEndsTheirSessions) {
  auto& server = sharedServer();
  auto owner = signUp(server, "resetm");
  auto op = createMember(server, owner, "OPERADOR", "resetm-op");
  // The owner sets a new password for op. op's token from createMember must then be rejected, and
  // the new password must sign in.
  ASSERT_EQ(server.post("org.resetMemberPassword", {{"userId", op.userId}, {"novaSenha", "trocada-99"}}, owner.accessToken).status, 200);
  EXPECT_EQ(server.get("auth.me", Json(), op.accessToken).status, 401);
  EXPECT_EQ(server.post("auth.login", {{"email", op.email}, {"senha", "trocada-99"}}).status, 200);
}

TEST(Cooperative, EachRoleSeesItsPortfolio) {
  auto& server = sharedServer();
  // signUp's tipo argument makes this a COOPERATIVA organization; the visibility table below is
  // checked under it.
  auto owner = signUp(server, "coop", "COOPERATIVA");
  std::map<std::string, std::string> producer, field;
  // Each of three producers gets one farm, one field and one analysis named after it, so the
  // expected names for each row can be rebuilt from producer names alone. name is a std::string,
  // so the + concatenations work on it.
  for (const std::string name : {"Ana", "Bruno", "Carla"}) {
    producer[name] = server.post("producers.create", {{"nome", name}}, owner.accessToken).data().at("id");
    auto farm = server.post("farms.create", {{"producerId", producer[name]}, {"nome", "Fazenda " + name}}, owner.accessToken)
                    .data().at("id");
    field[name] = server.post("fields.create", {{"farmId", farm}, {"nome", "Talhão " + name}}, owner.accessToken).data().at("id");
    // The reply is not checked here; the listings below would catch a failed save.
    server.post("analyses.save", {{"farmId", farm}, {"fieldId", field[name]}, {"nome", "Análise " + name}}, owner.accessToken);
  }
  auto tech = createMember(server, owner, "AGRONOMO", "coop-tech");
  auto linked = createMember(server, owner, "OPERADOR", "coop-linked");
  auto loose = createMember(server, owner, "VISUALIZADOR", "coop-loose");
  auto admin = createMember(server, owner, "ADMIN", "coop-admin");
  // The list repeats Ana and adds an id that matches no producer. Only the two distinct known
  // producers are kept, as the next two checks confirm.
  auto set = server.post("org.carteiraSet", {{"userId", tech.userId}, {"producerIds", {producer["Ana"], producer["Bruno"], producer["Ana"], "alheio"}}},
                         owner.accessToken);
  ASSERT_EQ(set.status, 200);
  EXPECT_EQ(set.data().at("produtores"), 2) << "duplicates and unknown ids are not kept";
  EXPECT_EQ(server.get("org.carteiraGet", {{"userId", tech.userId}}, owner.accessToken).data().at("producerIds").size(), 2u);
  // linked gets tech as its technician, and so sees tech's portfolio.
  ASSERT_EQ(server.post("org.setTecnico", {{"userId", linked.userId}, {"tecnicoUserId", tech.userId}}, owner.accessToken).status, 200);
  // Naming admin as the technician is refused with 404 and leaves loose with no technician. Its
  // empty row below depends on that.
  EXPECT_EQ(server.post("org.setTecnico", {{"userId", loose.userId}, {"tecnicoUserId", admin.userId}}, owner.accessToken).status, 404);

  struct Row {
    const char* who;
    const Account* account;
    std::set<std::string> producers;
  };
  // Owner and admin see all three producers. tech and the operator linked to tech see tech's
  // portfolio. The unlinked VISUALIZADOR sees none.
  const std::vector<Row> rows = {{"owner", &owner, {"Ana", "Bruno", "Carla"}},
                                 {"admin", &admin, {"Ana", "Bruno", "Carla"}},
                                 {"technician", &tech, {"Ana", "Bruno"}},
                                 {"linked operator", &linked, {"Ana", "Bruno"}},
                                 {"operator without technician", &loose, {}}};
  for (const auto& row : rows) {
    const auto& t = row.account->accessToken;
    EXPECT_EQ(names(server.get("producers.list", Json(), t).data()), row.producers) << row.who;
    std::set<std::string> farms, fields, analyses;
    // Farm, field and analysis names follow the producer names from the setup loop; the comma
    // operator inserts all three for each producer.
    for (const auto& p : row.producers) farms.insert("Fazenda " + p), fields.insert("Talhão " + p), analyses.insert("Análise " + p);
    EXPECT_EQ(names(server.get("farms.list", Json(), t).data()), farms) << row.who;
    EXPECT_EQ(names(server.get("fields.list", Json(), t).data()), fields) << row.who;
    EXPECT_EQ(names(server.get("analyses.listAll", Json(), t).data()), analyses) << row.who;
    // For members whose portfolio leaves out Carla, her field reads as not found (404) rather than
    // forbidden. The same holds for listing its zones.
    EXPECT_EQ(server.get("fields.get", {{"id", field["Carla"]}}, t).status, row.producers.count("Carla") ? 200 : 404) << row.who;
    EXPECT_EQ(server.get("zones.list", {{"fieldId", field["Carla"]}}, t).status, row.producers.count("Carla") ? 200 : 404) << row.who;
  }
  // The member list reports portfolio sizes and links.
  for (const auto& m : server.get("org.members", Json(), owner.accessToken).data()) {
    // tech holds Ana and Bruno, so its portfolio size is 2.
    if (m.at("userId") == tech.userId) EXPECT_EQ(m.at("carteiraProdutores"), 2);
    if (m.at("userId") == linked.userId) EXPECT_EQ(m.at("tecnicoUserId"), tech.userId);
  }
  // A technician registers a producer and keeps seeing it.
  ASSERT_EQ(server.post("producers.create", {{"nome", "Dario"}}, tech.accessToken).status, 200);
  EXPECT_EQ(names(server.get("producers.list", Json(), tech.accessToken).data()), (std::set<std::string>{"Ana", "Bruno", "Dario"}));
  // Unlinking leaves the collector seeing nothing.
  ASSERT_EQ(server.post("org.setTecnico", {{"userId", linked.userId}, {"tecnicoUserId", nullptr}}, owner.accessToken).status, 200);
  EXPECT_EQ(server.get("producers.list", Json(), linked.accessToken).data(), Json::array());
}

TEST(Platform, OnlyAdministratorsAndTheirOwnLimits) {
  auto& server = sharedServer();
  auto admin = signUp(server, "padmin");
  auto user = signUp(server, "puser");
  // No procedure grants platform administration, so the flag is set straight in the users table
  // through the test's database handle, with the id bound as the named parameter u.
  server.database().direct().with([&](store::Db& db) {
    return db.exec("UPDATE users SET is_platform_admin = 1 WHERE id = :u", {{"u", admin.userId}});
  });
  // A user without the flag is refused with 403 on every platform query and on the tipo change.
  for (const char* proc : {"platform.metricas", "platform.graficos", "platform.usuarios", "platform.organizacoes"})
    EXPECT_EQ(server.get(proc, Json(), user.accessToken).status, 403) << proc;
  EXPECT_EQ(server.post("platform.setOrgTipo", {{"orgId", user.orgId}, {"tipo", "PRODUTOR"}}, user.accessToken).status, 403);

  auto m = server.get("platform.metricas", Json(), admin.accessToken).data();
  for (const char* key : {"usuarios", "usuariosAtivos", "usuariosNovos", "organizacoes", "produtores", "analises",
                          "analisesAssinadas", "ativos7d"})
    EXPECT_TRUE(m.at(key).is_number_integer()) << key;
  // The shared server may hold other accounts, so only a lower bound of this test's two accounts
  // holds.
  EXPECT_GE(m.at("usuariosAtivos"), 2);

  // There are twelve monthly entries. Comparing the first and last labels as strings checks that
  // they run oldest first, and the last label has 7 characters.
  auto meses = server.get("platform.graficos", Json(), admin.accessToken).data().at("meses");
  ASSERT_EQ(meses.size(), 12u);
  EXPECT_LT(meses[0].at("mes").get<std::string>(), meses[11].at("mes").get<std::string>());
  EXPECT_EQ(meses[11].at("mes").get<std::string>().size(), 7u);

  // Searching by the e-mail's first 12 characters reaches into its random part, so exactly one
  // user matches.
  auto found = server.get("platform.usuarios", {{"busca", user.email.substr(0, 12)}}, admin.accessToken).data();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].at("id"), user.userId);
  EXPECT_EQ(found[0].at("ativo"), true);
  EXPECT_EQ(found[0].at("organizacoes")[0].at("role"), "OWNER");
  EXPECT_EQ(server.get("platform.usuarios", {{"busca", "%"}}, admin.accessToken).data(), Json::array()) << "wildcards are literal";

  // The organization list spans every account, so the loop looks for user's own organization and
  // records that it appeared.
  bool seen = false;
  for (const auto& o : server.get("platform.organizacoes", Json(), admin.accessToken).data())
    if (o.at("id") == user.orgId) {
      seen = true;
      EXPECT_EQ(o.at("membros"), 1);
      EXPECT_EQ(o.at("produtores"), 0);
      // An organization from signUp without tipo is PRESTADOR, with one member and no producers.
      EXPECT_EQ(o.at("tipo"), "PRESTADOR");
    }
  EXPECT_TRUE(seen);
  ASSERT_EQ(server.post("platform.setOrgTipo", {{"orgId", user.orgId}, {"tipo", "COOPERATIVA"}}, admin.accessToken).status, 200);
  // The change shows up in auth.me for a token issued before it.
  EXPECT_EQ(server.get("auth.me", Json(), user.accessToken).data().at("orgAtual").at("tipo"), "COOPERATIVA");

  // An administrator cannot disable or demote their own account: both attempts get 403.
  EXPECT_EQ(server.post("platform.setDisabled", {{"userId", admin.userId}, {"disabled", true}}, admin.accessToken).status, 403);
  EXPECT_EQ(server.post("platform.setAdmin", {{"userId", admin.userId}, {"isPlatformAdmin", false}}, admin.accessToken).status, 403);
  ASSERT_EQ(server.post("platform.setDisabled", {{"userId", user.userId}, {"disabled", true}}, admin.accessToken).status, 200);
  // Disabling ends the live session (401) and turns a correct login into 403, distinct from the
  // 401 of a wrong password.
  EXPECT_EQ(server.get("auth.me", Json(), user.accessToken).status, 401);
  EXPECT_EQ(server.post("auth.login", {{"email", user.email}, {"senha", user.senha}}).status, 403);
  ASSERT_EQ(server.post("platform.setDisabled", {{"userId", user.userId}, {"disabled", false}}, admin.accessToken).status, 200);
  // After re-enabling, a platform password reset lets the user sign in with the new password.
  ASSERT_EQ(server.post("platform.resetPassword", {{"userId", user.userId}, {"novaSenha", "plataforma-1"}}, admin.accessToken).status, 200);
  EXPECT_EQ(server.post("auth.login", {{"email", user.email}, {"senha", "plataforma-1"}}).status, 200);
  ASSERT_EQ(server.post("platform.setAdmin", {{"userId", user.userId}, {"isPlatformAdmin", true}}, admin.accessToken).status, 200);
  // An unknown user id gets 404.
  EXPECT_EQ(server.post("platform.setAdmin", {{"userId", "ninguem"}, {"isPlatformAdmin", true}}, admin.accessToken).status, 404);
}

TEST(Tenancy, EveryIdOfAnotherOrganizationIsNotFound) {
  auto& server = sharedServer();
  auto a = signUp(server, "ten-a");
  auto b = signUp(server, "ten-b");
  // A owns a full chain of producer, farm, field, zone set, analysis, schedule and an extra
  // member, whose ids B then tries to use.
  auto prod = server.post("producers.create", {{"nome", "P"}}, a.accessToken).data().at("id");
  auto farm = server.post("farms.create", {{"producerId", prod}, {"nome", "F"}}, a.accessToken).data().at("id");
  auto field = server.post("fields.create", {{"farmId", farm}, {"nome", "T"}}, a.accessToken).data().at("id");
  // An empty geojson object and counts of 1 are enough to create a zone set.
  auto zone = server.post("zones.create", {{"fieldId", field}, {"nome", "Z"}, {"geojson", Json::object()}, {"nZonas", 1}, {"areaHa", 1}},
                          a.accessToken).data().at("id");
  auto analysis = server.post("analyses.save", {{"farmId", farm}, {"fieldId", field}, {"nome", "A"}}, a.accessToken).data().at("id");
  auto schedule = server.post("programacao.create", {{"fieldId", field}, {"dataPrevista", "2026-05-01"}}, a.accessToken).data().at("id");
  auto member = createMember(server, a, "OPERADOR", "ten-member");

  // Each pair is a procedure and an input that points at A's records. Reads, writes and member
  // management must all answer 404 to B, so B cannot even tell that the ids exist. The last entry
  // tries to switch into A's organization, which B does not belong to.
  const std::vector<std::pair<std::string, Json>> attempts = {
      {"zones.list", {{"fieldId", field}}},
      {"zones.get", {{"id", zone}}},
      {"zones.create", {{"fieldId", field}, {"nome", "Z"}, {"geojson", Json::object()}, {"nZonas", 1}, {"areaHa", 1}}},
      {"zones.update", {{"id", zone}, {"nome", "X"}}},
      {"zones.remove", {{"id", zone}}},
      {"analyses.get", {{"id", analysis}}},
      {"analyses.save", {{"id", analysis}, {"farmId", farm}, {"fieldId", field}, {"nome", "X"}}},
      {"analyses.remove", {{"id", analysis}}},
      {"analyses.assinar", {{"id", analysis}}},
      {"analyses.reabrir", {{"id", analysis}}},
      {"analyses.historico", {{"fieldId", field}}},
      {"programacao.list", {{"fieldId", field}}},
      {"programacao.create", {{"fieldId", field}, {"dataPrevista", "2026-05-02"}}},
      {"programacao.remove", {{"id", schedule}}},
      {"campo.registrarColeta", {{"fieldId", field}, {"pontoId", "1"}, {"coletadoEm", "x"}, {"lat", 0}, {"lon", 0}}},
      {"monitoring.serie", {{"fieldId", field}}},
      {"org.updateMemberRole", {{"userId", member.userId}, {"role", "ADMIN"}}},
      {"org.removeMember", {{"userId", member.userId}}},
      {"org.resetMemberPassword", {{"userId", member.userId}, {"novaSenha", "12345678"}}},
      {"org.carteiraGet", {{"userId", member.userId}}},
      {"org.carteiraSet", {{"userId", member.userId}, {"producerIds", Json::array()}}},
      {"org.setTecnico", {{"userId", member.userId}, {"tecnicoUserId", nullptr}}},
      {"auth.switchOrg", {{"orgId", a.orgId}}},
  };
  // Every attempt runs even when one fails, and each is labelled by its procedure.
  for (const auto& [proc, input] : attempts) EXPECT_EQ(server.call(proc, input, b.accessToken).status, 404) << proc;
  // Nothing of A changed.
  EXPECT_EQ(server.get("zones.get", {{"id", zone}}, a.accessToken).data().at("nome"), "Z");
  EXPECT_EQ(server.get("analyses.get", {{"id", analysis}}, a.accessToken).data().at("nome"), "A");
  // Still one schedule: B's create and remove attempts did not touch A's list.
  EXPECT_EQ(server.get("programacao.list", {{"fieldId", field}}, a.accessToken).data().size(), 1u);
  // Still two members: A's owner and the member that B tried to change, remove and reset.
  EXPECT_EQ(server.get("org.members", Json(), a.accessToken).data().size(), 2u);
}

}  // namespace
}  // namespace terralux::test
