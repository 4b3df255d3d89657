/*
 * Account sign-up storage. createAccount writes the user, their organization and an OWNER
 * membership in one transaction. A taken e-mail becomes a Conflict RpcError, whether the pre-check
 * finds it or the unique key catches a concurrent sign-up. normaliseEmail gives the form in which
 * e-mails are compared, and isUniqueViolation recognises unique-key errors by their message text.
 */
#include "auth/accounts.hpp"

#include <algorithm>

#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "http/rpc_error.hpp"

namespace terralux::server::auth {

bool isUniqueViolation(const std::exception& e) {
  std::string what = e.what();
  // Only these two wordings are matched, so a driver that reports unique violations any other way
  // is not recognised.
  return what.find("UNIQUE constraint failed") != std::string::npos ||
         what.find("duplicate key value") != std::string::npos;
}

std::string normaliseEmail(std::string email) {
  auto b = email.find_first_not_of(" \t\r\n");
  auto e = email.find_last_not_of(" \t\r\n");
  email = b == std::string::npos ? "" : email.substr(b, e - b + 1);
  std::transform(email.begin(), email.end(), email.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return email;
}

NewAccount createAccount(store::Db& db, const std::string& nome, const std::string& email,
                         const std::string& passwordHash, const std::string& orgNome, const std::string& orgTipo) {
  // Both ids are made before the transaction so they can be returned, and the same ids go into all
  // three rows.
  NewAccount account{newId(), newId()};
  auto now = nowMs();
  try {
    db.transaction([&] {
      if (db.queryOne("SELECT 1 FROM users WHERE email = :e", {{"e", email}}))
        throw RpcError(ErrorCode::Conflict, "Este e-mail já está cadastrado.");
      db.exec("INSERT INTO users (id, email, nome, password_hash, created_at) VALUES (:id, :e, :n, :p, :t)",
              {{"id", account.userId}, {"e", email}, {"n", nome}, {"p", passwordHash}, {"t", now}});
      db.exec("INSERT INTO organizations (id, nome, tipo, created_at) VALUES (:id, :n, :tipo, :t)",
              {{"id", account.orgId}, {"n", orgNome}, {"tipo", orgTipo}, {"t", now}});
      db.exec("INSERT INTO memberships (org_id, user_id, role, created_at) VALUES (:o, :u, 'OWNER', :t)",
              {{"o", account.orgId}, {"u", account.userId}, {"t", now}});
    });
  } catch (const RpcError&) {
    // RpcErrors, such as the pre-check's Conflict, pass through unchanged.
    throw;
  } catch (const std::exception& e) {
    // Two sign-ups with one e-mail at the same moment: the second meets the unique key.
    if (isUniqueViolation(e)) throw RpcError(ErrorCode::Conflict, "Este e-mail já está cadastrado.");
    throw;
  }
  return account;
}

}  // namespace terralux::server::auth
