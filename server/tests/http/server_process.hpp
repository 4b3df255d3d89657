#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <httplib.h>

#include "http/json.hpp"
#include "store/database.hpp"

namespace terralux::test {

using server::Json;
namespace store = server::store;

//! A reply of the server: HTTP status and parsed body.
struct Reply {
  int status = 0;
  Json body;
  std::string text;
  const Json& data() const& { return body.at("result").at("data"); }
  //! By value on a temporary reply, so `for (x : server.get(…).data())` is safe.
  Json data() && { return body.at("result").at("data"); }
  std::string message() const { return body.at("error").at("message").get<std::string>(); }
  std::string code() const { return body.at("error").at("data").at("code").get<std::string>(); }
};

//! A database for one server: a fresh SQLite folder, or a fresh database in the PostgreSQL
//! cluster named by TERRALUX_TEST_DATABASE_URL.
class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  const std::string& dataDir() const { return dataDir_; }
  const std::string& url() const { return url_; }  //!< empty for SQLite
  bool isPostgres() const { return !url_.empty(); }
  //! Direct access for arranging what no procedure does yet and for checking storage.
  store::Database& direct();

 private:
  std::string dataDir_;
  std::string url_;
  std::unique_ptr<store::Database> direct_;
};

//! A real terralux-server process on a free loopback port.
class ServerProcess {
 public:
  explicit ServerProcess(std::shared_ptr<TestDatabase> db, std::map<std::string, std::string> env = {},
                         std::vector<std::string> args = {});
  ~ServerProcess();
  void start();
  //! SIGTERM and wait; returns the exit status.
  int stop();
  //! SIGKILL, as a crash.
  void kill();
  int port() const { return port_; }
  const std::string& firstOutput() const { return output_; }
  TestDatabase& database() { return *db_; }

  Reply call(const std::string& procedure, const Json& input = Json(), const std::string& token = {});
  Reply get(const std::string& procedure, const Json& input = Json(), const std::string& token = {});
  Reply post(const std::string& procedure, const Json& input = Json(), const std::string& token = {});
  httplib::Client client() const;

 private:
  std::shared_ptr<TestDatabase> db_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> args_;
  int pid_ = -1;
  int port_ = 0;
  std::string output_;
};

//! A signed-up user with their tokens.
struct Account {
  std::string email;
  std::string senha;
  std::string accessToken;
  std::string refreshToken;
  std::string userId;
  std::string orgId;
};

//! Registers a new account with a unique e-mail (prefix + random) and reads its session.
Account signUp(ServerProcess& server, const std::string& prefix = "user", const std::string& tipo = "");
//! Adds an existing user to an organization with a role, straight in the database.
void addMember(ServerProcess& server, const std::string& orgId, const std::string& userId, const std::string& role);
//! Signs in and switches to orgId; returns the access token.
std::string tokenFor(ServerProcess& server, const Account& account, const std::string& orgId);
std::string uniqueSuffix();

//! The server shared by the suites that need no settings of their own.
ServerProcess& sharedServer();

}  // namespace terralux::test
