// The export.* operations through real serve mode, their files opened by real readers.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { callCore, startServe } from "./serve.mjs";

// A 1 × 1 PNG tile; the picture scales every tile to 256 × 256.
const tilePng = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==",
  "base64",
);
const tileRequests = [];
let tiles;
let serve;
let dir;

before(async () => {
  tiles = http.createServer((req, res) => {
    tileRequests.push(req.url);
    res.writeHead(200, { "content-type": "image/png" });
    res.end(tilePng);
  });
  await new Promise((resolve) => tiles.listen(0, "127.0.0.1", resolve));
  const { port } = tiles.address();
  serve = await startServe({ TERRALUX_IMAGERY_URL: `http://127.0.0.1:${port}/tile/{z}/{y}/{x}` });
  dir = mkdtempSync(path.join(os.tmpdir(), "terralux-export-e2e-"));
});

after(async () => {
  assert.equal(await serve.stop(), 0);
  await new Promise((resolve) => tiles.close(resolve));
  rmSync(dir, { recursive: true, force: true });
});

const square = (id, x, y, props) => ({
  id,
  nome: `Zona ${id}`,
  geometry: { type: "Polygon", coordinates: [[[x, y], [x + 0.01, y], [x + 0.01, y + 0.01], [x, y + 0.01], [x, y]]] },
  propriedades: props,
});
const zonas = [
  square("1", -47.5, -15.5, { "MAP (kg/ha)": 100, "Calcário (t/ha)": "2,5" }),
  square("2", -47.49, -15.5, { "MAP (kg/ha)": "300" }),
];

async function saveFile(op, input) {
  const { status, body } = await callCore(serve.url, op, input);
  assert.equal(status, 200, JSON.stringify(body));
  const { nomeArquivo, base64 } = body.result.data;
  const file = path.join(dir, nomeArquivo);
  writeFileSync(file, Buffer.from(base64, "base64"));
  return { nomeArquivo, file };
}

const run = (cmd, args) => execFileSync(cmd, args, { encoding: "utf8" });

test("dose KMZ and zipped shapefiles open in OGR with their file names", async () => {
  const campos = [{ rotulo: "MAP (kg/ha)" }, { rotulo: "Calcário (t/ha)" }];
  const kmz = await saveFile("export.kmzDoses", { zonas, campos, talhao: "Talhão Norte" });
  assert.equal(kmz.nomeArquivo, "talhao_norte_mapas.kmz");
  const kml = run("ogrinfo", ["-ro", "-al", `/vsizip/${kmz.file}/doc.kml`]);
  assert.match(kml, /Layer name: MAP \(kg\/ha\)/);
  assert.match(kml, /Layer name: Calcário \(t\/ha\)/);
  assert.match(kml, /dose \(String\) = sem dose/);

  const shp = await saveFile("export.shapefilesDoses", { zonas, campos });
  assert.equal(shp.nomeArquivo, "talhao_shapefiles.zip");
  const layer = run("ogrinfo", ["-ro", "-al", "-q", `/vsizip/${shp.file}/talhao_map_kg_ha`]);
  assert.match(layer, /MAP__kg_ha \(Real\) = 100/);
  assert.match(layer, /MAP__kg_ha \(Real\) = 300/);
  assert.equal((layer.match(/POLYGON/g) ?? []).length, 2);
});

test("sampling points as KML, CSV and shapefile", async () => {
  const pontos = [{ id: "1", nome: "1", lon: -47.25, lat: -15.5 }, { id: "2", nome: "2", lon: -47.2, lat: -15.45 }];
  const kml = await saveFile("export.kmlZonas", { zonas, pontos, talhao: "Talhão 3", arquivo: "amostragem" });
  assert.equal(kml.nomeArquivo, "Talh_o_3-amostragem.kml");
  assert.match(run("ogrinfo", ["-ro", "-q", kml.file]), /Pontos de coleta/);

  const csv = await saveFile("export.csvPontos", { pontos, talhao: "Talhão 3" });
  assert.equal(csv.nomeArquivo, "Talh_o_3-amostragem.csv");
  assert.equal(run("cat", [csv.file]), "id,latitude,longitude\n1,-15.5,-47.25\n2,-15.45,-47.2");

  const shp = await saveFile("export.shapefilePontos", { pontos, talhao: "Talhão 3" });
  assert.equal(shp.nomeArquivo, "talhao_3_amostragem.zip");
  assert.match(run("ogrinfo", ["-ro", "-al", "-q", `/vsizip/${shp.file}`]), /ID \(String\) = 2/);
});

