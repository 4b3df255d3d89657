// org.* team procedures: members, roles, passwords, portfolios and technicians.
#include <set>

#include "auth/accounts.hpp"
#include "auth/passwords.hpp"
#include "auth/roles.hpp"
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/context.hpp"
#include "routers/records.hpp"

namespace terralux::server {

namespace {

const char* kMemberNotFound = "Membro não encontrado nesta organização.";

// Holds the target's membership as read from the current org.
struct Member {
  std::string userId;
  std::string role;
};

// The lookup is limited to the caller's current org, so a user id from another org is reported as
// not a member.
Member requireMember(Context& ctx, const std::string& userId) {
  auto row = ctx.db.queryOne("SELECT user_id, role FROM memberships WHERE org_id = :o AND user_id = :u",
                             {{"o", ctx.orgId()}, {"u", userId}});
  if (!row) throw notFound(kMemberNotFound);
  return {row->text(0), row->text(1)};
}

// Only an owner acts on an owner's membership.
void checkCanManage(Context& ctx, const Member& target) {
  // A non-owner may act on any role except OWNER. Owners may act on everyone.
  if (target.role == "OWNER" && ctx.user().role != "OWNER")
    throw forbidden("Apenas o proprietário pode alterar ou remover outro proprietário.");
}

// Used to keep at least one OWNER: both a demotion and a removal check that the count stays above
// one.
long long ownerCount(Context& ctx) {
  return ctx.db.queryOne("SELECT COUNT(*) FROM memberships WHERE org_id = :o AND role = 'OWNER'", {{"o", ctx.orgId()}})
      ->integer(0);
}

Json members(Context& ctx) {
  Json out = Json::array();
  for (const auto& r : ctx.db.query(
           "SELECT u.id, u.nome, u.email, m.role, m.tecnico_user_id, "
           "(SELECT COUNT(*) FROM portfolios c WHERE c.org_id = m.org_id AND c.user_id = m.user_id) "
           "FROM memberships m JOIN users u ON u.id = m.user_id WHERE m.org_id = :o ORDER BY u.nome, u.id",
           {{"o", ctx.orgId()}})) {
    Json m = {{"userId", r.text(0)}, {"nome", r.text(1)}, {"email", r.text(2)}, {"role", r.text(3)}};
    putOptional(m, "tecnicoUserId", r.optText(4));
    // The portfolio count is added only for AGRONOMO members; the subquery still runs for every
    // row.
    if (r.text(3) == "AGRONOMO") m["carteiraProdutores"] = r.integer(5);
    out.push_back(std::move(m));
  }
  return out;
}

Json createMember(Context& ctx) {
  // Sign-in normalises the address, so it is stored the same way or the member could never enter.
  auto email = auth::normaliseEmail(ctx.str("email"));
  auto role = ctx.str("role");
  auto existing = ctx.db.queryOne("SELECT id FROM users WHERE email = :e", {{"e", email}});
  std::string userId;
  // An existing account is reused and only a membership is added, so senha is not read or hashed
  // on this path.
  if (existing) {
    // One person, several organizations: the account keeps its own password.
    userId = existing->text(0);
    if (ctx.db.queryOne("SELECT 1 FROM memberships WHERE org_id = :o AND user_id = :u", {{"o", ctx.orgId()}, {"u", userId}}))
      throw conflict("Esta pessoa já é membro da organização.");
  } else {
    userId = auth::newId();
    auto hash = auth::hashPassword(ctx.str("senha"));
    try {
      ctx.db.exec("INSERT INTO users (id, email, nome, password_hash, created_at) VALUES (:id, :e, :n, :p, :t)",
                  {{"id", userId}, {"e", email}, {"n", ctx.str("nome")}, {"p", hash}, {"t", auth::nowMs()}});
    } catch (const std::exception& e) {
      // Another request may insert the same e-mail between the lookup and this insert. The unique
      // violation becomes a retryable conflict, and any other error is rethrown.
      if (auth::isUniqueViolation(e)) throw conflict("Este e-mail acabou de ser cadastrado; tente de novo.");
      throw;
    }
  }
  // Both paths end here. The role is stored exactly as given in the input.
  ctx.db.exec("INSERT INTO memberships (org_id, user_id, role, created_at) VALUES (:o, :u, :r, :t)",
              {{"o", ctx.orgId()}, {"u", userId}, {"r", role}, {"t", auth::nowMs()}});
  return {{"userId", userId}};
}

Json updateMemberRole(Context& ctx) {
  auto userId = ctx.str("userId");
  auto role = ctx.str("role");
  // Self-changes are refused before the transaction, so an owner cannot demote themselves here.
  if (userId == ctx.user().userId) throw forbidden("Você não pode alterar o seu próprio papel.");
  ctx.db.transaction([&] {
    auto target = requireMember(ctx, userId);
    checkCanManage(ctx, target);
    // Only an owner can grant OWNER.
    if (role == "OWNER" && ctx.user().role != "OWNER")
      throw forbidden("Apenas o proprietário pode tornar alguém proprietário.");
    // Example: an org with owners A and B lets A demote B, since the count is 2. With only B left,
    // B cannot be demoted.
    if (target.role == "OWNER" && role != "OWNER" && ownerCount(ctx) <= 1)
      throw conflict("A organização precisa de ao menos um proprietário.");
    ctx.db.exec("UPDATE memberships SET role = :r WHERE org_id = :o AND user_id = :u",
                {{"r", role}, {"o", ctx.orgId()}, {"u", userId}});
    // A technician who stops being one leaves the collectors linked to them without a portfolio.
    if (role != "AGRONOMO")
      ctx.db.exec("UPDATE memberships SET tecnico_user_id = NULL WHERE org_id = :o AND tecnico_user_id = :u",
                  {{"o", ctx.orgId()}, {"u", userId}});
  });
  return ok();
}

// Inside one transaction: checks the owner rules, then removes the user's portfolio, unlinks
// collectors who named them as technician, deletes the membership and revokes their tokens for
// this org only.
Json removeMember(Context& ctx) {
  auto userId = ctx.str("userId");
  ctx.db.transaction([&] {
    auto target = requireMember(ctx, userId);
    checkCanManage(ctx, target);
    if (target.role == "OWNER" && ownerCount(ctx) <= 1)
      throw conflict("A organização precisa de ao menos um proprietário.");
    ctx.db.exec("DELETE FROM portfolios WHERE org_id = :o AND user_id = :u", {{"o", ctx.orgId()}, {"u", userId}});
    ctx.db.exec("UPDATE memberships SET tecnico_user_id = NULL WHERE org_id = :o AND tecnico_user_id = :u",
                {{"o", ctx.orgId()}, {"u", userId}});
    ctx.db.exec("DELETE FROM memberships WHERE org_id = :o AND user_id = :u", {{"o", ctx.orgId()}, {"u", userId}});
    // Only tokens issued for this org are revoked, so the user's sessions in other orgs keep
    // working.
    ctx.db.exec("UPDATE tokens SET revoked_at = :t WHERE user_id = :u AND org_id = :o AND revoked_at IS NULL",
                {{"t", auth::nowMs()}, {"u", userId}, {"o", ctx.orgId()}});
  });
  return ok();
}

Json resetMemberPassword(Context& ctx) {
  auto userId = ctx.str("userId");
  // Self-resets are refused here because changePassword requires the current password.
  if (userId == ctx.user().userId) throw forbidden("Para trocar a sua própria senha, use o seu perfil.");
  // The membership and owner checks run before the slow hash. The hash and the write are done
  // outside the checks' transaction.
  checkCanManage(ctx, requireMember(ctx, userId));
  auto hash = auth::hashPassword(ctx.str("novaSenha"));
  ctx.db.transaction([&] {
    ctx.db.exec("UPDATE users SET password_hash = :p WHERE id = :u", {{"p", hash}, {"u", userId}});
    // Every session of the user is revoked, across all orgs, because the password belongs to the
    // account.
    auth::revokeUserSessions(ctx.db, userId);
  });
  return ok();
}

// Requires the user to be a member; the producer ids come back sorted.
Json carteiraGet(Context& ctx) {
  auto userId = ctx.str("userId");
  requireMember(ctx, userId);
  Json ids = Json::array();
  for (const auto& r : ctx.db.query("SELECT producer_id FROM portfolios WHERE org_id = :o AND user_id = :u ORDER BY producer_id",
                                    {{"o", ctx.orgId()}, {"u", userId}}))
    ids.push_back(r.text(0));
  return {{"userId", userId}, {"producerIds", ids}};
}

// Replaces the whole portfolio. The std::set drops duplicates, and ids not among this org's
// producers are skipped. Example: input [p1, p1, p9], where p9 belongs to another org, stores only
// p1 and answers produtores 1.
Json carteiraSet(Context& ctx) {
  auto userId = ctx.str("userId");
  std::set<std::string> wanted;
  for (const auto& id : ctx.input.at("producerIds")) wanted.insert(id.get<std::string>());
  long long kept = 0;
  ctx.db.transaction([&] {
    requireMember(ctx, userId);
    ctx.db.exec("DELETE FROM portfolios WHERE org_id = :o AND user_id = :u", {{"o", ctx.orgId()}, {"u", userId}});
    // Ids of other organizations or unknown ones are not kept; the count tells how many were.
    std::set<std::string> known;
    for (const auto& r : ctx.db.query("SELECT id FROM producers WHERE org_id = :o", {{"o", ctx.orgId()}}))
      known.insert(r.text(0));
    for (const auto& id : wanted) {
      if (!known.count(id)) continue;
      ctx.db.exec("INSERT INTO portfolios (org_id, user_id, producer_id) VALUES (:o, :u, :p)",
                  {{"o", ctx.orgId()}, {"u", userId}, {"p", id}});
      ++kept;
    }
  });
  return {{"produtores", kept}};
}

// A null or absent tecnicoUserId clears the link. A given one must be an AGRONOMO member of this
// org and differ from the member being changed.
Json setTecnico(Context& ctx) {
  auto userId = ctx.str("userId");
  auto tecnico = ctx.optStr("tecnicoUserId");
  ctx.db.transaction([&] {
    checkCanManage(ctx, requireMember(ctx, userId));
    if (tecnico && !ctx.db.queryOne("SELECT 1 FROM memberships WHERE org_id = :o AND user_id = :u AND role = 'AGRONOMO'",
                                    {{"o", ctx.orgId()}, {"u", *tecnico}}))
      throw notFound("Técnico não encontrado: escolha um membro com papel Agrônomo.");
    if (tecnico && *tecnico == userId) throw badRequest("Um membro não pode ser o próprio técnico.");
    ctx.db.exec("UPDATE memberships SET tecnico_user_id = :t WHERE org_id = :o AND user_id = :u",
                {{"t", store::nullable(tecnico)}, {"o", ctx.orgId()}, {"u", userId}});
  });
  return ok();
}

}  // namespace

// Every team procedure needs ADMIN. createMember and resetMemberPassword are marked as
// password-hashing calls.
void registerOrgTeamProcedures(ProcedureTable& t) {
  t["org.members"] = {member("ADMIN"), members};
  t["org.createMember"] = {member("ADMIN"), createMember, true};
  t["org.updateMemberRole"] = {member("ADMIN"), updateMemberRole};
  t["org.removeMember"] = {member("ADMIN"), removeMember};
  t["org.resetMemberPassword"] = {member("ADMIN"), resetMemberPassword, true};
  t["org.carteiraGet"] = {member("ADMIN"), carteiraGet};
  t["org.carteiraSet"] = {member("ADMIN"), carteiraSet};
  t["org.setTecnico"] = {member("ADMIN"), setTecnico};
}

}  // namespace terralux::server
