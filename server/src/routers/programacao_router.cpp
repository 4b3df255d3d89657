// programacao.*: scheduled sample collections of a field and who can collect them.
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/context.hpp"
#include "routers/fields_access.hpp"
#include "routers/records.hpp"
#include "routers/scope.hpp"

namespace terralux::server {

namespace {

// Collectors: members who collect, OPERADOR and above.
const char* kCollectorRoles = "('OPERADOR', 'AGRONOMO', 'ADMIN', 'OWNER')";

// Visibility is enforced once, on the field; the query then filters only by field and
// organization. The LEFT JOIN keeps schedules whose responsible user row is missing, and
// responsavelNome is then left out.
Json list(Context& ctx) {
  auto fieldId = ctx.str("fieldId");
  requireVisibleField(ctx, fieldId);
  Json out = Json::array();
  for (const auto& r : ctx.db.query(
           "SELECT s.id, s.field_id, s.data_prevista, s.responsavel_user_id, u.nome, s.obs, s.created_at "
           "FROM schedules s LEFT JOIN users u ON u.id = s.responsavel_user_id "
           "WHERE s.field_id = :f AND s.org_id = :org ORDER BY s.data_prevista, s.created_at, s.id",
           {{"f", fieldId}, {"org", ctx.orgId()}})) {
    // dataPrevista is returned exactly as the stored text; only createdAt is converted with
    // isoTime.
    Json s = {{"id", r.text(0)}, {"fieldId", r.text(1)}, {"dataPrevista", r.text(2)}};
    putOptional(s, "responsavelUserId", r.optText(3));
    putOptional(s, "responsavelNome", r.optText(4));
    putOptional(s, "obs", r.optText(5));
    s["createdAt"] = isoTime(r.integer(6));
    out.push_back(std::move(s));
  }
  return out;
}

// A responsible user, when given, must be a member of the caller's organization with a collector
// role. Unlike responsaveis, this check does not look at the disabled flag.
Json create(Context& ctx) {
  auto fieldId = ctx.str("fieldId");
  requireVisibleField(ctx, fieldId);
  auto responsavel = ctx.optStr("responsavelUserId");
  if (responsavel &&
      !ctx.db.queryOne(std::string("SELECT 1 FROM memberships WHERE org_id = :o AND user_id = :u AND role IN ") +
                           kCollectorRoles,
                       {{"o", ctx.orgId()}, {"u", *responsavel}}))
    throw notFound("Responsável não encontrado entre os coletores da organização.");
  // Only the new id is returned, not the full record that list would produce.
  auto id = auth::newId();
  ctx.db.exec(
      "INSERT INTO schedules (id, org_id, field_id, data_prevista, responsavel_user_id, obs, created_by, created_at) "
      "VALUES (:id, :org, :f, :d, :r, :obs, :by, :t)",
      {{"id", id}, {"org", ctx.orgId()}, {"f", fieldId}, {"d", ctx.str("dataPrevista")},
       {"r", store::nullable(responsavel)}, {"obs", store::nullable(ctx.optStr("obs"))},
       {"by", ctx.user().userId}, {"t", auth::nowMs()}});
  return {{"id", id}};
}

// Schedules store no producer, so scope is checked through the schedule's field, its farm and then
// the farm's producer.
Json remove(Context& ctx) {
  auto id = ctx.str("id");
  auto scope = Scope::of(ctx);
  auto row = ctx.db.queryOne(
      "SELECT s.id FROM schedules s JOIN fields fl ON fl.id = s.field_id JOIN farms fa ON fa.id = fl.farm_id "
      "WHERE s.id = :id AND s.org_id = :org AND " + Scope::producerVisible("fa.producer_id"),
      scope.with({{"id", id}, {"org", scope.orgId}}));
  if (!row) throw notFound("Programação não encontrada.");
  // The delete repeats the organization condition, even though the lookup above already matched
  // this id and organization.
  ctx.db.exec("DELETE FROM schedules WHERE id = :id AND org_id = :org", {{"id", id}, {"org", ctx.orgId()}});
  return ok();
}

// Candidates for responsible user are enabled members of the current organization with a collector
// role, ordered by name. The portfolio scope is not applied here.
Json responsaveis(Context& ctx) {
  Json out = Json::array();
  for (const auto& r : ctx.db.query(std::string("SELECT u.id, u.nome FROM memberships m JOIN users u ON u.id = m.user_id "
                                                "WHERE m.org_id = :o AND u.disabled = 0 AND m.role IN ") +
                                        kCollectorRoles + " ORDER BY u.nome, u.id",
                                    {{"o", ctx.orgId()}}))
    out.push_back({{"id", r.text(0)}, {"nome", r.text(1)}});
  return out;
}

}  // namespace

// Reading needs VISUALIZADOR; creating and removing schedules need AGRONOMO.
void registerProgramacaoRouter(ProcedureTable& t) {
  t["programacao.list"] = {member("VISUALIZADOR"), list};
  t["programacao.create"] = {member("AGRONOMO"), create};
  t["programacao.remove"] = {member("AGRONOMO"), remove};
  t["programacao.responsaveis"] = {member("VISUALIZADOR"), responsaveis};
}

}  // namespace terralux::server
