// Zone sets, analyses, schedules and collections: results, ordering, signing and stored documents.
#include <gtest/gtest.h>

#include <cmath>

#include "server_process.hpp"

namespace terralux::test {
namespace {

// Ids of one producer, farm and field chain, in creation order.
struct Place {
  std::string producerId, farmId, fieldId;
};

// Creates the chain under one token. Farm and producer names are derived from name, and the chain
// carries a documento, municipio, uf and areaHa 42.5 that the analysis tests later read back
// through joins.
Place makePlace(ServerProcess& server, const std::string& token, const std::string& name = "Talhão Norte") {
  Place p;
  p.producerId = server.post("producers.create", {{"nome", "Produtor " + name}, {"documento", "12.345.678/0001-90"}}, token)
                     .data().at("id");
  p.farmId = server.post("farms.create", {{"producerId", p.producerId}, {"nome", "Fazenda " + name},
                                          {"municipio", "Sorriso"}, {"uf", "MT"}}, token)
                 .data().at("id");
  p.fieldId = server.post("fields.create", {{"farmId", p.farmId}, {"nome", name}, {"areaHa", 42.5}}, token).data().at("id");
  return p;
}

// A grid of square zones, as the grid zoning writes them.
Json zoneGrid(int cells) {
  // Lays out cells squares of side d in rows of side = ceil(sqrt(cells)) squares. For 5 cells,
  // side is 3: cells 0 to 2 form the first row, and 3 and 4 the second. The output depends only on
  // cells, so a test can rebuild it and compare it with what the server returns.
  Json features = Json::array();
  int side = static_cast<int>(std::ceil(std::sqrt(cells)));
  for (int i = 0; i < cells; ++i) {
    // Full-precision coordinates and edge midpoints, as clipped zones carry them.
    double d = 0.000912345678901, x = -55.5 + (i % side) * d, y = -12.5 + (i / side) * d;
    // Each ring runs counter-clockwise through the corners and edge midpoints: nine points, with
    // the start repeated to close it.
    Json ring = {{x, y},         {x + d / 2, y},         {x + d, y},     {x + d, y + d / 2}, {x + d, y + d},
                 {x + d / 2, y + d}, {x, y + d}, {x, y + d / 2}, {x, y}};
    // Properties cycle with i: the Calcário value repeats every 7 cells, KCl every 5 and amostra
    // every 40, while ids and zone names count from 1.
    features.push_back({{"type", "Feature"},
                        {"properties", {{"id", i + 1}, {"nome", "Zona " + std::to_string(i + 1)}, {"area", 0.970123456},
                                        {"Calcário (t/ha)", 2.25 + i % 7 * 0.125}, {"KCl (kg/ha)", 90 + i % 5 * 15},
                                        {"amostra", "A" + std::to_string(i % 40 + 1)}}},
                        {"geometry", {{"type", "Polygon"}, {"coordinates", {ring}}}}});
  }
  return {{"type", "FeatureCollection"}, {"features", features}};
}

TEST(ZoneSets, CurrentFirstAndFieldCountsFollow) {
  auto& server = sharedServer();
  auto a = signUp(server, "zones");
  auto p = makePlace(server, a.accessToken);
  // No origem is sent, so the stored set reports UPLOAD.
  auto z1 = server.post("zones.create", {{"fieldId", p.fieldId}, {"nome", "Primeiro"}, {"geojson", zoneGrid(3)},
                                         {"nZonas", 3}, {"areaHa", 2.9}}, a.accessToken);
  ASSERT_EQ(z1.status, 200) << z1.text;
  EXPECT_EQ(z1.data().at("origem"), "UPLOAD");
  auto z2 = server.post("zones.create", {{"fieldId", p.fieldId}, {"nome", "Segundo"}, {"origem", "GRADE"},
                                         {"geojson", zoneGrid(5)}, {"nZonas", 5}, {"areaHa", 4.8}}, a.accessToken);
  // The set made last lists first, and the field's zone count follows it: 5.
  auto list = server.get("zones.list", {{"fieldId", p.fieldId}}, a.accessToken).data();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].at("nome"), "Segundo");
  // This account holds a single field, so index 0 is the one from makePlace.
  EXPECT_EQ(server.get("fields.list", Json(), a.accessToken).data()[0].at("nZonas"), 5);

