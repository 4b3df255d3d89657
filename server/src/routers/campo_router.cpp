// campo.*: what the separate field app records for the organization.
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "routers/context.hpp"
#include "routers/fields_access.hpp"

namespace terralux::server {

namespace {

// Returns nullopt when the key is absent; when it is present, the value must convert to double.
std::optional<double> optNumber(const Context& ctx, const char* field) {
  if (!ctx.has(field)) return std::nullopt;
  return ctx.input.at(field).get<double>();
}

// The field must be visible to the caller's organization and portfolio scope before anything is
// written. lat and lon are required, and every other optional value is stored as NULL when absent.
// The record is stamped with the caller's user id and org.
Json registrarColeta(Context& ctx) {
  auto fieldId = ctx.str("fieldId");
  requireVisibleField(ctx, fieldId);
  auto id = auth::newId();
  ctx.db.exec(
      "INSERT INTO collections (id, org_id, field_id, ponto_id, coletado_em, lat, lon, precisao, nota, foto_url, "
      "codigo_bag, profundidade, user_id, created_at) VALUES (:id, :org, :f, :p, :em, :lat, :lon, :prec, :nota, "
      ":foto, :bag, :prof, :u, :t)",
      {{"id", id}, {"org", ctx.orgId()}, {"f", fieldId}, {"p", ctx.str("pontoId")}, {"em", ctx.str("coletadoEm")},
       {"lat", ctx.input.at("lat").get<double>()}, {"lon", ctx.input.at("lon").get<double>()},
       {"prec", store::nullable(optNumber(ctx, "precisao"))}, {"nota", store::nullable(ctx.optStr("nota"))},
       {"foto", store::nullable(ctx.optStr("fotoUrl"))}, {"bag", store::nullable(ctx.optStr("codigoBag"))},
       {"prof", store::nullable(ctx.optStr("profundidade"))}, {"u", ctx.user().userId}, {"t", auth::nowMs()}});
  return {{"id", id}};
}

}  // namespace

// OPERADOR is the minimum role allowed to record collections.
void registerCampoRouter(ProcedureTable& t) { t["campo.registrarColeta"] = {member("OPERADOR"), registrarColeta}; }

}  // namespace terralux::server
