/*
 * Test harness that runs the real server binary as a child process and talks to it over HTTP.
 * TestDatabase owns a temporary data directory and, when TERRALUX_TEST_DATABASE_URL is set, a
 * freshly created PostgreSQL database; ServerProcess forks the binary with its environment pointed
 * at that storage and reads stdout until the listening line gives the port. get, post and call
 * send tRPC-style requests to "/trpc/<procedure>" and wrap the reply in Reply. signUp, addMember
 * and tokenFor build accounts and memberships for the tests, and sharedServer keeps one process
 * alive for every test that does not need its own settings. After kill or stop, start can launch
 * the binary again on the same TestDatabase.
 */
#include "server_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

namespace terralux::test {

namespace {

// Uses the environment variable only when it is set and not empty; otherwise the path compiled
// into the test.
std::string serverBinary() {
  const char* bin = std::getenv("TERRALUX_SERVER_BIN");
  return bin && *bin ? bin : TERRALUX_SERVER_BIN;
}

std::string replaceDatabaseName(const std::string& url, const std::string& name) {
  auto q = url.find('?');
  auto base = url.substr(0, q);
  auto rest = q == std::string::npos ? "" : url.substr(q);
  auto slash = base.find('/', base.find("://") + 3);
  return (slash == std::string::npos ? base : base.substr(0, slash)) + "/" + name + rest;
}

}  // namespace

std::string uniqueSuffix() {
  // sodium_init has to run before randombytes_buf. The static runs it once, on the first call.
  static bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char b[6];
  randombytes_buf(b, sizeof b);
  // Six random bytes become 12 hex characters; the 13th byte holds sodium_bin2hex's terminating
  // NUL.
  char hex[13];
  sodium_bin2hex(hex, sizeof hex, b, sizeof b);
  return hex;
}

TestDatabase::TestDatabase() {
  dataDir_ = (std::filesystem::temp_directory_path() / ("terralux-test-" + uniqueSuffix())).string();
  std::filesystem::create_directories(dataDir_);
  // When a base PostgreSQL URL is given, a new database named tlx_ plus a random suffix is created
  // through it, and url_ points at that database. Otherwise url_ is not assigned here.
  if (const char* base = std::getenv("TERRALUX_TEST_DATABASE_URL"); base && *base) {
    std::string name = "tlx_" + uniqueSuffix();
    store::Database admin(base, "", 1);
    admin.with([&](store::Db& db) { return db.exec("CREATE DATABASE " + name); });  // name is ours, not input
    url_ = replaceDatabaseName(base, name);
  }
}

TestDatabase::~TestDatabase() {
  // The direct connection is closed before the data directory is deleted. Errors from remove_all
  // go to ec instead of throwing from the destructor.
  direct_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dataDir_, ec);
}

store::Database& TestDatabase::direct() {
  // Opened on first use and then reused, on url_ or on terralux.db inside the data directory.
  if (!direct_)
    direct_ = std::make_unique<store::Database>(url_, (std::filesystem::path(dataDir_) / "terralux.db").string(), 1);
  return *direct_;
}

ServerProcess::ServerProcess(std::shared_ptr<TestDatabase> db, std::map<std::string, std::string> env,
                             std::vector<std::string> args)
    : db_(std::move(db)), env_(std::move(env)), args_(std::move(args)) {
  start();
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) stop();
}

void ServerProcess::start() {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  // In the child, stdout goes to the pipe and the environment is set before execv. If exec fails,
  // _exit(127) closes the pipe, and the parent's read loop throws with whatever was read.
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // Port 0 makes the server take any free port, which is then read from its listening line.
    setenv("TERRALUX_LISTEN", "127.0.0.1:0", 1);
    setenv("TERRALUX_DATA_DIR", db_->dataDir().c_str(), 1);
    if (db_->isPostgres()) setenv("TERRALUX_DATABASE_URL", db_->url().c_str(), 1);
    else unsetenv("TERRALUX_DATABASE_URL");
    unsetenv("TERRALUX_SMTP_URL");
    // Entries in env_ are applied last, so a test can override any of the variables above.
    for (const auto& [k, v] : env_) setenv(k.c_str(), v.c_str(), 1);
    std::vector<std::string> argv = {serverBinary()};
    argv.insert(argv.end(), args_.begin(), args_.end());
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  close(out[1]);
  // Reads until the listening line; everything before it (the demo password) is kept.
  output_.clear();
  std::regex listening(R"(ouvindo em http://127\.0\.0\.1:(\d+))");
  std::smatch m;
  char buf[512];
  // Appends 512-byte chunks until the listening line appears. EOF or a read error means the child
  // ended, and the text collected so far goes into the exception.
  while (!std::regex_search(output_, m, listening)) {
    auto n = read(out[0], buf, sizeof buf);
    if (n <= 0) {
      close(out[0]);
      throw std::runtime_error("terralux-server ended before listening: " + output_);
    }
    output_.append(buf, static_cast<std::size_t>(n));
  }
  port_ = std::stoi(m[1]);
  // Later output is not read; keep the pipe from filling by handing it to a drain thread.
  std::thread([fd = out[0]] {
    char sink[512];
    while (read(fd, sink, sizeof sink) > 0) {
    }
    close(fd);
  }).detach();
}

