// auth.*: sign-up, sign-in, token renewal, the session record, profile and passwords.
#include <fmt/format.h>

#include "auth/accounts.hpp"
#include "auth/mailer.hpp"
#include "auth/passwords.hpp"
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/context.hpp"

namespace terralux::server {

namespace {

// Builds the reply shape shared by login, registerAccount, refresh and switchOrg, so every call
// that hands out tokens answers with the same two keys.
Json tokensJson(const auth::TokenPair& pair) {
  return {{"accessToken", pair.accessToken}, {"refreshToken", pair.refreshToken}};
}

// Lists every organization the caller belongs to, ordered by when each membership was created,
// with ties broken by org id. The entry that matches the caller's current org is copied into
// orgAtual.
Json me(Context& ctx) {
  const auto& c = ctx.user();
  Json orgs = Json::array();
  Json current;
  for (const auto& row : ctx.db.query(
           "SELECT o.id, o.nome, o.tipo, m.role FROM memberships m JOIN organizations o ON o.id = m.org_id "
           "WHERE m.user_id = :u ORDER BY m.created_at, o.id",
           {{"u", c.userId}})) {
    Json org = {{"id", row.text(0)}, {"nome", row.text(1)}, {"tipo", row.text(2)}, {"role", row.text(3)}};
    // Only an org whose id equals the session's orgId becomes current. If the session has no org,
    // or that org is no longer among the memberships, current stays null and orgAtual is left out
    // of the reply.
    if (c.orgId && *c.orgId == row.text(0)) current = org;
    orgs.push_back(std::move(org));
  }
  Json sessao = {{"id", c.userId}, {"nome", c.nome}, {"email", c.email}, {"isPlatformAdmin", c.isPlatformAdmin},
                 {"organizacoes", orgs}};
  if (!current.is_null()) sessao["orgAtual"] = current;
  return sessao;
}

// Counts only failed attempts newer than the window, separately for the e-mail and for the client
// address. Example: with loginWindowSeconds 300 the cut-off is now minus 300000 ms.
void checkLoginRate(Context& ctx, const std::string& email) {
  auto since = auth::nowMs() - ctx.settings.loginWindowSeconds * 1000LL;
  auto byEmail = ctx.db.queryOne("SELECT COUNT(*) FROM login_attempts WHERE email = :e AND at > :s AND succeeded = 0",
                                 {{"e", email}, {"s", since}});
  auto byAddress = ctx.db.queryOne(
      "SELECT COUNT(*) FROM login_attempts WHERE address = :a AND at > :s AND succeeded = 0",
      {{"a", ctx.clientAddress}, {"s", since}});
  // Reaching the limit on either count is enough to refuse. With loginMaxFailures 5, the sixth try
  // after five recent failures is rejected here, before any password is checked, so even a correct
  // password is refused until old failures fall out of the window.
  if (byEmail->integer(0) >= ctx.settings.loginMaxFailures || byAddress->integer(0) >= ctx.settings.loginMaxFailures)
    throw RpcError(ErrorCode::TooManyRequests,
                   "Muitas tentativas de entrar sem sucesso. Aguarde alguns minutos e tente novamente.");
}

// Only failures are written, always with succeeded 0, so a successful sign-in never adds a row.
void recordFailure(Context& ctx, const std::string& email) {
  auto now = auth::nowMs();
  // Old attempts no longer count; dropping them keeps the table small.
  ctx.db.exec("DELETE FROM login_attempts WHERE at < :old", {{"old", now - 24LL * 3600 * 1000}});
  ctx.db.exec("INSERT INTO login_attempts (email, address, succeeded, at) VALUES (:e, :a, 0, :t)",
              {{"e", email}, {"a", ctx.clientAddress}, {"t", now}});
}

Json login(Context& ctx) {
  auto email = ctx.str("email");
  auto senha = ctx.str("senha");
  // The rate check runs before the user lookup and hashing, so a blocked caller costs no password
  // work.
  checkLoginRate(ctx, email);
  auto row = ctx.db.queryOne("SELECT id, password_hash, disabled FROM users WHERE email = :e", {{"e", email}});
  bool good = false;
  // When no user matches, the supplied password still goes through verifyAgainstDummy. good stays
  // false, so an unknown e-mail and a wrong password get the same Unauthorized reply and are both
  // recorded as failures.
  if (row) good = auth::verifyPassword(row->text(1), senha);
  else auth::verifyAgainstDummy(senha);
  if (!good) {
    recordFailure(ctx, email);
    throw RpcError(ErrorCode::Unauthorized, "E-mail ou senha incorretos.");
  }
  // The disabled flag is checked only after the password has verified, so only someone who knows
  // the password learns that the account is disabled.
  if (row->integer(2) != 0) throw RpcError(ErrorCode::Forbidden, "Esta conta está desativada. Fale com o administrador.");
  auto userId = row->text(0);
  auth::TokenPair pair;
  // The last_login_at stamp and token issuance share one transaction, so they commit together or
  // not at all.
  ctx.db.transaction([&] {
    ctx.db.exec("UPDATE users SET last_login_at = :t WHERE id = :u", {{"t", auth::nowMs()}, {"u", userId}});
    pair = auth::issueTokens(ctx.db, userId, auth::defaultOrganization(ctx.db, userId), ctx.lifetimes());
  });
  return tokensJson(pair);
}

// Rejects an e-mail that already has a user, then hashes the password and creates the account
// together with its organization. The new user is signed straight into that organization.
Json registerAccount(Context& ctx) {
  auto email = ctx.str("email");
  if (ctx.db.queryOne("SELECT 1 FROM users WHERE email = :e", {{"e", email}}))
    throw RpcError(ErrorCode::Conflict, "Este e-mail já está cadastrado.");
  // The password is hashed before createAccount is called, so a hashing failure leaves nothing
  // written.
  auto hash = auth::hashPassword(ctx.str("senha"));
  auto account = auth::createAccount(ctx.db, ctx.str("nome"), email, hash, ctx.str("organizacaoNome"),
                                     ctx.str("organizacaoTipo"));
  auth::TokenPair pair;
  ctx.db.transaction([&] {
    ctx.db.exec("UPDATE users SET last_login_at = :t WHERE id = :u", {{"t", auth::nowMs()}, {"u", account.userId}});
    pair = auth::issueTokens(ctx.db, account.userId, account.orgId, ctx.lifetimes());
  });
  return tokensJson(pair);
}

// Token renewal is handled entirely by auth::refreshTokens; the handler only reads the input and
// shapes the reply.
Json refresh(Context& ctx) { return tokensJson(auth::refreshTokens(ctx.db, ctx.str("refreshToken"), ctx.lifetimes())); }

Json switchOrg(Context& ctx) {
  auto orgId = ctx.str("orgId");
  const auto& c = ctx.user();
  // A membership row is required before switching. Otherwise the caller gets a plain not-found
  // reply, which does not say whether the org exists.
  if (!ctx.db.queryOne("SELECT 1 FROM memberships WHERE org_id = :o AND user_id = :u", {{"o", orgId}, {"u", c.userId}}))
    throw notFound("Organização não encontrada.");
  auth::TokenPair pair;
  ctx.db.transaction([&] {
    // The caller's current token family is revoked in the same transaction that issues tokens for
    // the new org, so the old pair cannot keep working after the switch.
    auth::revokeFamily(ctx.db, c.familyId);
    pair = auth::issueTokens(ctx.db, c.userId, orgId, ctx.lifetimes());
  });
  return tokensJson(pair);
}

Json updateProfile(Context& ctx) {
  ctx.db.exec("UPDATE users SET nome = :n WHERE id = :u", {{"n", ctx.str("nome")}, {"u", ctx.user().userId}});
  return ok();
}

Json changePassword(Context& ctx) {
  const auto& c = ctx.user();
  // The current password must verify before anything changes. A missing user row gets the same
  // bad-request reply as a wrong password.
  auto row = ctx.db.queryOne("SELECT password_hash FROM users WHERE id = :u", {{"u", c.userId}});
  if (!row || !auth::verifyPassword(row->text(0), ctx.str("senhaAtual")))
    throw badRequest("A senha atual está incorreta.");
  auto hash = auth::hashPassword(ctx.str("novaSenha"));
  ctx.db.transaction([&] {
    ctx.db.exec("UPDATE users SET password_hash = :p WHERE id = :u", {{"p", hash}, {"u", c.userId}});
    // The caller's own familyId is passed here as well, while resetPassword and
    // resetMemberPassword call revokeUserSessions with the user id alone.
    auth::revokeUserSessions(ctx.db, c.userId, c.familyId);
  });
  return ok();
}

Json requestPasswordReset(Context& ctx) {
  auto email = ctx.str("email");
  // Disabled accounts match no row, so they get no e-mail but receive the same ok reply.
  auto row = ctx.db.queryOne("SELECT id, nome FROM users WHERE email = :e AND disabled = 0", {{"e", email}});
  if (row) {
    auto token = auth::randomToken();
    auto now = auth::nowMs();
    // Only the token's hash is stored; the raw token exists only in the e-mailed link. Expiry is
    // resetTtlSeconds after now, for example 3600 gives now plus 3600000 ms.
    ctx.db.exec(
        "INSERT INTO password_resets (token_hash, user_id, expires_at, created_at) VALUES (:h, :u, :e, :t)",
        {{"h", auth::hashToken(token)}, {"u", row->text(0)}, {"e", now + ctx.settings.resetTtlSeconds * 1000LL},
         {"t", now}});
    auto link = ctx.settings.appUrl + "#/?token=" + token;
    ctx.mailer.send(email, "Redefinição de senha do Terralux",
                    fmt::format("Olá, {}.\r\n\r\nRecebemos um pedido para redefinir a senha da sua conta no "
                                "Terralux. Para escolher uma nova senha, abra o link abaixo (válido por 1 hora e "
                                "uma única vez):\r\n\r\n{}\r\n\r\nSe você não fez este pedido, ignore este e-mail; "
                                "sua senha continua a mesma.\r\n",
                                row->text(1), link));
  }
  // Same answer either way, so the reply does not tell which e-mails have accounts.
  return ok();
}

Json resetPassword(Context& ctx) {
  // Both hashes are computed before the transaction opens, so the slow password hash does not run
  // inside it.
  auto hash = auth::hashToken(ctx.str("token"));
  auto newHash = auth::hashPassword(ctx.str("novaSenha"));
  bool done = false;
  ctx.db.transaction([&] {
    auto row = ctx.db.queryOne(
        "SELECT user_id FROM password_resets WHERE token_hash = :h AND used_at IS NULL AND expires_at > :now",
        {{"h", hash}, {"now", auth::nowMs()}});
    if (!row) return;
    // Marking the token used is conditional on used_at still being NULL. Requiring exactly one
    // changed row means that of two requests racing with the same token, only one goes on to
    // change the password.
    if (ctx.db.exec("UPDATE password_resets SET used_at = :now WHERE token_hash = :h AND used_at IS NULL",
                    {{"now", auth::nowMs()}, {"h", hash}}) != 1)
      return;
    auto userId = row->text(0);
    ctx.db.exec("UPDATE users SET password_hash = :p WHERE id = :u", {{"p", newHash}, {"u", userId}});
    // All of the user's sessions are revoked once the password changes.
    auth::revokeUserSessions(ctx.db, userId);
    done = true;
  });
  // Any unknown, used or expired token leaves done false, and nothing was written, so the caller
  // is told to request a new link.
  if (!done) throw badRequest("Link de redefinição inválido ou expirado. Peça um novo link.");
  return ok();
}

}  // namespace

// The third field, true, marks the calls that hash a password. Those are login, register,
// changePassword and resetPassword; requestPasswordReset only hashes the random token and is not
// marked.
void registerAuthRouter(ProcedureTable& t) {
  t["auth.me"] = {signedIn(), me};
  t["auth.login"] = {publicAccess(), login, true};
  t["auth.register"] = {publicAccess(), registerAccount, true};
  t["auth.refresh"] = {publicAccess(), refresh};
  t["auth.switchOrg"] = {signedIn(), switchOrg};
  t["auth.updateProfile"] = {signedIn(), updateProfile};
  t["auth.changePassword"] = {signedIn(), changePassword, true};
  t["auth.requestPasswordReset"] = {publicAccess(), requestPasswordReset};
  t["auth.resetPassword"] = {publicAccess(), resetPassword, true};
}

}  // namespace terralux::server
