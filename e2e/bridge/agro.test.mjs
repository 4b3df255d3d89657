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

async function data(op, input) {
  const { status, body } = await callCore(serve.url, op, input);
  assert.equal(status, 200, JSON.stringify(body));
  return body.result.data;
}

// Keys whose value is null anywhere in a record: optional fields must be left out instead.
function nullPaths(value, path = "") {
  if (value === null) return [path];
  if (typeof value !== "object") return [];
  return Object.entries(value).flatMap(([key, inner]) => nullPaths(inner, `${path}.${key}`));
}

test("a PDF's text pieces become a laudo with the record's field names", async () => {
  const itens = [
    ["Ceres One", 40, 800], ["Proprietário:", 40, 780], ["Maria", 120, 780],
    ["1234/2024", 40, 700], ["Amostra 1", 200, 700], ["0-20", 300, 700],
    ["1235/2024", 40, 690], ["Amostra 1", 200, 690], ["20-40", 300, 690],
    ["Determinação", 40, 600], ["1234", 250, 600], ["1235", 320, 600],
    ["V", 40, 590], ["%", 80, 590], ["45,5", 250, 590], ["30", 320, 590],
    ["K", 40, 580], ["mg/dm³", 80, 580], ["40", 250, 580],
  ].map(([str, x, y]) => ({ str, x, y }));
  itens.push({ x: 10, y: 10 }); // a piece without a string is ignored

  const laudo = await data("agro.lerLaudoPdf", { paginas: [{ pagina: 1, itens }] });
  assert.deepEqual(laudo, {
    cabecalho: { proprietario: "Maria" },
    amostras: [
      { id: "Amostra 1", identificacao: "Amostra 1", talhao: "", numeroSafrar: "1234/2024",
        profundidade: { topoCm: 0, baseCm: 20 },
        parametros: { vPercent: 45.5, extras: { k_mg_dm3: 40 } }, temCoordenadas: false },
      { id: "Amostra 1", identificacao: "Amostra 1", talhao: "", numeroSafrar: "1235/2024",
        profundidade: { topoCm: 20, baseCm: 40 }, parametros: { vPercent: 30 }, temCoordenadas: false },
    ],
  });

  const grouped = await data("agro.agruparAmostras", { laudo });
  assert.equal(grouped.length, 1);
  assert.deepEqual(grouped[0].entrada, {
    superficie: { vPercent: 45.5, extras: { k_mg_dm3: 40 } },
    subsolo: { vPercent: 30 },
  });

  const other = await callCore(serve.url, "agro.lerLaudoPdf", {
    paginas: [{ pagina: 1, itens: [{ str: "Outro laboratório", x: 1, y: 1 }] }],
  });
  assert.equal(other.status, 400);
  assert.equal(other.body.error.message,
    "Layout de laudo não reconhecido. Nenhum leitor disponível conseguiu interpretar o PDF.");
});

test("a typed table gives a laudo without empty optional fields, plus warnings", async () => {
  const result = await data("agro.importarTabela", {
    linhas: [["A1", "", "", "5,2"], ["", "x", "", ""]],
    mapa: { id: 0, talhao: 1, phCaCl2: 3 },
  });
  assert.deepEqual(result, {
    laudo: { cabecalho: {}, amostras: [{ id: "A1", profundidade: { topoCm: 0, baseCm: 20 },
      parametros: { phCaCl2: 5.2 }, temCoordenadas: false }] },
    avisos: ["Linha 3 ignorada: sem identificação.",
      "Sem coluna de profundidade — assumido 0–20 cm em todas as amostras."],
    erros: [],
  });
});