// Sends SIGTERM and waits. Returns the exit code, or 128 plus the signal number when a signal
// ended the process. Returns -1 if nothing is running.
int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// SIGKILL allows no clean shutdown. The process is reaped, and pid_ is reset so start can launch
// it again.
void ServerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

httplib::Client ServerProcess::client() const {
  // A new client for every request, with a 30-second read timeout.
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(30, 0);
  return c;
}

namespace {
Reply toReply(const httplib::Result& res) {
  // A transport failure throws; the crash test relies on this to notice the server has died. With
  // exceptions turned off, non-JSON bodies parse to a discarded value instead of throwing, and the
  // raw text is still kept.
  if (!res) throw std::runtime_error("request failed: " + httplib::to_string(res.error()));
  Reply r;
  r.status = res->status;
  r.text = res->body;
  r.body = Json::parse(res->body, nullptr, false);
  return r;
}

httplib::Headers authHeaders(const std::string& token) {
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + token}};
}
}  // namespace

Reply ServerProcess::get(const std::string& procedure, const Json& input, const std::string& token) {
  auto c = client();
  std::string path = "/trpc/" + procedure;
  // A null input sends no query string; any other input is JSON-encoded into the input parameter.
  if (!input.is_null()) path += "?input=" + httplib::detail::encode_query_param(input.dump());
  return toReply(c.Get(path, authHeaders(token)));
}

Reply ServerProcess::post(const std::string& procedure, const Json& input, const std::string& token) {
  auto c = client();
  return toReply(c.Post("/trpc/" + procedure, authHeaders(token), input.is_null() ? "" : input.dump(),
                        "application/json"));
}

Reply ServerProcess::call(const std::string& procedure, const Json& input, const std::string& token) {
  // Procedures ending in one of these suffixes are sent as GET; "fields.get" ends in ".get".
  // Anything else, such as "fields.remove", is sent as POST. The name must be longer than the
  // suffix.
  static const std::vector<std::string> queries = {
      ".me", ".list", ".get", ".members", ".carteiraGet", ".getBranding", ".getConfig", ".metricas",
      ".graficos", ".usuarios", ".organizacoes", ".listAll", ".historico", ".responsaveis", ".serie", ".imagem"};
  for (const auto& q : queries)
    if (procedure.size() > q.size() && procedure.compare(procedure.size() - q.size(), q.size(), q) == 0)
      return get(procedure, input, token);
  return post(procedure, input, token);
}

// Registers with a random address and password and keeps both for later logins. auth.me then
// supplies the user id and the current organization id. Throws if registration fails.
Account signUp(ServerProcess& server, const std::string& prefix, const std::string& tipo) {
  Account a;
  a.email = prefix + "-" + uniqueSuffix() + "@example.com";
  a.senha = "senha-" + uniqueSuffix();
  Json input = {{"nome", "Pessoa " + prefix}, {"email", a.email}, {"senha", a.senha},
                {"organizacaoNome", "Org " + prefix}};
  if (!tipo.empty()) input["organizacaoTipo"] = tipo;
  auto r = server.post("auth.register", input);
  if (r.status != 200) throw std::runtime_error("register failed: " + r.text);
  a.accessToken = r.data().at("accessToken");
  a.refreshToken = r.data().at("refreshToken");
  auto me = server.get("auth.me", Json(), a.accessToken);
  a.userId = me.data().at("id");
  a.orgId = me.data().at("orgAtual").at("id");
  return a;
}

void addMember(ServerProcess& server, const std::string& orgId, const std::string& userId, const std::string& role) {
  // Inserts the membership straight into the database, with no API call or role check.
  server.database().direct().with([&](store::Db& db) {
    return db.exec("INSERT INTO memberships (org_id, user_id, role, created_at) VALUES (:o, :u, :r, 1)",
                   {{"o", orgId}, {"u", userId}, {"r", role}});
  });
}

// Logs in to get a fresh session, then switches it to orgId and returns the new access token.
// Either step failing throws with the reply body.
std::string tokenFor(ServerProcess& server, const Account& account, const std::string& orgId) {
  auto login = server.post("auth.login", {{"email", account.email}, {"senha", account.senha}});
  if (login.status != 200) throw std::runtime_error("login failed: " + login.text);
  auto sw = server.post("auth.switchOrg", {{"orgId", orgId}}, login.data().at("accessToken"));
  if (sw.status != 200) throw std::runtime_error("switchOrg failed: " + sw.text);
  return sw.data().at("accessToken");
}

ServerProcess& sharedServer() {
  // Built on first call and shared by every test that uses it in this test binary. Records from
  // earlier tests stay, so tests isolate themselves through new accounts.
  static ServerProcess server(std::make_shared<TestDatabase>());
  return server;
}

}  // namespace terralux::test
