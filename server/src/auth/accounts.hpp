#pragma once

#include <optional>
#include <string>

#include "store/database.hpp"

namespace terralux::server::auth {

struct NewAccount {
  std::string userId;
  std::string orgId;
};

//! Creates a user, an organization of the given type and the user's OWNER membership in one
//! transaction. passwordHash is already argon2id. Throws RpcError(CONFLICT) when the e-mail
//! is taken.
NewAccount createAccount(store::Db& db, const std::string& nome, const std::string& email,
                         const std::string& passwordHash, const std::string& orgNome, const std::string& orgTipo);

//! Whether an exception from the database is a unique-key violation.
bool isUniqueViolation(const std::exception& e);

//! Lower-cased, trimmed e-mail as stored.
std::string normaliseEmail(std::string email);

}  // namespace terralux::server::auth
