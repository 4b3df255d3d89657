#pragma once

#include <string>

namespace terralux::server::auth {

//! 32 random bytes, URL-safe base64 without padding.
std::string randomToken();
//! SHA-256 of a token, hex; the only form in which tokens are stored.
std::string hashToken(const std::string& token);
//! A random record id (UUID version 4 text).
std::string newId();
//! A readable random password for generated accounts.
std::string randomPassword();

}  // namespace terralux::server::auth
