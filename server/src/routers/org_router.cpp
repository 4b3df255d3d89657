// org.*: the current organization's settings, branding and team.
#include "auth/sessions.hpp"
#include "routers/context.hpp"
#include "routers/records.hpp"

namespace terralux::server {

namespace {

// config is null when the org has no row or a NULL value; otherwise the stored JSON text is
// returned as is through ctx.raw.
Json getConfig(Context& ctx) {
  auto row = ctx.db.queryOne("SELECT config_json FROM org_configs WHERE org_id = :o", {{"o", ctx.orgId()}});
  Json out = {{"config", nullptr}};
  if (row && !row->isNull(0)) out["config"] = ctx.raw(row->text(0));
  return out;
}

// storedJson gives the text to store, and store::nullable stores a NULL when there is none.
Json setConfig(Context& ctx) {
  auto text = storedJson(ctx.input, "config");
  auto now = auth::nowMs();
  ctx.db.transaction([&] {
    // Works as an upsert: when the UPDATE changes no row, the org has no row yet and one is
    // inserted. The transaction keeps the two steps together.
    if (ctx.db.exec("UPDATE org_configs SET config_json = :c, updated_at = :t WHERE org_id = :o",
                    {{"c", store::nullable(text)}, {"t", now}, {"o", ctx.orgId()}}) == 0)
      ctx.db.exec("INSERT INTO org_configs (org_id, config_json, updated_at) VALUES (:o, :c, :t)",
                  {{"o", ctx.orgId()}, {"c", store::nullable(text)}, {"t", now}});
  });
  return ok();
}

Json rename(Context& ctx) {
  ctx.db.exec("UPDATE organizations SET nome = :n WHERE id = :o", {{"n", ctx.str("nome")}, {"o", ctx.orgId()}});
  return ok();
}

Json getBranding(Context& ctx) {
  auto row = ctx.db.queryOne("SELECT logo_base64 FROM org_brandings WHERE org_id = :o", {{"o", ctx.orgId()}});
  Json out = {{"logoBase64", nullptr}};
  if (row && !row->isNull(0)) out["logoBase64"] = row->text(0);
  return out;
}

// Deleting first and inserting only when a logo was given means that a missing or null logoBase64
// clears the branding.
Json setBranding(Context& ctx) {
  auto logo = ctx.optStr("logoBase64");
  auto now = auth::nowMs();
  ctx.db.transaction([&] {
    ctx.db.exec("DELETE FROM org_brandings WHERE org_id = :o", {{"o", ctx.orgId()}});
    if (logo)
      ctx.db.exec("INSERT INTO org_brandings (org_id, logo_base64, updated_at) VALUES (:o, :l, :t)",
                  {{"o", ctx.orgId()}, {"l", *logo}, {"t", now}});
  });
  return ok();
}

}  // namespace

void registerOrgTeamProcedures(ProcedureTable& t);

// Team procedures register into the same table through registerOrgTeamProcedures.
void registerOrgRouter(ProcedureTable& t) {
  t["org.getConfig"] = {member("VISUALIZADOR"), getConfig};
  t["org.setConfig"] = {member("AGRONOMO"), setConfig};
  t["org.rename"] = {member("ADMIN"), rename};
  t["org.getBranding"] = {member("VISUALIZADOR"), getBranding};
  t["org.setBranding"] = {member("ADMIN"), setBranding};
  registerOrgTeamProcedures(t);
}

}  // namespace terralux::server
