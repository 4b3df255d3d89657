// analyses.*: stored analyses (their inputs as sent), signing and a field's history.
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/context.hpp"
#include "routers/fields_access.hpp"
#include "routers/records.hpp"
#include "routers/scope.hpp"

namespace terralux::server {

namespace {

const char* kNotFound = "Análise não encontrada.";

// Readers rely on this column order: 0–8 the analysis, 9 farm name, 10 producer name, 11–12
// municipio and uf, 13 producer documento, 14–15 field name and area, 16–17 signer id and name.
// The trailing space lets callers append WHERE, and the users join is LEFT so unsigned analyses
// still match.
const std::string kSelect =
    "SELECT a.id, a.nome, a.farm_id, a.field_id, a.safra, a.status, a.assinado_em, a.created_at, a.updated_at, "
    "fa.nome, p.nome, fa.municipio, fa.uf, p.documento, fl.nome, fl.area_ha, a.assinado_por, u.nome "
    "FROM analyses a JOIN farms fa ON fa.id = a.farm_id JOIN producers p ON p.id = fa.producer_id "
    "JOIN fields fl ON fl.id = a.field_id LEFT JOIN users u ON u.id = a.assinado_por ";

// Epoch milliseconds become ISO text, or null when absent.
Json optionalTime(const std::optional<long long>& ms) { return ms ? Json(isoTime(*ms)) : Json(nullptr); }

// The summary shape that listAll and get share. Here farm carries only names, and get replaces it
// with a fuller object.
Json listItem(const store::Row& r) {
  Json a = {{"id", r.text(0)}, {"nome", r.text(1)}, {"farmId", r.text(2)}, {"fieldId", r.text(3)}};
  putOptional(a, "safra", r.optText(4));
  a["status"] = r.text(5);
  a["assinadoEm"] = optionalTime(r.optInteger(6));
  a["createdAt"] = isoTime(r.integer(7));
  a["updatedAt"] = isoTime(r.integer(8));
  a["farm"] = {{"nome", r.text(9)}, {"producer", {{"nome", r.text(10)}}}};
  return a;
}

// Matches only analyses of the caller's organisation whose producer the scope lets the caller see.
// The scope's own parameters are merged with id and org.
std::optional<store::Row> findVisible(Context& ctx, const std::string& id) {
  auto scope = Scope::of(ctx);
  return ctx.db.queryOne(kSelect + "WHERE a.id = :id AND a.org_id = :org AND " + Scope::producerVisible("fa.producer_id"),
                         scope.with({{"id", id}, {"org", scope.orgId}}));
}

// A missing analysis and one outside the caller's scope both give the same NotFound.
store::Row requireVisible(Context& ctx, const std::string& id) {
  auto row = findVisible(ctx, id);
  if (!row) throw notFound(kNotFound);
  return std::move(*row);
}

Json listAll(Context& ctx) {
  auto scope = Scope::of(ctx);
  Json out = Json::array();
  // Most recently changed first, with id breaking ties so the order is stable.
  for (const auto& r : ctx.db.query(kSelect + "WHERE a.org_id = :org AND " + Scope::producerVisible("fa.producer_id") +
                                        " ORDER BY a.updated_at DESC, a.id DESC",
                                    scope.with({{"org", scope.orgId}})))
    out.push_back(listItem(r));
  return out;
}

Json get(Context& ctx) {
  auto r = requireVisible(ctx, ctx.str("id"));
  Json a = listItem(r);
  Json producer = {{"nome", r.text(10)}};
  putOptional(producer, "documento", r.optText(13));
  Json farm = {{"nome", r.text(9)}};
  putOptional(farm, "municipio", r.optText(11));
  putOptional(farm, "uf", r.optText(12));
  farm["producer"] = producer;
  a["farm"] = farm;
  Json talhao = {{"nome", r.text(14)}};
  putOptional(talhao, "areaHa", r.optReal(15));
  a["talhao"] = talhao;
  // Present only when the analysis is signed. The name falls back to empty when the LEFT JOIN
  // finds no users row.
  if (auto by = r.optText(16)) a["assinadoPor"] = {{"id", *by}, {"nome", r.optText(17).value_or("")}};
  // The stored documents are read apart from kSelect and passed through ctx.raw, so each reaches
  // the client as its stored text rather than being re-dumped. A NULL column becomes JSON null.
  auto docs = ctx.db.queryOne(
      "SELECT laudo_json, geometria_json, config_json, casamento_json, recomendacoes_json FROM analyses WHERE id = :id",
      {{"id", r.text(0)}});
  const char* names[] = {"laudoJson", "geometriaJson", "configJson", "casamentoJson", "recomendacoesJson"};
  for (std::size_t i = 0; i < 5; ++i) {
    auto text = docs->optText(i);
    a[names[i]] = text ? ctx.raw(*text) : Json(nullptr);
  }
  return a;
}

Json save(Context& ctx) {
  auto farmId = ctx.str("farmId");
  auto fieldId = ctx.str("fieldId");
  // The field must be visible to the caller, and the farm id that requireVisibleField returns must
  // equal farmId.
  if (requireVisibleField(ctx, fieldId) != farmId)
    throw badRequest("O talhão informado não pertence à fazenda informada.");
  std::vector<store::Param> params = {
      {"farm", farmId},
      {"field", fieldId},
      {"nome", ctx.str("nome")},
      {"safra", store::nullable(ctx.optStr("safra"))},
      {"status", ctx.str("status")},
      {"laudo", store::nullable(storedJson(ctx.input, "laudo"))},
      {"geo", store::nullable(storedJson(ctx.input, "geometria"))},
      {"config", store::nullable(storedJson(ctx.input, "config"))},
      {"casamento", store::nullable(storedJson(ctx.input, "casamento"))},
      {"rec", store::nullable(storedJson(ctx.input, "recomendacoes"))},
      {"t", auth::nowMs()},
      {"org", ctx.orgId()},
  };
  // With an id the analysis is updated; without one, a new analysis is created with a fresh id.
  std::string id;
  if (auto existing = ctx.optStr("id")) {
    id = *existing;
    // The visibility check, the signed check and the update all run inside one transaction.
    ctx.db.transaction([&] {
      auto row = requireVisible(ctx, id);
      // A signed analysis is the record the agronomist answered for: reopen it first.
      if (!row.isNull(6)) throw conflict("Esta análise está assinada. Reabra-a antes de alterar.");
      params.push_back({"id", id});
      ctx.db.exec(
          "UPDATE analyses SET farm_id = :farm, field_id = :field, nome = :nome, safra = :safra, status = :status, "
          "laudo_json = :laudo, geometria_json = :geo, config_json = :config, casamento_json = :casamento, "
          "recomendacoes_json = :rec, updated_at = :t WHERE org_id = :org AND id = :id",
          params);
    });
  } else {
    id = auth::newId();
    params.push_back({"id", id});
    // Only new analyses record their creator and creation time; updates leave both unchanged.
    params.push_back({"by", ctx.user().userId});
    params.push_back({"c", auth::nowMs()});
    ctx.db.exec(
        "INSERT INTO analyses (farm_id, field_id, nome, safra, status, laudo_json, geometria_json, config_json, "
        "casamento_json, recomendacoes_json, updated_at, org_id, id, created_by, created_at) VALUES (:farm, :field, "
        ":nome, :safra, :status, :laudo, :geo, :config, :casamento, :rec, :t, :org, :id, :by, :c)",
        params);
  }
  return {{"id", id}};
}

Json remove(Context& ctx) {
  auto id = ctx.str("id");
  // Checked first so that an analysis the caller cannot see gives NotFound.
  requireVisible(ctx, id);
  ctx.db.exec("DELETE FROM analyses WHERE id = :id AND org_id = :org", {{"id", id}, {"org", ctx.orgId()}});
  return ok();
}

Json assinar(Context& ctx) {
  auto id = ctx.str("id");
  Json out;
  // The unsigned check and the signing write happen in one transaction. Calling assinar again on a
  // signed analysis gives Conflict.
  ctx.db.transaction([&] {
    auto row = requireVisible(ctx, id);
    if (!row.isNull(6)) throw conflict("Esta análise já está assinada.");
    auto now = auth::nowMs();
    // One timestamp serves as both the signing time and the change time, and the status moves to
    // CONCLUIDA.
    ctx.db.exec(
        "UPDATE analyses SET assinado_em = :t, assinado_por = :by, status = 'CONCLUIDA', updated_at = :u "
        "WHERE id = :id AND org_id = :org",
        {{"t", now}, {"by", ctx.user().userId}, {"u", now}, {"id", id}, {"org", ctx.orgId()}});
    out = {{"id", id}, {"assinadoEm", isoTime(now)}};
  });
  return out;
}

Json reabrir(Context& ctx) {
  auto id = ctx.str("id");
  requireVisible(ctx, id);
  // Clears the signature and sets the status back to RASCUNHO. An unsigned analysis is simply set
  // to that status again.
  ctx.db.exec(
      "UPDATE analyses SET assinado_em = NULL, assinado_por = NULL, status = 'RASCUNHO', updated_at = :t "
      "WHERE id = :id AND org_id = :org",
      {{"t", auth::nowMs()}, {"id", id}, {"org", ctx.orgId()}});
  return ok();
}

Json historico(Context& ctx) {
  auto fieldId = ctx.str("fieldId");
  // Visibility is checked on the field; the analyses below are filtered only by field and
  // organisation.
  requireVisibleField(ctx, fieldId);
  auto field = ctx.db.queryOne("SELECT id, nome, area_ha FROM fields WHERE id = :id", {{"id", fieldId}});
  Json talhao = {{"id", field->text(0)}, {"nome", field->text(1)}};
  putOptional(talhao, "areaHa", field->optReal(2));
  Json analises = Json::array();
  // Oldest first, giving the field's history in creation order, with id breaking ties.
  for (const auto& r : ctx.db.query(
           "SELECT id, nome, safra, status, assinado_em, created_at, updated_at FROM analyses "
           "WHERE field_id = :f AND org_id = :org ORDER BY created_at, id",
           {{"f", fieldId}, {"org", ctx.orgId()}})) {
    Json a = {{"id", r.text(0)}, {"nome", r.text(1)}};
    putOptional(a, "safra", r.optText(2));
    a["status"] = r.text(3);
    a["assinadoEm"] = optionalTime(r.optInteger(4));
    a["createdAt"] = isoTime(r.integer(5));
    a["updatedAt"] = isoTime(r.integer(6));
    analises.push_back(std::move(a));
  }
  return {{"talhao", talhao}, {"analises", analises}};
}

}  // namespace

// Listing, reading and history are registered for VISUALIZADOR; saving, removing, signing and
// reopening are registered for AGRONOMO. The dispatcher checks these roles before a handler runs.
void registerAnalysesRouter(ProcedureTable& t) {
  t["analyses.listAll"] = {member("VISUALIZADOR"), listAll};
  t["analyses.get"] = {member("VISUALIZADOR"), get};
  t["analyses.save"] = {member("AGRONOMO"), save};
  t["analyses.remove"] = {member("AGRONOMO"), remove};
  t["analyses.assinar"] = {member("AGRONOMO"), assinar};
  t["analyses.reabrir"] = {member("AGRONOMO"), reabrir};
  t["analyses.historico"] = {member("VISUALIZADOR"), historico};
}

}  // namespace terralux::server
