// farms.*: farms of the organization's producers, within the caller's portfolio scope.
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/context.hpp"
#include "routers/records.hpp"
#include "routers/scope.hpp"

namespace terralux::server {

namespace {

const char* kNotFound = "Fazenda não encontrada.";

// The trailing space lets each caller append its WHERE clause directly.
const std::string kSelect =
    "SELECT f.id, f.producer_id, f.nome, f.municipio, f.uf, p.nome FROM farms f "
    "JOIN producers p ON p.id = f.producer_id ";

// Each farm carries the owning producer's name, taken from the join in kSelect.
Json farmJson(const store::Row& r) {
  Json f = {{"id", r.text(0)}, {"producerId", r.text(1)}, {"nome", r.text(2)}};
  putOptional(f, "municipio", r.optText(3));
  putOptional(f, "uf", r.optText(4));
  f["producer"] = {{"nome", r.text(5)}};
  return f;
}

// A farm is found only if it belongs to the caller's org and its producer passes the portfolio
// scope filter. scope.with merges the filter's own parameters with these.
std::optional<store::Row> findVisible(Context& ctx, const std::string& id) {
  auto scope = Scope::of(ctx);
  return ctx.db.queryOne(kSelect + "WHERE f.id = :id AND f.org_id = :org AND " + Scope::producerVisible("f.producer_id"),
                         scope.with({{"id", id}, {"org", scope.orgId}}));
}

// Applies the same org and scope test to a producer, so a farm cannot be created or moved under a
// producer the caller cannot see.
void requireProducer(Context& ctx, const std::string& producerId) {
  auto scope = Scope::of(ctx);
  if (!ctx.db.queryOne("SELECT 1 FROM producers p WHERE p.id = :id AND p.org_id = :org AND " +
                           Scope::producerVisible("p.id"),
                       scope.with({{"id", producerId}, {"org", scope.orgId}})))
    throw notFound("Produtor não encontrado.");
}

Json list(Context& ctx) {
  auto scope = Scope::of(ctx);
  std::string where = "WHERE f.org_id = :org AND " + Scope::producerVisible("f.producer_id");
  std::vector<store::Param> params = {{"org", scope.orgId}};
  // The optional producerId narrows the list further; scope filtering still applies.
  if (auto producerId = ctx.optStr("producerId")) {
    where += " AND f.producer_id = :producer";
    params.push_back({"producer", *producerId});
  }
  Json out = Json::array();
  // Sorting by name and then id gives a stable order when names repeat.
  for (const auto& r : ctx.db.query(kSelect + where + " ORDER BY f.nome, f.id", scope.with(params)))
    out.push_back(farmJson(r));
  return out;
}

Json create(Context& ctx) {
  auto producerId = ctx.str("producerId");
  requireProducer(ctx, producerId);
  auto id = auth::newId();
  auto now = auth::nowMs();
  ctx.db.exec(
      "INSERT INTO farms (id, org_id, producer_id, nome, municipio, uf, created_at, updated_at) "
      "VALUES (:id, :org, :p, :n, :m, :uf, :t, :u)",
      {{"id", id}, {"org", ctx.orgId()}, {"p", producerId}, {"n", ctx.str("nome")},
       {"m", store::nullable(ctx.optStr("municipio"))}, {"uf", store::nullable(ctx.optStr("uf"))}, {"t", now},
       {"u", now}});
  // The reply is read back through findVisible, so it has the same shape as list.
  return farmJson(*findVisible(ctx, id));
}

Json update(Context& ctx) {
  auto id = ctx.str("id");
  // Visibility is checked before building the update. updated_at is always set, even when no other
  // field is given.
  if (!findVisible(ctx, id)) throw notFound(kNotFound);
  std::vector<store::Param> params = {{"id", id}, {"org", ctx.orgId()}, {"t", auth::nowMs()}};
  std::string sets = "updated_at = :t";
  if (auto producerId = ctx.optStr("producerId")) {
    requireProducer(ctx, *producerId);
    sets += ", producer_id = :producer";
    params.push_back({"producer", *producerId});
  }
  // The column names come from this fixed list and double as parameter names; keys absent from the
  // input are left unchanged.
  for (const char* field : {"nome", "municipio", "uf"}) {
    if (!ctx.has(field)) continue;
    sets += std::string(", ") + field + " = :" + field;
    params.push_back({field, ctx.str(field)});
  }
  ctx.db.exec("UPDATE farms SET " + sets + " WHERE id = :id AND org_id = :org", params);
  return farmJson(*findVisible(ctx, id));
}

Json remove(Context& ctx) {
  auto id = ctx.str("id");
  // The checks and the delete run in one transaction, so they see the same state.
  ctx.db.transaction([&] {
    if (!findVisible(ctx, id)) throw notFound(kNotFound);
    // Deletion is refused while any field or analysis still references the farm, so the caller
    // must remove or move them first.
    if (ctx.db.queryOne("SELECT COUNT(*) FROM fields WHERE farm_id = :id", {{"id", id}})->integer(0) > 0)
      throw conflict("Esta fazenda ainda tem talhões cadastrados. Exclua ou transfira os talhões antes.");
    if (ctx.db.queryOne("SELECT COUNT(*) FROM analyses WHERE farm_id = :id", {{"id", id}})->integer(0) > 0)
      throw conflict("Esta fazenda ainda tem análises cadastradas. Exclua as análises antes.");
    ctx.db.exec("DELETE FROM farms WHERE id = :id AND org_id = :org", {{"id", id}, {"org", ctx.orgId()}});
  });
  return ok();
}

}  // namespace

// Listing needs VISUALIZADOR, editing needs AGRONOMO, and removal needs ADMIN.
void registerFarmsRouter(ProcedureTable& t) {
  t["farms.list"] = {member("VISUALIZADOR"), list};
  t["farms.create"] = {member("AGRONOMO"), create};
  t["farms.update"] = {member("AGRONOMO"), update};
  t["farms.remove"] = {member("ADMIN"), remove};
}

}  // namespace terralux::server
