/*
 * Session tokens stored by hash in one tokens table. issueTokens writes an access row and a
 * refresh row sharing a family id. authenticate resolves an access token to a Caller with fresh
 * user and membership data. refreshTokens rotates a refresh token within its family, marking each
 * refresh token used once, while a second use revokes the family. Timestamps come from nowMs,
 * which never repeats within the process.
 */
#include "auth/sessions.hpp"

#include <atomic>
#include <chrono>

#include "auth/tokens.hpp"
#include "http/rpc_error.hpp"

namespace terralux::server::auth {

using store::Db;

long long nowMs() {
  // Strictly increasing within the process, so "most recent" never ties between two writes.
  static std::atomic<long long> last{0};
  long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  long long prev = last.load();
  while (true) {
    // e.g. two calls within millisecond 1000 return 1000 and 1001, and a clock that steps back
    // keeps counting up from the last value. A failed compare-exchange reloads prev and retries.
    long long next = now > prev ? now : prev + 1;
    if (last.compare_exchange_weak(prev, next)) return next;
  }
}

TokenPair issueTokens(Db& db, const std::string& userId, const std::optional<std::string>& orgId,
                      const TokenLifetimes& lifetimes, std::string familyId) {
  // A fresh family id starts a session, and refreshTokens passes the old one to continue it.
  if (familyId.empty()) familyId = newId();
  TokenPair pair{randomToken(), randomToken()};
  auto now = nowMs();
  const std::string insert =
      "INSERT INTO tokens (token_hash, kind, user_id, org_id, family_id, expires_at, created_at) "
      "VALUES (:h, :k, :u, :o, :f, :e, :c)";
  db.exec(insert, {{"h", hashToken(pair.accessToken)}, {"k", std::string("access")}, {"u", userId},
                   {"o", store::nullable(orgId)}, {"f", familyId},
                   {"e", now + lifetimes.accessSeconds * 1000LL}, {"c", now}});
  db.exec(insert, {{"h", hashToken(pair.refreshToken)}, {"k", std::string("refresh")}, {"u", userId},
                   {"o", store::nullable(orgId)}, {"f", familyId},
                   {"e", now + lifetimes.refreshSeconds * 1000LL}, {"c", now}});
  return pair;
}

std::optional<Caller> authenticate(Db& db, const std::string& accessToken) {
  // The LEFT JOINs keep the token valid when the membership is gone. orgId then comes back empty,
  // because it is read from the membership row, not from the token.
  auto row = db.queryOne(
      "SELECT u.id, u.email, u.nome, u.is_platform_admin, t.family_id, m.org_id, o.tipo, m.role, "
      "m.tecnico_user_id FROM tokens t JOIN users u ON u.id = t.user_id "
      "LEFT JOIN memberships m ON m.org_id = t.org_id AND m.user_id = t.user_id "
      "LEFT JOIN organizations o ON o.id = m.org_id "
      "WHERE t.token_hash = :h AND t.kind = 'access' AND t.revoked_at IS NULL AND t.expires_at > :now "
      "AND u.disabled = 0",
      {{"h", hashToken(accessToken)}, {"now", nowMs()}});
  if (!row) return std::nullopt;
  Caller c;
  c.userId = row->text(0);
  c.email = row->text(1);
  c.nome = row->text(2);
  c.isPlatformAdmin = row->integer(3) != 0;
  c.familyId = row->text(4);
  c.orgId = row->optText(5);
  // Without a membership, tipo and role fall back to empty strings, which roleAtLeast ranks as
  // unknown.
  c.orgTipo = row->optText(6).value_or("");
  c.role = row->optText(7).value_or("");
  c.tecnicoUserId = row->optText(8);
  return c;
}

TokenPair refreshTokens(Db& db, const std::string& refreshToken, const TokenLifetimes& lifetimes) {
  enum class Outcome { Renewed, Invalid, Reused };
  // Stays Invalid on every early return. The lambda returns rather than throws, so the revocations
  // made along the way are not inside a throwing transaction.
  Outcome outcome = Outcome::Invalid;
  TokenPair pair;
  db.transaction([&] {
    auto hash = hashToken(refreshToken);
    auto row = db.queryOne(
        "SELECT t.user_id, t.org_id, t.family_id, t.expires_at, t.used_at, t.revoked_at, u.disabled "
        "FROM tokens t JOIN users u ON u.id = t.user_id WHERE t.token_hash = :h AND t.kind = 'refresh'",
        {{"h", hash}});
    // A missing, revoked or expired refresh token gives up without any change.
    if (!row || !row->isNull(5) || row->integer(3) <= nowMs()) return;
    auto userId = row->text(0);
    auto familyId = row->text(2);
    // A disabled user loses every session and gets Invalid.
    if (row->integer(6) != 0) {
      revokeUserSessions(db, userId);
      return;
    }
    // Spent before: someone holds a copy of this chain, so the whole family goes.
    if (!row->isNull(4) ||
        db.exec("UPDATE tokens SET used_at = :now WHERE token_hash = :h AND used_at IS NULL",
                {{"now", nowMs()}, {"h", hash}}) != 1) {
      // The conditional UPDATE succeeds for only one of two concurrent refreshes with the same
      // token. The other one, like a token already marked used, revokes the family and ends as
      // Reused.
      revokeFamily(db, familyId);
      outcome = Outcome::Reused;
      return;
    }
    // The organization stays the same unless the user has left it meanwhile.
    std::optional<std::string> orgId = row->optText(1);
    // If the membership is gone, the user's default organization is taken, which may be none.
    if (orgId && !db.queryOne("SELECT 1 FROM memberships WHERE org_id = :o AND user_id = :u",
                              {{"o", *orgId}, {"u", userId}}))
      orgId = defaultOrganization(db, userId);
    // Older access tokens of the family stop working, so only the new pair is live.
    db.exec("UPDATE tokens SET revoked_at = :now WHERE family_id = :f AND kind = 'access' AND revoked_at IS NULL",
            {{"now", nowMs()}, {"f", familyId}});
    // Reuses familyId, so the chain continues and a later reuse can still revoke all of it.
    pair = issueTokens(db, userId, orgId, lifetimes, familyId);
    db.exec("UPDATE users SET last_login_at = :t WHERE id = :u", {{"t", nowMs()}, {"u", userId}});
    outcome = Outcome::Renewed;
  });
  if (outcome == Outcome::Renewed) return pair;
  // Invalid and Reused both end here with one message, so the client cannot tell them apart.
  throw RpcError(ErrorCode::Unauthorized, "Sessão expirada. Entre novamente.");
}

void revokeUserSessions(Db& db, const std::string& userId, const std::string& keepFamily) {
  // With the default empty keepFamily, "<> :keep" matches every family, because families made by
  // issueTokens are never empty.
  db.exec("UPDATE tokens SET revoked_at = :now WHERE user_id = :u AND revoked_at IS NULL AND family_id <> :keep",
          {{"now", nowMs()}, {"u", userId}, {"keep", keepFamily}});
}

void revokeFamily(Db& db, const std::string& familyId) {
  db.exec("UPDATE tokens SET revoked_at = :now WHERE family_id = :f AND revoked_at IS NULL",
          {{"now", nowMs()}, {"f", familyId}});
}

std::optional<std::string> defaultOrganization(Db& db, const std::string& userId) {
  auto row = db.queryOne(
      "SELECT org_id FROM memberships WHERE user_id = :u ORDER BY created_at, org_id LIMIT 1", {{"u", userId}});
  if (!row) return std::nullopt;
  return row->text(0);
}

}  // namespace terralux::server::auth