test("recommendation and history PDFs read back with pdftotext", async () => {
  const logo = (await callCore(serve.url, "export.logoPadrao", {})).body.result.data;
  assert.match(logo.dataUrl, /^data:image\/png;base64,/);
  const relatorio = await saveFile("export.relatorioPdf", {
    org: "Coop", logo, produtor: "José", fazenda: "Boa Vista", nomeAnalise: "Safra 25/26", zonas,
    camposDose: ["MAP (kg/ha)"], campoCor: "MAP (kg/ha)",
  });
  assert.equal(relatorio.nomeArquivo, "recomendacao-Safra_2526.pdf");
  const text = run("pdftotext", ["-layout", relatorio.file, "-"]);
  for (const part of ["Recomendação de adubação", "Produtor: José", "Doses por zona", "Documento em rascunho — não assinado."]) {
    assert.ok(text.includes(part), part);
  }
  const historico = await saveFile("export.historicoPdf", {
    nomeTalhao: "Talhão 3",
    itens: [{ rotulo: "2024", laudo: { vPercent: 40 } }, { rotulo: "2025", laudo: { vPercent: 55.5 } }],
  });
  assert.equal(historico.nomeArquivo, "evolucao-Talho_3.pdf");
  assert.match(run("pdftotext", ["-layout", historico.file, "-"]), /Evolução do talhão[\s\S]*V%[\s\S]*55,5/);
});

test("satellite picture from the configured loopback tiles, none without zones", async () => {
  const { body } = await callCore(serve.url, "export.mapaSatelite", { zonas, campo: "MAP (kg/ha)" });
  const picture = body.result.data;
  assert.match(picture.dataUrl, /^data:image\/jpeg;base64,\/9j\//);
  assert.ok(picture.w > 48 && picture.w <= 1448 && picture.h > 48 && picture.h <= 1448);
  assert.ok(tileRequests.length > 0);
  assert.ok(tileRequests.every((url) => /^\/tile\/\d+\/\d+\/\d+$/.test(url)));
  const none = await callCore(serve.url, "export.mapaSatelite", { zonas: [] });
  assert.deepEqual(none.body, { result: { data: null } });
});

test("classes, colours, fields and bad input", async () => {
  const classes = (await callCore(serve.url, "export.classes", { doses: [0, 500] })).body.result.data;
  assert.equal(classes.classes.length, 5);
  assert.deepEqual(classes.classes[1], { min: 100, max: 200, cor: [190, 242, 100] });
  const cores = (await callCore(serve.url, "export.coresZonas", { zonas, campo: "Calcário (t/ha)" })).body.result.data;
  assert.deepEqual(cores.cores, [[253, 224, 71], [160, 160, 160]]);
  const campos = (await callCore(serve.url, "export.camposDose", { zonas })).body.result.data;
  assert.deepEqual(campos, ["Calcário (t/ha)", "MAP (kg/ha)"]);
  assert.equal((await callCore(serve.url, "export.slug", { texto: "Talhão São João 2" })).body.result.data, "talhao_sao_joao_2");

  const wrongKind = await callCore(serve.url, "export.kmlZonas", { zonas, pontos: [], arquivo: "outro" });
  assert.equal(wrongKind.status, 400);
  assert.match(wrongKind.body.error.message, /Tipo de arquivo KML desconhecido/);
  const notAList = await callCore(serve.url, "export.kmzDoses", { zonas, campos: "MAP" });
  assert.equal(notAList.status, 400);
  assert.match(notAList.body.error.message, /"campos" deve ser uma lista/);
});
