#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "auth/sessions.hpp"
#include "http/json.hpp"
#include "http/rpc_error.hpp"
#include "settings.hpp"
#include "store/database.hpp"

namespace terralux::server {

class Mailer;

//! What a handler sees of its request.
struct Context {
  store::Db& db;
  const Settings& settings;
  Mailer& mailer;
  const Json& input;  //!< already checked against the procedure's rules
  std::optional<auth::Caller> caller;
  std::string clientAddress;
  //! Stored JSON text placed into the reply as it is, without parsing it again.
  std::function<Json(const std::string&)> raw;

  const auth::Caller& user() const { return *caller; }
  const std::string& orgId() const { return *caller->orgId; }
  auth::TokenLifetimes lifetimes() const { return {settings.accessTtlSeconds, settings.refreshTtlSeconds}; }

  std::string str(const char* field) const { return input.at(field).get<std::string>(); }
  std::optional<std::string> optStr(const char* field) const {
    auto it = input.find(field);
    if (it == input.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
  }
  bool has(const char* field) const { return input.contains(field); }
};

//! Who may call a procedure.
struct Access {
  enum class Level { Public, User, Member, PlatformAdmin };
  Level level;
  std::string minRole;  //!< for Member
};

inline Access publicAccess() { return {Access::Level::Public, {}}; }
inline Access signedIn() { return {Access::Level::User, {}}; }
inline Access member(std::string minRole) { return {Access::Level::Member, std::move(minRole)}; }
inline Access platformAdmin() { return {Access::Level::PlatformAdmin, {}}; }

using Handler = std::function<Json(Context&)>;

struct Procedure {
  Access access;
  Handler handler;
  //! Hashes a password (~90 ms, 64 MiB): such calls queue before taking a database
  //! connection, so a sign-in flood cannot hold every connection while it waits.
  bool hashesPassword = false;
};

//! Handlers by "router.procedure"; each router file adds its own.
using ProcedureTable = std::map<std::string, Procedure>;

void registerAuthRouter(ProcedureTable& table);
void registerOrgRouter(ProcedureTable& table);
void registerProducersRouter(ProcedureTable& table);
void registerFarmsRouter(ProcedureTable& table);
void registerFieldsRouter(ProcedureTable& table);
void registerZonesRouter(ProcedureTable& table);
void registerAnalysesRouter(ProcedureTable& table);
void registerProgramacaoRouter(ProcedureTable& table);
void registerMonitoringRouter(ProcedureTable& table);
void registerPlatformRouter(ProcedureTable& table);
void registerCampoRouter(ProcedureTable& table);

//! Every implemented procedure. Procedures with input rules but no handler yet answer
//! NOT_FOUND "não implementado".
const ProcedureTable& procedureTable();

//! Success reply data of mutations that return nothing in particular.
inline Json ok() { return Json{{"ok", true}}; }

}  // namespace terralux::server
