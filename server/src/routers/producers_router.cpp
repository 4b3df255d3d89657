// producers.*: the organization's producers, within the caller's portfolio scope.
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/context.hpp"
#include "routers/records.hpp"
#include "routers/scope.hpp"

namespace terralux::server {

namespace {

// Message shared by every producer lookup that fails either the existence check or the scope
// check.
const char* kNotFound = "Produtor não encontrado.";

Json producerJson(const store::Row& r) {
  Json p = {{"id", r.text(0)}, {"nome", r.text(1)}};
  putOptional(p, "documento", r.optText(2));
  putOptional(p, "contato", r.optText(3));
  return p;
}

// Column order read by producerJson: id, nome, documento, contato. The trailing space lets callers
// append a WHERE clause directly.
const std::string kColumns = "SELECT p.id, p.nome, p.documento, p.contato FROM producers p ";

// Returns the producer only if it belongs to the caller's organization and passes the portfolio
// scope. update and remove use it both as the existence check and as the permission check.
std::optional<store::Row> findVisible(Context& ctx, const std::string& id) {
  auto scope = Scope::of(ctx);
  return ctx.db.queryOne(kColumns + "WHERE p.id = :id AND p.org_id = :org AND " + Scope::producerVisible("p.id"),
                         scope.with({{"id", id}, {"org", scope.orgId}}));
}

// Only producers visible under the caller's scope are listed, ordered by name with id as the
// tie-breaker, so the order is stable.
Json list(Context& ctx) {
  auto scope = Scope::of(ctx);
  Json out = Json::array();
  for (const auto& r : ctx.db.query(
           kColumns + "WHERE p.org_id = :org AND " + Scope::producerVisible("p.id") + " ORDER BY p.nome, p.id",
           scope.with({{"org", scope.orgId}})))
    out.push_back(producerJson(r));
  return out;
}

Json create(Context& ctx) {
  auto scope = Scope::of(ctx);
  auto id = auth::newId();
  auto now = auth::nowMs();
  // The producer row and the caller's portfolio link are written in one transaction. A technician
  // whose own portfolio applies is therefore never left with a producer they cannot see.
  ctx.db.transaction([&] {
    ctx.db.exec(
        "INSERT INTO producers (id, org_id, nome, documento, contato, created_at, updated_at) "
        "VALUES (:id, :org, :n, :d, :c, :t, :u)",
        {{"id", id}, {"org", scope.orgId}, {"n", ctx.str("nome")}, {"d", store::nullable(ctx.optStr("documento"))},
         {"c", store::nullable(ctx.optStr("contato"))}, {"t", now}, {"u", now}});
    // A technician keeps seeing what they register.
    if (!scope.all && scope.portfolioUserId == ctx.user().userId)
      ctx.db.exec("INSERT INTO portfolios (org_id, user_id, producer_id) VALUES (:o, :u, :p)",
                  {{"o", scope.orgId}, {"u", scope.portfolioUserId}, {"p", id}});
  });
  return producerJson(*findVisible(ctx, id));
}

// Only fields present in the input are changed, and updated_at is always refreshed. The column
// names spliced into the SQL come from the fixed list, never from the input.
Json update(Context& ctx) {
  auto id = ctx.str("id");
  if (!findVisible(ctx, id)) throw notFound(kNotFound);
  std::vector<store::Param> params = {{"id", id}, {"org", ctx.orgId()}, {"t", auth::nowMs()}};
  std::string sets = "updated_at = :t";
  for (const char* field : {"nome", "documento", "contato"}) {
    if (!ctx.has(field)) continue;
    sets += std::string(", ") + field + " = :" + field;
    params.push_back({field, ctx.str(field)});
  }
  ctx.db.exec("UPDATE producers SET " + sets + " WHERE id = :id AND org_id = :org", params);
  return producerJson(*findVisible(ctx, id));
}

// The visibility check, the farm count and the delete run in one transaction. A producer that
// still has farms gets a conflict error and is not deleted.
Json remove(Context& ctx) {
  auto id = ctx.str("id");
  ctx.db.transaction([&] {
    if (!findVisible(ctx, id)) throw notFound(kNotFound);
    auto farms = ctx.db.queryOne("SELECT COUNT(*) FROM farms WHERE producer_id = :id", {{"id", id}});
    if (farms->integer(0) > 0)
      throw conflict("Este produtor ainda tem fazendas cadastradas. Exclua ou transfira as fazendas antes.");
    ctx.db.exec("DELETE FROM producers WHERE id = :id AND org_id = :org", {{"id", id}, {"org", ctx.orgId()}});
  });
  return ok();
}

}  // namespace

// Listing needs VISUALIZADOR, creating and editing need AGRONOMO, and deleting needs ADMIN.
void registerProducersRouter(ProcedureTable& t) {
  t["producers.list"] = {member("VISUALIZADOR"), list};
  t["producers.create"] = {member("AGRONOMO"), create};
  t["producers.update"] = {member("AGRONOMO"), update};
  t["producers.remove"] = {member("ADMIN"), remove};
}

}  // namespace terralux::server