  // Editing the older set makes it current.
  ASSERT_EQ(server.post("zones.update", {{"id", z1.data().at("id")}, {"nZonas", 4}}, a.accessToken).status, 200);
  // After the update, z1 leads the list and the field count takes its new value, 4.
  list = server.get("zones.list", {{"fieldId", p.fieldId}}, a.accessToken).data();
  EXPECT_EQ(list[0].at("id"), z1.data().at("id"));
  EXPECT_EQ(list[0].at("nome"), "Primeiro");
  EXPECT_EQ(server.get("fields.list", Json(), a.accessToken).data()[0].at("nZonas"), 4);

  // Reading the older set back gives its own fields, the names of its field and farm, and a
  // geojson equal as JSON to what was sent.
  auto got = server.get("zones.get", {{"id", z2.data().at("id")}}, a.accessToken).data();
  EXPECT_EQ(got.at("fieldId"), p.fieldId);
  EXPECT_EQ(got.at("origem"), "GRADE");
  // 4.8 survives the round trip as the same double.
  EXPECT_EQ(got.at("areaHa"), 4.8);
  EXPECT_EQ(got.at("field").at("nome"), "Talhão Norte");
  EXPECT_EQ(got.at("field").at("farm").at("nome"), "Fazenda Talhão Norte");
  EXPECT_EQ(got.at("geojson"), zoneGrid(5));

  // With both sets removed, the field count returns to 0 and the list is empty.
  ASSERT_EQ(server.post("zones.remove", {{"id", z1.data().at("id")}}, a.accessToken).status, 200);
  ASSERT_EQ(server.post("zones.remove", {{"id", z2.data().at("id")}}, a.accessToken).status, 200);
  EXPECT_EQ(server.get("fields.list", Json(), a.accessToken).data()[0].at("nZonas"), 0);
  EXPECT_EQ(server.get("zones.list", {{"fieldId", p.fieldId}}, a.accessToken).data(), Json::array());
}

TEST(ZoneSets, LargeSetComesBackByteIdentical) {
  auto& server = sharedServer();
  auto a = signUp(server, "bigzones");
  auto p = makePlace(server, a.accessToken);
  // 3000 cells in rows of 55 serialize to more than 1.5 MB. The body is assembled as text, so the
  // exact bytes of geojson are known.
  std::string geojson = zoneGrid(3000).dump();
  ASSERT_GT(geojson.size(), 1'500'000u);
  std::string body = "{\"fieldId\":\"" + p.fieldId + "\",\"nome\":\"Grade\",\"origem\":\"GRADE\",\"nZonas\":3000,"
                     "\"areaHa\":2910.5,\"geojson\":" + geojson + "}";
  auto res = server.client().Post("/trpc/zones.create", {{"Authorization", "Bearer " + a.accessToken}}, body,
                                  "application/json");
  ASSERT_EQ(res->status, 200) << res->body;
  auto id = Json::parse(res->body)["result"]["data"]["id"].get<std::string>();
  auto got = server.get("zones.get", {{"id", id}}, a.accessToken);
  ASSERT_EQ(got.status, 200);
  // The stored set must come back as the same text, not just as equal JSON, so every coordinate
  // digit and the key order are kept.
  EXPECT_NE(got.text.find("\"geojson\":" + geojson), std::string::npos);
}

