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

// A field of about 1.1 km × 0.9 km near Brasília, as the zone editor sends it.
const west = -47.9, south = -15.8, east = -47.89, north = -15.792;
const contorno = {
  type: "Polygon",
  coordinates: [[[west, south], [east, south], [east, north], [west, north], [west, south]]],
};
const amostras = [];
for (let row = 0; row < 4; row++) {
  for (let col = 0; col < 5; col++) {
    amostras.push({
      lon: west + (col + 0.5) * ((east - west) / 5),
      lat: south + (row + 0.5) * ((north - south) / 4),
      valor: 4.5 + col * 0.4 + row * 0.1,
    });
  }
}

async function ok(op, input) {
  const { status, body } = await callCore(serve.url, op, input);
  assert.equal(status, 200, JSON.stringify(body));
  return body.result.data;
}

async function fails(op, input) {
  const { status, body } = await callCore(serve.url, op, input);
  assert.equal(status, 400, JSON.stringify(body));
  return body.error.message;
}

test("interpolation gives a raster clipped to the boundary, and its zones", async () => {
  const raster = await ok("geo.interpolar", { amostras, contorno, opcoes: { resolucao: 60 } });
  assert.equal(raster.largura, 60);
  assert.equal(raster.altura, 48);
  assert.deepEqual(raster.bbox, [west, south, east, north]);
  assert.equal(raster.valores.length, 60 * 48);
  assert.ok(raster.valores.every((v) => typeof v === "number" && v >= 4.5 && v <= 6.4));

  const zoned = await ok("geo.zonearInterpolacao", { amostras, contorno, opcoes: { nZonas: 4 } });
  assert.equal(zoned.zonas.length, 4);
  assert.deepEqual(zoned.zonas.map((z) => z.numero), [1, 2, 3, 4]);
  const means = zoned.zonas.map((z) => z.ndviMedio);
  assert.deepEqual([...means].sort((a, b) => a - b), means);
  const feature = zoned.featureCollection.features[0];
  assert.equal(feature.geometry.type, "MultiPolygon");
  assert.deepEqual(feature.properties, { id: "zona-1", nome: "Zona 1", numero: 1, ...zoned.zonas[0] });

  // The interpolated raster zoned on its own, as the editor would with an NDVI raster.
  const again = await ok("geo.zonearRaster", { raster, opcoes: { nZonas: 2 }, validade: "finito" });
  assert.equal(again.zonas.length, 2);
});

test("raster zoning answers with the messages the editor shows", async () => {
  const raster = { largura: 10, altura: 10, bbox: [west, south, east, north], valores: Array(100).fill(0.4) };
  const one = await ok("geo.zonearRaster", { raster, opcoes: {}, validade: "ndvi" });
  assert.deepEqual(one.zonas.map((z) => z.numero), [1]);

  assert.equal(
    await fails("geo.zonearRaster", { raster: { ...raster, valores: Array(99).fill(0.4) }, validade: "ndvi" }),
    "Raster NDVI inválido.",
  );
  assert.equal(
    await fails("geo.zonearRaster", { raster: { ...raster, valores: Array(100).fill(1.5) }, validade: "ndvi" }),
    "Poucos dados de satélite válidos para este talhão (nuvens demais ou área muito pequena). Tente um período maior.",
  );
  assert.equal(
    await fails("geo.interpolar", { amostras: amostras.slice(0, 2), contorno, opcoes: {} }),
    "A interpolação precisa de pelo menos 3 amostras com valor numérico.",
  );
  const flat = { type: "Polygon", coordinates: [[[west, south], [west, north], [west, south - 0.01], [west, south]]] };
  assert.equal(
    await fails("geo.zonearInterpolacao", { amostras, contorno: flat, opcoes: {} }),
    "Contorno inválido para interpolação.",
  );
});

test("grid zoning estimates and cuts a turned field into cells", async () => {
  const feature = { type: "Feature", properties: {}, geometry: contorno };
  const estimate = await ok("geo.estimarCelulasGrade", { contorno: feature, haCelula: 5 });
  assert.ok(estimate > 18 && estimate < 22, String(estimate));
  assert.ok((await ok("geo.estimarCelulasGrade", { contorno, haCelula: 0.01 })) > 3000);

  const cells = await ok("geo.zonearGrade", { contorno: feature, haCelula: 5 });
  assert.ok(cells.length >= 16 && cells.length <= 22, String(cells.length));
  for (const cell of cells) {
    assert.equal(cell.type, "Feature");
    assert.deepEqual(cell.properties, {});
    assert.match(cell.geometry.type, /^(Multi)?Polygon$/);
  }

  assert.equal(await fails("geo.zonearGrade", { contorno, haCelula: 0 }), "Informe os hectares por célula.");
  assert.equal(
    await fails("geo.zonearGrade", { contorno, haCelula: 0.0001 }),
    "Célula muito pequena para este talhão — aumente os ha por célula.",
  );
  assert.equal(
    await fails("geo.zonearGrade", { contorno: { type: "Point", coordinates: [0, 0] }, haCelula: 5 }),
    "Não foi possível gerar a grade. Verifique o contorno.",
  );
});
