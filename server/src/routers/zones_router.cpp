// zones.*: a field's zone sets. The current set is the most recently created or updated.
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/context.hpp"
#include "routers/fields_access.hpp"
#include "routers/records.hpp"
#include "routers/scope.hpp"

namespace terralux::server {

namespace {

// Message for zone sets that do not exist, belong to another organization, or fall outside the
// caller's scope.
const char* kNotFound = "Conjunto de zonas não encontrado.";

// Columns 8 and 9 are the field and farm names; only get reads them. geojson is left out, so
// listing does not load the geometries.
const std::string kSelect =
    "SELECT z.id, z.field_id, z.nome, z.origem, z.n_zonas, z.area_ha, z.created_at, z.updated_at, fl.nome, fa.nome "
    "FROM zone_sets z JOIN fields fl ON fl.id = z.field_id JOIN farms fa ON fa.id = fl.farm_id ";

// Builds the summary form shared by list, create and update; the field and farm names and the
// geometry are added only by get.
Json zoneSetJson(const store::Row& r) {
  return {{"id", r.text(0)},          {"fieldId", r.text(1)},  {"nome", r.text(2)},
          {"origem", r.text(3)},      {"nZonas", r.integer(4)}, {"areaHa", r.real(5)},
          {"createdAt", isoTime(r.integer(6))}, {"updatedAt", isoTime(r.integer(7))}};
}

// Zone sets hold no producer, so visibility is decided by the producer of the farm the field
// belongs to.
std::optional<store::Row> findVisible(Context& ctx, const std::string& id) {
  auto scope = Scope::of(ctx);
  return ctx.db.queryOne(kSelect + "WHERE z.id = :id AND z.org_id = :org AND " + Scope::producerVisible("fa.producer_id"),
                         scope.with({{"id", id}, {"org", scope.orgId}}));
}

// Results are ordered newest first by updated_at, so the first element is the current set. Ties
// fall back to creation time and then id.
Json list(Context& ctx) {
  auto fieldId = ctx.str("fieldId");
  requireVisibleField(ctx, fieldId);
  Json out = Json::array();
  for (const auto& r : ctx.db.query(kSelect + "WHERE z.field_id = :f AND z.org_id = :org "
                                              "ORDER BY z.updated_at DESC, z.created_at DESC, z.id DESC",
                                    {{"f", fieldId}, {"org", ctx.orgId()}}))
    out.push_back(zoneSetJson(r));
  return out;
}

// The geometry is read with a second query because kSelect omits it. The stored JSON text is
// passed through ctx.raw.
Json get(Context& ctx) {
  auto row = findVisible(ctx, ctx.str("id"));
  if (!row) throw notFound(kNotFound);
  Json z = zoneSetJson(*row);
  auto doc = ctx.db.queryOne("SELECT geojson FROM zone_sets WHERE id = :id", {{"id", row->text(0)}});
  z["geojson"] = ctx.raw(doc->text(0));
  z["field"] = {{"nome", row->text(8)}, {"farm", {{"nome", row->text(9)}}}};
  return z;
}

// storedJson, nZonas and areaHa are read without presence checks, so this handler relies on input
// that always carries them; geojson is stored as its compact dumped text.
Json create(Context& ctx) {
  auto fieldId = ctx.str("fieldId");
  requireVisibleField(ctx, fieldId);
  auto id = auth::newId();
  auto now = auth::nowMs();
  ctx.db.exec(
      "INSERT INTO zone_sets (id, org_id, field_id, nome, origem, geojson, n_zonas, area_ha, created_at, updated_at) "
      "VALUES (:id, :org, :f, :n, :o, :g, :nz, :a, :t, :u)",
      {{"id", id}, {"org", ctx.orgId()}, {"f", fieldId}, {"n", ctx.str("nome")}, {"o", ctx.str("origem")},
       {"g", *storedJson(ctx.input, "geojson")}, {"nz", ctx.input.at("nZonas").get<long long>()},
       {"a", ctx.input.at("areaHa").get<double>()}, {"t", now}, {"u", now}});
  return zoneSetJson(*findVisible(ctx, id));
}

// Each field present in the input adds one assignment, and updated_at is always refreshed. That
// refresh also makes the edited set the current one in list.
Json update(Context& ctx) {
  auto id = ctx.str("id");
  if (!findVisible(ctx, id)) throw notFound(kNotFound);
  std::vector<store::Param> params = {{"id", id}, {"org", ctx.orgId()}, {"t", auth::nowMs()}};
  std::string sets = "updated_at = :t";
  if (auto nome = ctx.optStr("nome")) sets += ", nome = :nome", params.push_back({"nome", *nome});
  if (auto origem = ctx.optStr("origem")) sets += ", origem = :origem", params.push_back({"origem", *origem});
  if (auto g = storedJson(ctx.input, "geojson")) sets += ", geojson = :g", params.push_back({"g", *g});
  if (ctx.has("nZonas")) sets += ", n_zonas = :nz", params.push_back({"nz", ctx.input.at("nZonas").get<long long>()});
  if (ctx.has("areaHa")) sets += ", area_ha = :a", params.push_back({"a", ctx.input.at("areaHa").get<double>()});
  ctx.db.exec("UPDATE zone_sets SET " + sets + " WHERE id = :id AND org_id = :org", params);
  return zoneSetJson(*findVisible(ctx, id));
}

// The visibility lookup comes before the delete, so a set outside the caller's scope is reported
// as not found.
Json remove(Context& ctx) {
  auto id = ctx.str("id");
  if (!findVisible(ctx, id)) throw notFound(kNotFound);
  ctx.db.exec("DELETE FROM zone_sets WHERE id = :id AND org_id = :org", {{"id", id}, {"org", ctx.orgId()}});
  return ok();
}

}  // namespace

// Always ends in a BadRequest error. fieldId is optional, and is checked only when given.
Json imageryNotConfigured(Context& ctx) {
  // Ids are still checked, so another organization's field is not found rather than "not configured".
  if (auto fieldId = ctx.optStr("fieldId")) requireVisibleField(ctx, *fieldId);
  throw RpcError(ErrorCode::BadRequest,
                 "A fonte de imagens de satélite não está configurada neste servidor; o NDVI ainda não está disponível.");
}

// Zone sets are readable with VISUALIZADOR and changed with AGRONOMO. ndviComposite is served by
// the handler that always throws.
void registerZonesRouter(ProcedureTable& t) {
  t["zones.list"] = {member("VISUALIZADOR"), list};
  t["zones.get"] = {member("VISUALIZADOR"), get};
  t["zones.create"] = {member("AGRONOMO"), create};
  t["zones.update"] = {member("AGRONOMO"), update};
  t["zones.remove"] = {member("AGRONOMO"), remove};
  t["zones.ndviComposite"] = {member("AGRONOMO"), imageryNotConfigured};
}

}  // namespace terralux::server