TEST(Analyses, SaveSignReopenAndHistory) {
  auto& server = sharedServer();
  auto a = signUp(server, "analyses");
  auto p = makePlace(server, a.accessToken);
  // laudo and config are later compared as text, so their dump() must match exactly what the
  // server writes back.
  Json laudo = {{"cabecalho", {{"laboratorio", "Lab"}}}, {"amostras", {{{"id", "A1"}, {"profundidade", "0-20"},
                                                                        {"parametros", {{"phCaCl2", 5.1}, {"k", 0.25}}}}}}};
  Json config = {{"produtos", Json::array()}, {"overrides", {{"1", {{"calcario", 2.5}}}}}, {"produtividade", 60}};
  Json input = {{"farmId", p.farmId}, {"fieldId", p.fieldId}, {"nome", "Análise 2025"}, {"safra", "2025/26"},
                {"laudo", laudo}, {"geometria", zoneGrid(2)}, {"config", config},
                {"casamento", {{"pares", Json::array()}}}};
  auto saved = server.post("analyses.save", input, a.accessToken);
  ASSERT_EQ(saved.status, 200) << saved.text;
  std::string id = saved.data().at("id");

  auto got = server.get("analyses.get", {{"id", id}}, a.accessToken);
  const auto& g = got.data();
  // A new analysis starts as RASCUNHO, with no signature and no recommendations. laudo and config
  // return byte for byte and geometria as equal JSON. Farm, producer and field details are joined
  // in from makePlace's values.
  EXPECT_EQ(g.at("status"), "RASCUNHO");
  EXPECT_EQ(g.at("assinadoEm"), nullptr);
  EXPECT_EQ(g.at("safra"), "2025/26");
  EXPECT_NE(got.text.find("\"laudoJson\":" + laudo.dump()), std::string::npos);
  EXPECT_NE(got.text.find("\"configJson\":" + config.dump()), std::string::npos);
  EXPECT_EQ(g.at("geometriaJson"), zoneGrid(2));
  EXPECT_EQ(g.at("recomendacoesJson"), nullptr);
  EXPECT_EQ(g.at("farm").at("municipio"), "Sorriso");
  EXPECT_EQ(g.at("farm").at("uf"), "MT");
  EXPECT_EQ(g.at("farm").at("producer").at("documento"), "12.345.678/0001-90");
  EXPECT_EQ(g.at("talhao"), (Json{{"nome", "Talhão Norte"}, {"areaHa", 42.5}}));

  // A second analysis, then the first is overwritten: it becomes the most recently updated.
  auto second = server.post("analyses.save", {{"farmId", p.farmId}, {"fieldId", p.fieldId}, {"nome", "Outra"}}, a.accessToken);
  // Saving with the id overwrites the first analysis and keeps its id. It also moves the analysis
  // ahead of the later-created second one in listAll.
  input["id"] = id;
  input["nome"] = "Análise 2025 revisada";
  ASSERT_EQ(server.post("analyses.save", input, a.accessToken).data().at("id"), id);
  auto list = server.get("analyses.listAll", Json(), a.accessToken).data();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].at("id"), id);
  EXPECT_EQ(list[0].at("nome"), "Análise 2025 revisada");
  EXPECT_EQ(list[0].at("farm").at("producer").at("nome"), "Produtor Talhão Norte");
  EXPECT_TRUE(list[0].at("updatedAt").is_string());

  // Signing sets CONCLUIDA, a signing time and the signer's id.
  auto signedReply = server.post("analyses.assinar", {{"id", id}}, a.accessToken);
  ASSERT_EQ(signedReply.status, 200);
  auto afterSign = server.get("analyses.get", {{"id", id}}, a.accessToken).data();
  EXPECT_EQ(afterSign.at("status"), "CONCLUIDA");
  EXPECT_TRUE(afterSign.at("assinadoEm").is_string());
  EXPECT_EQ(afterSign.at("assinadoPor").at("id"), a.userId);
  // input still holds the id, so this overwrites the signed analysis and is refused with 409 and a
  // fixed message. Signing a second time is also 409.
  auto blocked = server.post("analyses.save", input, a.accessToken);
  EXPECT_EQ(blocked.status, 409);
  EXPECT_EQ(blocked.message(), "Esta análise está assinada. Reabra-a antes de alterar.");
  EXPECT_EQ(server.post("analyses.assinar", {{"id", id}}, a.accessToken).status, 409);
  // Reopening clears assinadoEm, and saving is allowed again.
  ASSERT_EQ(server.post("analyses.reabrir", {{"id", id}}, a.accessToken).status, 200);
  EXPECT_EQ(server.get("analyses.get", {{"id", id}}, a.accessToken).data().at("assinadoEm"), nullptr);
  EXPECT_EQ(server.post("analyses.save", input, a.accessToken).status, 200);

  // The history holds both of the field's analyses, ordered by creation. The first-created id
  // therefore leads even though it was updated last.
  auto hist = server.get("analyses.historico", {{"fieldId", p.fieldId}}, a.accessToken).data();
  EXPECT_EQ(hist.at("talhao").at("nome"), "Talhão Norte");
  ASSERT_EQ(hist.at("analises").size(), 2u);
  EXPECT_EQ(hist.at("analises")[0].at("id"), id) << "oldest first";
  EXPECT_TRUE(hist.at("analises")[0].at("createdAt").is_string());

  // The field keeps its analyses: deleting it is refused until they go.
  EXPECT_EQ(server.post("fields.remove", {{"id", p.fieldId}}, a.accessToken).status, 409);
  // Only the second analysis is removed, leaving one in the list.
  EXPECT_EQ(server.post("analyses.remove", {{"id", second.data().at("id")}}, a.accessToken).status, 200);
  EXPECT_EQ(server.get("analyses.listAll", Json(), a.accessToken).data().size(), 1u);
}

