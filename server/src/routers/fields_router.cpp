// fields.*: fields (talhões) of the organization's farms, within the portfolio scope.
#include "routers/fields_access.hpp"

#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/records.hpp"
#include "routers/scope.hpp"

namespace terralux::server {

namespace {

const char* kNotFound = "Talhão não encontrado.";

// The current zone set is the most recently created or updated one.
const std::string kSelect =
    "SELECT fl.id, fl.farm_id, fl.nome, fl.area_ha, fa.nome, p.nome, "
    "COALESCE((SELECT z.n_zonas FROM zone_sets z WHERE z.field_id = fl.id "
    "ORDER BY z.updated_at DESC, z.created_at DESC, z.id DESC LIMIT 1), 0) "
    "FROM fields fl JOIN farms fa ON fa.id = fl.farm_id JOIN producers p ON p.id = fa.producer_id ";

// nZonas comes from the subquery column in kSelect. Farm and producer names are nested under farm.
Json fieldJson(const store::Row& r) {
  Json f = {{"id", r.text(0)}, {"farmId", r.text(1)}, {"nome", r.text(2)}};
  putOptional(f, "areaHa", r.optReal(3));
  f["nZonas"] = r.integer(6);
  f["farm"] = {{"nome", r.text(4)}, {"producer", {{"nome", r.text(5)}}}};
  return f;
}

// Applies the org and portfolio scope test to a farm before a field is attached to it or moved
// under it.
void requireFarm(Context& ctx, const std::string& farmId) {
  auto scope = Scope::of(ctx);
  if (!ctx.db.queryOne("SELECT 1 FROM farms f WHERE f.id = :id AND f.org_id = :org AND " +
                           Scope::producerVisible("f.producer_id"),
                       scope.with({{"id", farmId}, {"org", scope.orgId}})))
    throw notFound("Fazenda não encontrada.");
}

// A field's visibility follows its farm's producer, since fields themselves hold no producer.
std::optional<store::Row> findVisible(Context& ctx, const std::string& id) {
  auto scope = Scope::of(ctx);
  return ctx.db.queryOne(
      kSelect + "WHERE fl.id = :id AND fl.org_id = :org AND " + Scope::producerVisible("fa.producer_id"),
      scope.with({{"id", id}, {"org", scope.orgId}}));
}

Json list(Context& ctx) {
  auto scope = Scope::of(ctx);
  std::string where = "WHERE fl.org_id = :org AND " + Scope::producerVisible("fa.producer_id");
  std::vector<store::Param> params = {{"org", scope.orgId}};
  // The optional farmId narrows the list within the scope-filtered rows.
  if (auto farmId = ctx.optStr("farmId")) {
    where += " AND fl.farm_id = :farm";
    params.push_back({"farm", *farmId});
  }
  Json out = Json::array();
  for (const auto& r : ctx.db.query(kSelect + where + " ORDER BY fl.nome, fl.id", scope.with(params)))
    out.push_back(fieldJson(r));
  return out;
}

// Latitude and longitude are always present. Each other column is passed to putOptional as a
// nullable value.
Json collectionJson(const store::Row& r) {
  Json c = {{"id", r.text(0)}, {"pontoId", r.text(1)}, {"coletadoEm", r.text(2)}, {"lat", r.real(3)},
            {"lon", r.real(4)}};
  putOptional(c, "precisao", r.optReal(5));
  putOptional(c, "nota", r.optText(6));
  putOptional(c, "fotoUrl", r.optText(7));
  putOptional(c, "codigoBag", r.optText(8));
  putOptional(c, "profundidade", r.optText(9));
  putOptional(c, "userId", r.optText(10));
  return c;
}

// The caller's visibility is checked first. The stored geojson and plano_amostragem are then read
// in a second query and passed through ctx.raw, so they go into the reply without being parsed
// again.
Json get(Context& ctx) {
  auto row = findVisible(ctx, ctx.str("id"));
  if (!row) throw notFound(kNotFound);
  Json f = fieldJson(*row);
  auto docs = ctx.db.queryOne("SELECT geojson, plano_amostragem FROM fields WHERE id = :id", {{"id", row->text(0)}});
  if (auto g = docs->optText(0)) f["geojson"] = ctx.raw(*g);
  if (auto plano = docs->optText(1)) f["planoAmostragem"] = ctx.raw(*plano);
  Json coletas = Json::array();
  // Collections are ordered by coletado_em, then created_at, then id, and are filtered by org as
  // well as by field.
  for (const auto& r : ctx.db.query(
           "SELECT id, ponto_id, coletado_em, lat, lon, precisao, nota, foto_url, codigo_bag, profundidade, user_id "
           "FROM collections WHERE field_id = :f AND org_id = :org ORDER BY coletado_em, created_at, id",
           {{"f", row->text(0)}, {"org", ctx.orgId()}}))
    coletas.push_back(collectionJson(r));
  f["coletas"] = std::move(coletas);
  return f;
}

Json create(Context& ctx) {
  auto farmId = ctx.str("farmId");
  requireFarm(ctx, farmId);
  auto id = auth::newId();
  auto now = auth::nowMs();
  // areaHa is stored as NULL unless the key is present.
  std::optional<double> area;
  if (ctx.has("areaHa")) area = ctx.input.at("areaHa").get<double>();
  ctx.db.exec(
      "INSERT INTO fields (id, org_id, farm_id, nome, area_ha, geojson, created_at, updated_at) "
      "VALUES (:id, :org, :farm, :n, :a, :g, :t, :u)",
      {{"id", id}, {"org", ctx.orgId()}, {"farm", farmId}, {"n", ctx.str("nome")}, {"a", store::nullable(area)},
       {"g", store::nullable(storedJson(ctx.input, "geojson"))}, {"t", now}, {"u", now}});
  return fieldJson(*findVisible(ctx, id));
}

// Each key is optional and is applied only when present. A new farmId must pass requireFarm first.
// geojson and planoAmostragem are written only when storedJson yields text.
Json update(Context& ctx) {
  auto id = ctx.str("id");
  if (!findVisible(ctx, id)) throw notFound(kNotFound);
  std::vector<store::Param> params = {{"id", id}, {"org", ctx.orgId()}, {"t", auth::nowMs()}};
  std::string sets = "updated_at = :t";
  if (auto farmId = ctx.optStr("farmId")) {
    requireFarm(ctx, *farmId);
    sets += ", farm_id = :farm";
    params.push_back({"farm", *farmId});
  }
  if (auto nome = ctx.optStr("nome")) {
    sets += ", nome = :nome";
    params.push_back({"nome", *nome});
  }
  // This tests only that the key exists, so its value must convert to double.
  if (ctx.has("areaHa")) {
    sets += ", area_ha = :area";
    params.push_back({"area", ctx.input.at("areaHa").get<double>()});
  }
  if (auto g = storedJson(ctx.input, "geojson")) {
    sets += ", geojson = :g";
    params.push_back({"g", *g});
  }
  if (auto plano = storedJson(ctx.input, "planoAmostragem")) {
    sets += ", plano_amostragem = :plano";
    params.push_back({"plano", *plano});
  }
  ctx.db.exec("UPDATE fields SET " + sets + " WHERE id = :id AND org_id = :org", params);
  // The field is re-read after the update, so the reply reflects the stored values including the
  // zone count.
  return fieldJson(*findVisible(ctx, id));
}

// Runs the visibility check and the analysis count in the same transaction as the delete.
Json remove(Context& ctx) {
  auto id = ctx.str("id");
  ctx.db.transaction([&] {
    if (!findVisible(ctx, id)) throw notFound(kNotFound);
    // Analyses are signed work; they are never dropped as a side effect.
    if (ctx.db.queryOne("SELECT COUNT(*) FROM analyses WHERE field_id = :id", {{"id", id}})->integer(0) > 0)
      throw conflict("Este talhão tem análises cadastradas. Exclua as análises antes de excluir o talhão.");
    ctx.db.exec("DELETE FROM fields WHERE id = :id AND org_id = :org", {{"id", id}, {"org", ctx.orgId()}});
  });
  return ok();
}

}  // namespace

// Shared with other routers, such as campo.registrarColeta. It applies the same org and scope test
// as findVisible and returns only the farm id.
std::string requireVisibleField(Context& ctx, const std::string& fieldId) {
  auto scope = Scope::of(ctx);
  auto row = ctx.db.queryOne(
      "SELECT fl.farm_id FROM fields fl JOIN farms fa ON fa.id = fl.farm_id WHERE fl.id = :id AND fl.org_id = :org "
      "AND " + Scope::producerVisible("fa.producer_id"),
      scope.with({{"id", fieldId}, {"org", scope.orgId}}));
  if (!row) throw notFound(kNotFound);
  return row->text(0);
}

// Field edits need AGRONOMO; deletion needs ADMIN.
void registerFieldsRouter(ProcedureTable& t) {
  t["fields.list"] = {member("VISUALIZADOR"), list};
  t["fields.get"] = {member("VISUALIZADOR"), get};
  t["fields.create"] = {member("AGRONOMO"), create};
  t["fields.update"] = {member("AGRONOMO"), update};
  t["fields.remove"] = {member("ADMIN"), remove};
}

}  // namespace terralux::server
