import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { callCore, startServe } from "./serve.mjs";

let serve;
before(async () => {
  serve = await startServe();
});
after(async () => {
  assert.equal(await serve.stop(), 0);
});

const data = async (op, input) => {
  const { status, body } = await callCore(serve.url, op, input);
  assert.equal(status, 200, JSON.stringify(body));
  return body.result.data;
};
const b64 = (text) => Buffer.from(text, "utf8").toString("base64");

const square = (x0, y0, x1, y1) => ({
  type: "Polygon",
  coordinates: [[[x0, y0], [x1, y0], [x1, y1], [x0, y1], [x0, y0]]],
});
const feature = (geometry, properties = {}) => ({ type: "Feature", properties, geometry });

test("a KML upload becomes zones, labels and matches, as the wizard uses them", async () => {
  const kml = `<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document><Folder>
    <Placemark id="z1"><name>Zona 01</name><ExtendedData><Data name="codigo"><value>a-1</value></Data></ExtendedData>
      <Polygon><outerBoundaryIs><LinearRing><coordinates>-47.1,-15.1 -47.0,-15.1 -47.0,-15.0 -47.1,-15.0</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
    <Placemark><name>Talhão 2</name><ExtendedData><Data name="codigo"><value>B-2</value></Data></ExtendedData>
      <Polygon><outerBoundaryIs><LinearRing><coordinates>-47.0,-15.1 -46.9,-15.1 -46.9,-15.0 -47.0,-15.0</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
    <Placemark><name>Poço</name><Point><coordinates>-47.05,-15.05</coordinates></Point></Placemark>
  </Folder></Document></kml>`;
  const lista = await data("geo.lerArquivosZonas", { arquivos: [{ nome: "Mapa.KML", base64: b64(kml) }] });
  assert.deepEqual(lista.zonas.map((z) => [z.id, z.nome]), [["z1", "Zona 01"], ["zona-2", "Talhão 2"]]);
  assert.deepEqual(lista.avisos, [
    { tipo: "geometria_ignorada", mensagem: 'Feição 3 ignorada: geometria do tipo "Point" não é uma área (zona).' },
  ]);
  assert.equal(lista.featureCollection.features.length, 3);

  const rotulos = await data("geo.rotulosZonas", { zonas: lista.zonas });
  assert.deepEqual(rotulos.map((r) => [r.id, r.numeroRotulo, r.numero]), [["z1", 1, 1], ["zona-2", 2, 2]]);
  assert.ok(Math.abs(rotulos[0].pontoRotulo[0] + 47.05) < 1e-6 && Math.abs(rotulos[0].pontoRotulo[1] + 15.05) < 1e-6);
  assert.ok(rotulos[0].areaHa > 11800 && rotulos[0].areaHa < 12000, String(rotulos[0].areaHa));

  const identificacoes = ["A-1", "B-2", "C-3"];
  const campo = await data("geo.escolherCampoLigacao", { zonas: lista.zonas, identificacoes });
  assert.equal(campo, "codigo");
  const porCampo = await data("geo.casarPorCampo", { zonas: lista.zonas, identificacoes, campo });
  assert.deepEqual(porCampo.pares, [
    { zonaId: "z1", identificacao: "A-1" },
    { zonaId: "zona-2", identificacao: "B-2" },
  ]);
  const final = await data("geo.combinarCasamentos", {
    zonas: lista.zonas,
    identificacoes,
    porCampo,
    escolhas: [["zona-2", "C-3"], ["z1", ""]],
  });
  assert.deepEqual(final, {
    pares: [{ zonaId: "zona-2", identificacao: "C-3" }],
    zonasSemPar: ["z1"],
    amostrasSemPar: ["A-1", "B-2"],
    ambiguos: [],
  });
});