TEST(Analyses, FieldMustBelongToTheFarm) {
  auto& server = sharedServer();
  auto a = signUp(server, "mismatch");
  auto p1 = makePlace(server, a.accessToken, "Um");
  auto p2 = makePlace(server, a.accessToken, "Dois");
  // The farm of one chain paired with the field of another is refused with 400.
  auto r = server.post("analyses.save", {{"farmId", p1.farmId}, {"fieldId", p2.fieldId}, {"nome", "X"}}, a.accessToken);
  EXPECT_EQ(r.status, 400);
}

TEST(Schedules, CreateListRemoveWithCollectors) {
  auto& server = sharedServer();
  auto owner = signUp(server, "sched");
  auto p = makePlace(server, owner.accessToken);
  // op and viewer sign up on their own and are then added to owner's organization straight in the
  // database.
  auto op = signUp(server, "sched-op");
  auto viewer = signUp(server, "sched-view");
  addMember(server, owner.orgId, op.userId, "OPERADOR");
  addMember(server, owner.orgId, viewer.userId, "VISUALIZADOR");

  // The possible collectors include the owner and the OPERADOR but not the VISUALIZADOR.
  auto collectors = server.get("programacao.responsaveis", Json(), owner.accessToken).data();
  std::set<std::string> ids;
  for (const auto& c : collectors) ids.insert(c.at("id"));
  EXPECT_TRUE(ids.count(op.userId));
  EXPECT_TRUE(ids.count(owner.userId));
  EXPECT_FALSE(ids.count(viewer.userId));

  auto s1 = server.post("programacao.create", {{"fieldId", p.fieldId}, {"dataPrevista", "2026-04-10"},
                                               {"responsavelUserId", op.userId}, {"obs", "Levar trado"}}, owner.accessToken);
  ASSERT_EQ(s1.status, 200) << s1.text;
  ASSERT_EQ(server.post("programacao.create", {{"fieldId", p.fieldId}, {"dataPrevista", "2026-03-01"}}, owner.accessToken).status, 200);
  // Naming a VISUALIZADOR as responsible gets 404, and a day-first date with slashes gets 400.
  // Neither adds a row.
  EXPECT_EQ(server.post("programacao.create", {{"fieldId", p.fieldId}, {"dataPrevista", "2026-03-01"},
                                               {"responsavelUserId", viewer.userId}}, owner.accessToken).status, 404);
  EXPECT_EQ(server.post("programacao.create", {{"fieldId", p.fieldId}, {"dataPrevista", "01/03/2026"}}, owner.accessToken).status, 400);
  // The two stored schedules are sorted by dataPrevista, earliest first. Without a responsible
  // person the responsavelNome key is absent; with one, it carries the name that signUp gave that
  // person.
  auto list = server.get("programacao.list", {{"fieldId", p.fieldId}}, owner.accessToken).data();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].at("dataPrevista"), "2026-03-01");
  EXPECT_FALSE(list[0].contains("responsavelNome"));
  EXPECT_EQ(list[1].at("responsavelNome"), "Pessoa sched-op");
  EXPECT_EQ(list[1].at("obs"), "Levar trado");
  // Removing s1 leaves the unassigned schedule.
  ASSERT_EQ(server.post("programacao.remove", {{"id", s1.data().at("id")}}, owner.accessToken).status, 200);
  EXPECT_EQ(server.get("programacao.list", {{"fieldId", p.fieldId}}, owner.accessToken).data().size(), 1u);
}

