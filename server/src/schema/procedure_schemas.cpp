/*
 * Declares, for each procedure name, whether it is a query or a mutation and which input fields it
 * takes, with their types, bounds, defaults, null handling and error texts. The map is built once,
 * on first use, by a function-local static, and is then returned by reference.
 */
#include "schema/procedure_schemas.hpp"

namespace terralux::server::schema {

namespace {

// The full role list includes OWNER, so org.updateMemberRole accepts OWNER as a target role.
const std::vector<std::string> kRoles = {"OWNER", "ADMIN", "AGRONOMO", "OPERADOR", "VISUALIZADOR"};
// Same roles without OWNER: org.createMember cannot create an owner directly.
const std::vector<std::string> kMemberRoles = {"ADMIN", "AGRONOMO", "OPERADOR", "VISUALIZADOR"};
// Organization types. The same list validates registration, which defaults to PRESTADOR, and
// platform.setOrgTipo.
const std::vector<std::string> kOrgTypes = {"PRESTADOR", "PRODUTOR", "COOPERATIVA"};
// Analysis states; analyses.save defaults the status to RASCUNHO when none is sent.
const std::vector<std::string> kAnalysisStatus = {"RASCUNHO", "CONCLUIDA"};
// Allowed zone-set origins; zones.create defaults to UPLOAD, while zones.update leaves the origin
// optional.
const std::vector<std::string> kZoneOrigins = {"UPLOAD", "DESENHADO", "GRADE", "NDVI", "INTERPOLACAO"};

// Short aliases that keep each table entry on one line.
constexpr Kind Q = Kind::Query;
constexpr Kind M = Kind::Mutation;

// Password fields require at least 8 characters everywhere, but only the org procedures also cap
// them, at 100. The state code is fixed at exactly two characters. producerIds is capped at 5000
// entries and logoBase64 at 700000. The meses ranges differ: 6 to 48 for ndviComposite and 3 to 48
// for monitoring.serie, both defaulting to 24. Coordinates are bounded to valid latitude and
// longitude ranges.
std::map<std::string, ProcedureSchema> build() {
  return {
      // auth
      {"auth.me", {Q, none()}},
      {"auth.login", {M, record({email("email").normalised(), text("senha").nonEmpty().msg("Informe a senha")})}},
      {"auth.register",
       {M, record({text("nome").nonEmpty().msg("Informe seu nome"),
                   email("email").normalised().msg("E-mail inválido"),
                   text("senha").atLeast(8).msg("A senha deve ter ao menos 8 caracteres"),
                   text("organizacaoNome").nonEmpty().msg("Informe o nome da conta"),
                   oneOf("organizacaoTipo", kOrgTypes).byDefault("PRESTADOR")})}},
      {"auth.refresh", {M, record({text("refreshToken").nonEmpty()})}},
      {"auth.switchOrg", {M, record({id("orgId")})}},
      {"auth.updateProfile", {M, record({text("nome").nonEmpty().msg("Informe seu nome")})}},
      {"auth.changePassword",
       {M, record({text("senhaAtual").nonEmpty().msg("Informe a senha atual"),
                   text("novaSenha").atLeast(8).msg("A nova senha deve ter ao menos 8 caracteres")})}},
      {"auth.requestPasswordReset", {M, record({email("email").normalised()})}},
      {"auth.resetPassword",
       {M, record({text("token").nonEmpty(), text("novaSenha").atLeast(8).msg("A senha deve ter ao menos 8 caracteres")})}},

      // org
      {"org.members", {Q, none()}},
      {"org.createMember",
       {M, record({text("nome").atLeast(2).atMost(120), email("email"), text("senha").atLeast(8).atMost(100),
                   oneOf("role", kMemberRoles)})}},
      {"org.updateMemberRole", {M, record({id("userId"), oneOf("role", kRoles)})}},
      {"org.removeMember", {M, record({id("userId")})}},
      {"org.resetMemberPassword", {M, record({id("userId"), text("novaSenha").atLeast(8).atMost(100)})}},
      {"org.carteiraGet", {Q, record({id("userId")})}},
      {"org.carteiraSet", {M, record({id("userId"), idList("producerIds").atMost(5000)})}},
      {"org.setTecnico", {M, record({id("userId"), id("tecnicoUserId").orNull()})}},
      {"org.rename", {M, record({text("nome").nonEmpty().msg("Informe o nome da empresa")})}},
      {"org.getBranding", {Q, none()}},
      {"org.setBranding", {M, record({text("logoBase64").atMost(700000).orNull()})}},
      {"org.getConfig", {Q, none()}},
      {"org.setConfig", {M, record({jsonValue("config")})}},

      // platform
      {"platform.metricas", {Q, none()}},
      {"platform.graficos", {Q, none()}},
      {"platform.usuarios", {Q, optionalRecord({text("busca").opt()})}},
      {"platform.organizacoes", {Q, none()}},
      {"platform.setDisabled", {M, record({id("userId"), boolean("disabled")})}},
      {"platform.resetPassword",
       {M, record({id("userId"), text("novaSenha").atLeast(8).msg("A senha deve ter ao menos 8 caracteres")})}},
      {"platform.setAdmin", {M, record({id("userId"), boolean("isPlatformAdmin")})}},
      {"platform.setOrgTipo", {M, record({id("orgId"), oneOf("tipo", kOrgTypes)})}},

      // producers
      {"producers.list", {Q, none()}},
      {"producers.create", {M, record({text("nome").nonEmpty(), text("documento").opt(), text("contato").opt()})}},
      {"producers.update",
       {M, record({id("id"), text("nome").nonEmpty().opt(), text("documento").opt(), text("contato").opt()})}},
      {"producers.remove", {M, record({id("id")})}},

      // farms
      {"farms.list", {Q, optionalRecord({id("producerId").opt()})}},
      {"farms.create",
       {M, record({id("producerId"), text("nome").nonEmpty(), text("municipio").opt(),
                   text("uf").atLeast(2).atMost(2).opt()})}},
      {"farms.update",
       {M, record({id("id"), id("producerId").opt(), text("nome").nonEmpty().opt(), text("municipio").opt(),
                   text("uf").atLeast(2).atMost(2).opt()})}},
      {"farms.remove", {M, record({id("id")})}},

      // fields
      {"fields.list", {Q, optionalRecord({id("farmId").opt()})}},
      {"fields.get", {Q, record({id("id")})}},
      {"fields.create",
       {M, record({id("farmId"), text("nome").nonEmpty(), number("areaHa").above(0).opt(), jsonValue("geojson").opt()})}},
      {"fields.update",
       {M, record({id("id"), id("farmId").opt(), text("nome").nonEmpty().opt(), number("areaHa").above(0).opt(),
                   jsonValue("geojson").opt(), jsonValue("planoAmostragem").opt()})}},
      {"fields.remove", {M, record({id("id")})}},

      // analyses
      {"analyses.listAll", {Q, none()}},
      {"analyses.get", {Q, record({id("id")})}},
      {"analyses.save",
       {M, record({id("id").opt(), id("farmId"), id("fieldId"), text("nome").nonEmpty(), text("safra").opt(),
                   oneOf("status", kAnalysisStatus).byDefault("RASCUNHO"), jsonValue("laudo").opt(),
                   jsonValue("geometria").opt(), jsonValue("config").opt(), jsonValue("casamento").opt(),
                   jsonValue("recomendacoes").opt()})}},
      {"analyses.remove", {M, record({id("id")})}},
      {"analyses.assinar", {M, record({id("id")})}},
      {"analyses.reabrir", {M, record({id("id")})}},
      {"analyses.historico", {Q, record({id("fieldId")})}},

      // zones
      {"zones.list", {Q, record({id("fieldId")})}},
      {"zones.get", {Q, record({id("id")})}},
      {"zones.create",
       {M, record({id("fieldId"), text("nome").nonEmpty(), oneOf("origem", kZoneOrigins).byDefault("UPLOAD"),
                   jsonValue("geojson"), integer("nZonas").atLeast(0), number("areaHa").atLeast(0)})}},
      {"zones.update",
       {M, record({id("id"), text("nome").nonEmpty().opt(), oneOf("origem", kZoneOrigins).opt(),
                   jsonValue("geojson").opt(), integer("nZonas").atLeast(0).opt(), number("areaHa").atLeast(0).opt()})}},
      {"zones.remove", {M, record({id("id")})}},
      {"zones.ndviComposite",
       {M, record({jsonValue("contorno"), integer("meses").atLeast(6).atMost(48).byDefault(24), id("fieldId").opt()})}},

      // programacao
      {"programacao.list", {Q, record({id("fieldId")})}},
      {"programacao.create",
       {M, record({id("fieldId"), dateText("dataPrevista"), id("responsavelUserId").opt(),
                   text("obs").atMost(200).opt()})}},
      {"programacao.remove", {M, record({id("id")})}},
      {"programacao.responsaveis", {Q, none()}},

      // monitoring
      {"monitoring.serie", {Q, record({id("fieldId"), integer("meses").atLeast(3).atMost(48).byDefault(24)})}},
      {"monitoring.imagem", {Q, record({id("fieldId"), dateText("data").opt()})}},

      // field app
      {"campo.registrarColeta",
       {M, record({id("fieldId"), id("pontoId"), text("coletadoEm").nonEmpty(), number("lat").atLeast(-90).atMost(90),
                   number("lon").atLeast(-180).atMost(180), number("precisao").atLeast(0).opt(), text("nota").opt(),
                   text("fotoUrl").opt(), text("codigoBag").opt(), text("profundidade").opt()})}},
  };
}

}  // namespace

// The static builds the map exactly once, even with concurrent first calls; callers get a
// reference that stays valid for the life of the program.
const std::map<std::string, ProcedureSchema>& procedureSchemas() {
  static const auto table = build();
  return table;
}

}  // namespace terralux::server::schema