test("doses per zone, with hand-typed overrides and the per-zone yield", async () => {
  const laudo = {
    cabecalho: {},
    amostras: [{ id: "A", profundidade: { topoCm: 0, baseCm: 20 },
      parametros: { vPercent: 50, t: 8 }, temCoordenadas: false }],
  };
  const { produtosPadrao, formulasExemplo } = await data("agro.catalogos", {});
  assert.equal(produtosPadrao.length, 15);
  const produtos = [
    produtosPadrao.find((p) => p.id === "calcario"),
    produtosPadrao.find((p) => p.id === "kcl_manutencao"),
    { id: "lib", nome: "Da biblioteca", unidade: "kg/ha", tipoFormula: "personalizada",
      formulaId: "ex-saturacao-calcario", params: {} },
  ];
  const porZona = await data("agro.recomendacoesPorZona", {
    laudo, produtos, formulas: formulasExemplo, produtividade: 3, produtividadePorZona: { z2: 3.6 },
    pares: [{ zonaId: "z1", identificacao: "A" }, { zonaId: "z2", identificacao: "A" },
      { zonaId: "z3", identificacao: "Nenhuma" }],
  });
  assert.deepEqual(Object.keys(porZona).sort(), ["z1", "z2"]);
  assert.deepEqual(porZona.z1.recomendacoes[0], {
    produtoId: "calcario", nome: "Calcário dolomítico", unidade: "kg/ha", dose: 941,
    detalhamento: "NC = (V2−V1)·T/100 = (60−50)·8/100 = 0.80 t/ha; ajuste PRNT 85% → 0.94 t/ha (941 kg/ha).",
    avisos: [],
  });
  assert.equal(porZona.z1.recomendacoes[1].dose, 100);
  assert.equal(porZona.z2.recomendacoes[1].dose, 120);
  assert.equal(Math.round(porZona.z1.recomendacoes[2].dose * 100), 188235); // library expression attached

  const ajustado = await data("agro.aplicarOverrides", {
    resultados: porZona, overrides: { z1: { calcario: 800 } },
  });
  assert.equal(ajustado.z1.recomendacoes[0].dose, 800);
  assert.equal(ajustado.z2.recomendacoes[0].dose, 941);
  assert.deepEqual(nullPaths(ajustado), []);
});

test("formulas: a value, the language's message as the error, a custom product", async () => {
  assert.equal(await data("agro.avaliarFormula", { expressao: "se(P < 15, (15 - P) * 12, 0)",
    variaveis: { P: 10 } }), 60);
  const fault = await callCore(serve.url, "agro.avaliarFormula", { expressao: "P * 2", variaveis: {} });
  assert.equal(fault.status, 400);
  assert.equal(fault.body.error.message, 'Sem valor para "P" no laudo');

  const rec = await data("agro.calcularProduto", {
    entrada: { superficie: { vPercent: 50 } },
    produto: { id: "x", nome: "X", unidade: "kg/ha", tipoFormula: "personalizada", expressao: "V - 60" },
  });
  assert.deepEqual(rec, { produtoId: "x", nome: "X", unidade: "kg/ha", dose: 0,
    detalhamento: "Fórmula: V - 60 = 0", avisos: ["Resultado negativo → 0."] });
});

test("ranges, configuration and product editing records", async () => {
  assert.deepEqual(await data("agro.classificar", { chave: "vPercent", valor: 70 }),
    { classe: "alto", cor: "#2563eb", min: 70, max: null });
  assert.equal(await data("agro.classificar", { chave: "al", valor: 1 }), null);

  const config = await data("agro.normalizarConfig", { config: [{ id: "a", nome: "A", unidade: "kg/ha",
    tipoFormula: "dose_fixa", params: { dose: 1 } }] });
  assert.deepEqual(config, { produtos: [{ id: "a", nome: "A", unidade: "kg/ha", tipoFormula: "dose_fixa",
    params: { dose: 1 } }], overrides: {}, formulas: [] });

  assert.deepEqual(await data("agro.escolherFormula", { valor: "f:lib-1" }),
    { tipoFormula: "personalizada", formulaId: "lib-1", params: {} });
  const missing = await callCore(serve.url, "agro.aplicarPreset", { produtos: [], cultura: "trigo" });
  assert.equal(missing.status, 400);
  assert.equal(missing.body.error.message, "Cultura desconhecida: trigo.");
});