TEST(Collections, FieldAppRecordsShowOnTheField) {
  auto& server = sharedServer();
  auto owner = signUp(server, "coleta");
  auto p = makePlace(server, owner.accessToken);
  auto op = signUp(server, "coleta-op");
  auto viewer = signUp(server, "coleta-view");
  addMember(server, owner.orgId, op.userId, "OPERADOR");
  addMember(server, owner.orgId, viewer.userId, "VISUALIZADOR");
  // One collection point with position, precision, bag code and depth; no nota is sent.
  Json coleta = {{"fieldId", p.fieldId}, {"pontoId", "3"}, {"coletadoEm", "2026-03-02T10:15:00Z"}, {"lat", -12.51},
                 {"lon", -55.49}, {"precisao", 4.5}, {"codigoBag", "BAG-0003"}, {"profundidade", "0-20"}};
  // op and viewer hold tokens for their own organizations, so each signs in and switches to
  // owner's. The VISUALIZADOR is refused with 403 and the OPERADOR accepted.
  EXPECT_EQ(server.post("campo.registrarColeta", coleta, tokenFor(server, viewer, owner.orgId)).status, 403);
  ASSERT_EQ(server.post("campo.registrarColeta", coleta, tokenFor(server, op, owner.orgId)).status, 200);
  // The record appears in the field's coletas with its values, and the unsent nota key is absent.
  auto coletas = server.get("fields.get", {{"id", p.fieldId}}, owner.accessToken).data().at("coletas");
  ASSERT_EQ(coletas.size(), 1u);
  EXPECT_EQ(coletas[0].at("pontoId"), "3");
  EXPECT_EQ(coletas[0].at("codigoBag"), "BAG-0003");
  EXPECT_EQ(coletas[0].at("precisao"), 4.5);
  EXPECT_FALSE(coletas[0].contains("nota"));
}

TEST(Imagery, NdviProceduresSayTheSourceIsMissing) {
  auto& server = sharedServer();
  auto a = signUp(server, "ndvi");
  auto p = makePlace(server, a.accessToken);
  // Each imagery procedure, given a minimal input, answers 400 with a message naming the satellite
  // image source as not configured, since the shared server runs without one.
  for (auto [proc, input] : std::vector<std::pair<std::string, Json>>{
           {"zones.ndviComposite", {{"contorno", Json::object()}}},
           {"monitoring.serie", {{"fieldId", p.fieldId}}},
           {"monitoring.imagem", {{"fieldId", p.fieldId}}}}) {
    auto r = server.call(proc, input, a.accessToken);
    EXPECT_EQ(r.status, 400) << proc;
    EXPECT_NE(r.message().find("imagens de satélite não está configurada"), std::string::npos) << proc;
  }
}

}  // namespace
}  // namespace terralux::test
