#pragma once

#include <string>

namespace terralux::server::auth {

//! argon2id with libsodium's interactive limits. At most two hashes run at once, so a
//! flood of sign-ins queues instead of exhausting memory (64 MiB each).
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);
//! Spends the same time as a real check; used when the account does not exist so timing
//! does not tell which e-mails are registered.
void verifyAgainstDummy(const std::string& password);

}  // namespace terralux::server::auth
