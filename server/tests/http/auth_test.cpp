// Sign-up, sign-in, token renewal and passwords against a real server process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "server_process.hpp"

namespace terralux::test {
namespace {

// Reads each file in the outbox under the server's data directory and skips any whose text lacks
// the "To: <email>" header. From the first match it returns the part after "token=", up to the
// first character outside letters, digits, '_' and '-'. Directory order is unspecified, so with
// several mails for one address any of them may be chosen. Returns an empty string when nothing
// matches; std::filesystem::directory_iterator throws if the outbox does not exist.
std::string readResetToken(ServerProcess& server, const std::string& email) {
  auto outbox = std::filesystem::path(server.database().dataDir()) / "outbox";
  for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.find("To: <" + email + ">") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"(token=([A-Za-z0-9_-]+))"))) return m[1];
  }
  return {};
}

TEST(Auth, RegisterGivesTheSessionRecord) {
  auto& server = sharedServer();
  // The address has two leading spaces, one trailing space and mixed case, so the server has to
  // trim and lowercase it.
  auto email = "  Maria." + uniqueSuffix() + "@Example.COM ";
  auto r = server.post("auth.register",
                       {{"nome", "Maria Silva"}, {"email", email}, {"senha", "12345678"}, {"organizacaoNome", "Fazenda Boa"}});
  ASSERT_EQ(r.status, 200) << r.text;
  auto me = server.get("auth.me", Json(), r.data().at("accessToken"));
  ASSERT_EQ(me.status, 200);
  const auto& s = me.data();
  // substr(2, size - 3) drops the two leading spaces and, since its count ends one short of the
  // end, the single trailing space. Then std::transform lowercases the result, giving the form the
  // server should store.
  std::string expectedEmail = email.substr(2, email.size() - 3);
  std::transform(expectedEmail.begin(), expectedEmail.end(), expectedEmail.begin(), ::tolower);
  EXPECT_EQ(s.at("email"), expectedEmail);
  EXPECT_EQ(s.at("nome"), "Maria Silva");
  EXPECT_EQ(s.at("isPlatformAdmin"), false);
  ASSERT_EQ(s.at("organizacoes").size(), 1u);
  EXPECT_EQ(s.at("organizacoes")[0].at("nome"), "Fazenda Boa");
  // No organizacaoTipo was sent, so PRESTADOR is the type a registration gets by default.
  EXPECT_EQ(s.at("organizacoes")[0].at("tipo"), "PRESTADOR");
  EXPECT_EQ(s.at("orgAtual").at("role"), "OWNER");
  EXPECT_EQ(s.at("orgAtual").at("id"), s.at("organizacoes")[0].at("id"));

  // The same address again, however typed, is a conflict.
  auto again = server.post("auth.register", {{"nome", "Outra"}, {"email", expectedEmail}, {"senha", "abcdefgh"},
                                             {"organizacaoNome", "X"}, {"organizacaoTipo", "COOPERATIVA"}});
  // The stored, normalized address is refused with 409 even though the name, password and
  // organization type all differ.
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.message(), "Este e-mail já está cadastrado.");
}

