#pragma once

#include <optional>
#include <string>

#include "store/database.hpp"

namespace terralux::server::auth {

//! Who made a request, resolved from the access token on every call (roles and the
//! disabled flag are read fresh, so a change applies at once).
struct Caller {
  std::string userId;
  std::string email;
  std::string nome;
  bool isPlatformAdmin = false;
  std::string familyId;
  std::optional<std::string> orgId;  //!< absent when the user belongs to no organization
  std::string orgTipo;
  std::string role;                  //!< the user's role in orgId; empty without one
  std::optional<std::string> tecnicoUserId;
};

struct TokenPair {
  std::string accessToken;
  std::string refreshToken;
};

struct TokenLifetimes {
  int accessSeconds;
  int refreshSeconds;
};

long long nowMs();

//! Starts (familyId empty) or continues a family with a new access/refresh pair.
TokenPair issueTokens(store::Db& db, const std::string& userId, const std::optional<std::string>& orgId,
                      const TokenLifetimes& lifetimes, std::string familyId = {});

//! The caller behind an access token, or nothing when it is unknown, expired, revoked or
//! its user is disabled.
std::optional<Caller> authenticate(store::Db& db, const std::string& accessToken);

//! Rotates a refresh token. A token already spent revokes its whole family. Throws
//! RpcError(UNAUTHORIZED) when the token cannot be renewed.
TokenPair refreshTokens(store::Db& db, const std::string& refreshToken, const TokenLifetimes& lifetimes);

//! Revokes every token of the user, except the family keepFamily when given.
void revokeUserSessions(store::Db& db, const std::string& userId, const std::string& keepFamily = {});
void revokeFamily(store::Db& db, const std::string& familyId);

//! The organization a new sign-in starts in: the user's oldest membership.
std::optional<std::string> defaultOrganization(store::Db& db, const std::string& userId);

}  // namespace terralux::server::auth