test("GPS points read from a GeoJSON file are matched to zones", async () => {
  const pontosGeoJson = JSON.stringify({
    type: "FeatureCollection",
    features: [
      feature({ type: "Point", coordinates: [0.5, 0.5] }, { Ponto: "p1", "marker-color": "#f00" }),
      feature({ type: "MultiPoint", coordinates: [[1.5, 0.5], [9, 9]] }, { Ponto: "P2" }),
    ],
  });
  const pontos = await data("geo.lerArquivosPontos", { arquivos: [{ nome: "gps.geojson", base64: b64(pontosGeoJson) }] });
  assert.deepEqual(pontos.campos, ["Ponto"]);
  assert.equal(pontos.pontos.length, 3);
  const coluna = await data("geo.colunaPontoPadrao", { colunas: pontos.campos });
  assert.equal(coluna, "Ponto");

  const { zonas } = await data("geo.listaZonasDeTexto", {
    texto: JSON.stringify({ type: "FeatureCollection", features: [feature(square(0, 0, 1, 1)), feature(square(1, 0, 2, 1))] }),
  });
  const result = await data("geo.casarPorPontos", { zonas, pontos: pontos.pontos, identificacoes: ["P1", "P2"], coluna });
  assert.deepEqual(result, { mapa: { "zona-1": "P1", "zona-2": "P2" }, pontosForaDeZona: 1, pontosSemAmostra: 0, pontosEmConflito: 0 });
});

test("geometry utilities answer through the bridge", async () => {
  const twoSquares = [feature(square(0, 0, 1, 1)), feature(square(1, 0, 2, 1))];
  const uniao = await data("geo.uniaoZonas", { features: twoSquares });
  assert.equal(uniao.geometry.type, "Polygon");
  assert.deepEqual(uniao.properties, {});
  assert.equal(await data("geo.uniaoZonas", { features: [] }), null);
  assert.deepEqual(await data("geo.bbox", { geometrias: twoSquares.map((f) => f.geometry) }), [0, 0, 2, 1]);
  assert.equal(await data("geo.pontoNoPoligono", { ponto: [0.5, 0.5], geometry: square(0, 0, 1, 1) }), true);
  assert.equal(await data("geo.pontoNoPoligono", { ponto: [0.5, 0.5], geometry: null }), false);
  assert.deepEqual(await data("geo.pontoRotulo", { geometry: { type: "GeometryCollection", geometries: [] } }), [0, 0]);
  const ha = await data("geo.areaHa", { geometry: square(0, 0, 0.01, 0.01) });
  const m2 = await data("geo.areaOperacoes", { feature: feature(square(0, 0, 0.01, 0.01)) });
  assert.ok(Math.abs(m2 / (ha * 10000) - 0.99777) < 1e-4);
  assert.equal(await data("geo.normalizarIdentificacao", { texto: " amóstra  1 " }), "AMOSTRA 1");
  assert.equal(await data("geo.numeroRotuloMapa", { propriedades: { nome: "Zona Norte" } }), null);
  assert.equal(await data("geo.numeroZona", { zona: { id: "Z10A", nome: "Zona 10 A", geometry: square(0, 0, 1, 1), propriedades: {} }, posicao: 0 }), 10);
  const avisos = await data("geo.verificarCoordenadas", {
    featureCollection: { type: "FeatureCollection", features: [feature({ type: "Point", coordinates: [500000, 8300000] })] },
  });
  assert.equal(avisos[0].tipo, "fora_de_wgs84");
  const colecao = await data("geo.listaZonasDeColecao", { featureCollection: { type: "FeatureCollection", features: [] } });
  assert.deepEqual(colecao, { zonas: [], avisos: [{ tipo: "sem_feicoes", mensagem: "O arquivo de geometria não contém nenhuma feição." }] });
});

test("bad files end with the reader's message", async () => {
  const cases = [
    [[{ nome: "z.shp", base64: b64("x") }, { nome: "z.prj", base64: b64("x") }], /^Shapefile incompleto/],
    [[{ nome: "mapa.kmz", base64: b64("PK") }], /^Formato não reconhecido/],
    [[{ nome: "z.kml", base64: b64("<kml><Placemark>") }], /^Não foi possível ler o arquivo KML/],
    [[{ nome: "z.geojson", base64: b64("[".repeat(5000)) }], /^JSON inválido/],
    [[{ nome: "z.shp", base64: b64("short") }, { nome: "z.dbf", base64: b64("") }], /^Arquivo .shp inválido/],
    [[{ nome: "z.geojson", base64: "***" }], /base64 inválido/],
  ];
  for (const [arquivos, message] of cases) {
    const { status, body } = await callCore(serve.url, "geo.lerArquivosZonas", { arquivos });
    assert.equal(status, 400, JSON.stringify(body));
    assert.match(body.error.message, message);
  }
});