TEST(Auth, LoginChecksThePassword) {
  auto& server = sharedServer();
  auto a = signUp(server, "login");
  auto wrong = server.post("auth.login", {{"email", a.email}, {"senha", "errada-123"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.message(), "E-mail ou senha incorretos.");
  // An unknown address must give the same status and the same message as a wrong password, so the
  // reply does not tell which of the two failed.
  auto unknown = server.post("auth.login", {{"email", "ninguem-" + uniqueSuffix() + "@example.com"}, {"senha", "x"}});
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(unknown.message(), wrong.message());
  // Padding around the address is trimmed on login as well.
  auto good = server.post("auth.login", {{"email", " " + a.email + " "}, {"senha", a.senha}});
  ASSERT_EQ(good.status, 200);
  EXPECT_EQ(server.get("auth.me", Json(), good.data().at("accessToken")).status, 200);
}

TEST(Auth, RefreshRotatesAndReuseRevokesTheFamily) {
  auto& server = sharedServer();
  auto a = signUp(server, "refresh");
  auto first = server.post("auth.refresh", {{"refreshToken", a.refreshToken}});
  ASSERT_EQ(first.status, 200);
  std::string access2 = first.data().at("accessToken"), refresh2 = first.data().at("refreshToken");
  EXPECT_NE(refresh2, a.refreshToken);
  EXPECT_EQ(server.get("auth.me", Json(), access2).status, 200);
  // A refresh both replaces the refresh token and ends the access token issued with the old one.
  EXPECT_EQ(server.get("auth.me", Json(), a.accessToken).status, 401) << "the replaced access token ends";

  // Replaying the spent token: refused, and the chain that followed it dies too.
  auto replay = server.post("auth.refresh", {{"refreshToken", a.refreshToken}});
  // The spent token is refused, and the access token and refresh token issued from it stop working
  // as well.
  EXPECT_EQ(replay.status, 401);
  EXPECT_EQ(server.get("auth.me", Json(), access2).status, 401);
  EXPECT_EQ(server.post("auth.refresh", {{"refreshToken", refresh2}}).status, 401);

  // A token the server never issued gets the same 401.
  EXPECT_EQ(server.post("auth.refresh", {{"refreshToken", "inventado"}}).status, 401);
}

TEST(Auth, ChangePasswordKeepsThisSessionAndEndsTheOthers) {
  auto& server = sharedServer();
  auto a = signUp(server, "change");
  // A second, independent session for the same user. Only this one should end when the password
  // changes.
  auto other = server.post("auth.login", {{"email", a.email}, {"senha", a.senha}});
  ASSERT_EQ(other.status, 200);
  auto wrong = server.post("auth.changePassword", {{"senhaAtual", "nao-e-esta"}, {"novaSenha", "nova-senha-1"}},
                           a.accessToken);
  // A wrong current password is a 400, not a 401: the caller's session is valid and only the input
  // is rejected.
  EXPECT_EQ(wrong.status, 400);
  auto ok = server.post("auth.changePassword", {{"senhaAtual", a.senha}, {"novaSenha", "nova-senha-1"}}, a.accessToken);
  ASSERT_EQ(ok.status, 200) << ok.text;
  // The session that made the change still works. The other session's access and refresh tokens
  // fail, and only the new password signs in.
  EXPECT_EQ(server.get("auth.me", Json(), a.accessToken).status, 200);
  EXPECT_EQ(server.get("auth.me", Json(), other.data().at("accessToken")).status, 401);
  EXPECT_EQ(server.post("auth.refresh", {{"refreshToken", other.data().at("refreshToken")}}).status, 401);
  EXPECT_EQ(server.post("auth.login", {{"email", a.email}, {"senha", a.senha}}).status, 401);
  EXPECT_EQ(server.post("auth.login", {{"email", a.email}, {"senha", "nova-senha-1"}}).status, 200);
}

TEST(Auth, UpdateProfileRenames) {
  auto& server = sharedServer();
  auto a = signUp(server, "profile");
  // An empty name is rejected, and the reply carries the message shown to the user.
  EXPECT_EQ(server.post("auth.updateProfile", {{"nome", ""}}, a.accessToken).message(), "Informe seu nome");
  ASSERT_EQ(server.post("auth.updateProfile", {{"nome", "José d'Ávila"}}, a.accessToken).status, 200);
  EXPECT_EQ(server.get("auth.me", Json(), a.accessToken).data().at("nome"), "José d'Ávila");
}

TEST(Auth, PasswordResetByMailIsSingleUse) {
  auto& server = sharedServer();
  auto a = signUp(server, "reset");
  auto unknown = server.post("auth.requestPasswordReset", {{"email", "nao-existe-" + uniqueSuffix() + "@example.com"}});
  auto known = server.post("auth.requestPasswordReset", {{"email", a.email}});
  EXPECT_EQ(unknown.status, 200);
  // The whole reply text is compared, not just the status, so the two bodies must match byte for
  // byte.
  EXPECT_EQ(known.text, unknown.text) << "the reply does not tell whether the account exists";

  auto outbox = std::filesystem::path(server.database().dataDir()) / "outbox";
  // Masking with 0777 strips the file-type bits from st_mode. The outbox directory must be 0700
  // and every mail file in it 0600.
  struct stat st {};
  ASSERT_EQ(stat(outbox.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
    ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  auto token = readResetToken(server, a.email);
  ASSERT_FALSE(token.empty());

  // The too-short password fails validation without spending the token, because the same token
  // succeeds on the next request.
  EXPECT_EQ(server.post("auth.resetPassword", {{"token", token}, {"novaSenha", "curta"}}).message(),
            "A senha deve ter ao menos 8 caracteres");
  auto done = server.post("auth.resetPassword", {{"token", token}, {"novaSenha", "redefinida-1"}});
  ASSERT_EQ(done.status, 200) << done.text;
  EXPECT_EQ(server.get("auth.me", Json(), a.accessToken).status, 401) << "old sessions end";
  EXPECT_EQ(server.post("auth.login", {{"email", a.email}, {"senha", "redefinida-1"}}).status, 200);
  // Once used, the token gets a 400, and the password it would have set does not work.
  auto reuse = server.post("auth.resetPassword", {{"token", token}, {"novaSenha", "outra-senha-2"}});
  EXPECT_EQ(reuse.status, 400);
  EXPECT_EQ(server.post("auth.login", {{"email", a.email}, {"senha", "outra-senha-2"}}).status, 401);
}

TEST(Auth, DisabledUserCannotSignInOrRenew) {
  auto& server = sharedServer();
  auto a = signUp(server, "disabled");
  // Writes the disabled flag straight into the database, outside the HTTP API, so the existing
  // tokens were issued before the account was disabled.
  server.database().direct().with([&](store::Db& db) {
    return db.exec("UPDATE users SET disabled = 1 WHERE id = :u", {{"u", a.userId}});
  });
  EXPECT_EQ(server.get("auth.me", Json(), a.accessToken).status, 401);
  EXPECT_EQ(server.post("auth.refresh", {{"refreshToken", a.refreshToken}}).status, 401);
  auto login = server.post("auth.login", {{"email", a.email}, {"senha", a.senha}});
  // A disabled account gets 403 with its own message, where bad credentials get 401.
  EXPECT_EQ(login.status, 403);
  EXPECT_EQ(login.message(), "Esta conta está desativada. Fale com o administrador.");
}

TEST(Auth, SwitchOrgMovesTheSessionToAnotherMembership) {
  auto& server = sharedServer();
  auto a = signUp(server, "switch-a");
  auto b = signUp(server, "switch-b");
  // Adds a to b's organization as VISUALIZADOR directly in the database. a's current session still
  // points at a's own organization.
  addMember(server, b.orgId, a.userId, "VISUALIZADOR");
  // An organization id the user does not belong to is reported as not found.
  EXPECT_EQ(server.post("auth.switchOrg", {{"orgId", "outra"}}, a.accessToken).status, 404);
  auto sw = server.post("auth.switchOrg", {{"orgId", b.orgId}}, a.accessToken);
  ASSERT_EQ(sw.status, 200);
  // The switch returns a new access token. auth.me on that token shows the new organization and
  // role, and both memberships in the list.
  auto me = server.get("auth.me", Json(), sw.data().at("accessToken")).data();
  EXPECT_EQ(me.at("orgAtual").at("id"), b.orgId);
  EXPECT_EQ(me.at("orgAtual").at("role"), "VISUALIZADOR");
  EXPECT_EQ(me.at("organizacoes").size(), 2u);
  // Renewal keeps the organization chosen.
  auto renewed = server.post("auth.refresh", {{"refreshToken", sw.data().at("refreshToken")}});
  // The refresh token from the switch carries the chosen organization into the renewed session.
  EXPECT_EQ(server.get("auth.me", Json(), renewed.data().at("accessToken")).data().at("orgAtual").at("id"), b.orgId);
}

TEST(AuthTimers, AccessTokensExpireAndRenew) {
  // Runs its own server with a one-second access-token lifetime so the shared server's settings
  // are unchanged. The 1500 ms sleep waits past that lifetime.
  ServerProcess server(std::make_shared<TestDatabase>(), {{"TERRALUX_ACCESS_TTL_SECONDS", "1"}});
  auto a = signUp(server, "ttl");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  auto expired = server.get("auth.me", Json(), a.accessToken);
  EXPECT_EQ(expired.status, 401);
  // An expired token is reported with the code UNAUTHORIZED, and the refresh token still renews
  // it.
  EXPECT_EQ(expired.code(), "UNAUTHORIZED");
  auto renewed = server.post("auth.refresh", {{"refreshToken", a.refreshToken}});
  ASSERT_EQ(renewed.status, 200);
  EXPECT_EQ(server.get("auth.me", Json(), renewed.data().at("accessToken")).status, 200);
}

TEST(AuthTimers, LoginFailuresAreRateLimitedPerAccountAndAddress) {
  // A separate server with a limit of three failures, so its counters cannot affect other tests.
  ServerProcess server(std::make_shared<TestDatabase>(), {{"TERRALUX_LOGIN_MAX_FAILURES", "3"}});
  auto a = signUp(server, "limited");
  // After three wrong passwords even the right one gets 429, so the limit is checked before the
  // password.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(server.post("auth.login", {{"email", a.email}, {"senha", "errada!!"}}).status, 401);
  auto blocked = server.post("auth.login", {{"email", a.email}, {"senha", a.senha}});
  EXPECT_EQ(blocked.status, 429);
  EXPECT_EQ(blocked.code(), "TOO_MANY_REQUESTS");
  EXPECT_EQ(blocked.message(), "Muitas tentativas de entrar sem sucesso. Aguarde alguns minutos e tente novamente.");
  // The address is now over the limit too, for any other account.
  auto b = signUp(server, "other");
  EXPECT_EQ(server.post("auth.login", {{"email", b.email}, {"senha", b.senha}}).status, 429);
}

TEST(AuthAdmin, MakeAdminAndDemoAccountFromTheCommandLine) {
  auto db = std::make_shared<TestDatabase>();
  std::string password;
  {
    // --ensure-demo prints the demo credentials before the listening line, and firstOutput keeps
    // that text, so the regex can take the address and password from it.
    ServerProcess server(db, {}, {"--ensure-demo"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(server.firstOutput(), m, std::regex(R"(e-mail (\S+), senha (\S+))")))
        << server.firstOutput();
    EXPECT_EQ(m[1], "demo@terralux.local");
    password = m[2];
    EXPECT_EQ(server.post("auth.login", {{"email", "demo@terralux.local"}, {"senha", password}}).status, 200);
    // Each server is stopped inside its block, so the next start on the same database runs alone.
    EXPECT_EQ(server.stop(), 0);
  }
  {
    // A second start finds users and creates nothing.
    ServerProcess server(db, {}, {"--ensure-demo"});
    // The second start on the same database prints no password, so no demo account is created
    // again.
    EXPECT_EQ(server.firstOutput().find("senha"), std::string::npos);
    EXPECT_EQ(server.stop(), 0);
  }
  // Runs the binary directly with --make-admin; the environment variable wins over the path
  // compiled into the test.
  std::string bin = std::getenv("TERRALUX_SERVER_BIN") ? std::getenv("TERRALUX_SERVER_BIN") : TERRALUX_SERVER_BIN;
  // The values are wrapped in single quotes for the shell that std::system starts.
  std::string env = "TERRALUX_DATA_DIR='" + db->dataDir() + "' TERRALUX_DATABASE_URL='" + db->url() + "' ";
  // On POSIX, std::system returns the raw wait status, so 256 means the command exited with code 1
  // for an unknown address.
  EXPECT_EQ(std::system((env + bin + " --make-admin ninguem@example.com >/dev/null 2>&1").c_str()), 256);
  // The uppercased demo address succeeds with exit code 0, so --make-admin matches addresses
  // regardless of case.
  EXPECT_EQ(std::system((env + bin + " --make-admin DEMO@terralux.local >/dev/null").c_str()), 0);
  ServerProcess server(db);
  auto login = server.post("auth.login", {{"email", "demo@terralux.local"}, {"senha", password}});
  // A server started again on the same database shows the flag in a fresh session.
  EXPECT_EQ(server.get("auth.me", Json(), login.data().at("accessToken")).data().at("isPlatformAdmin"), true);
}

}  // namespace
}  // namespace terralux::test
