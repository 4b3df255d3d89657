import { describe, expect, it } from "vitest";
import type { Catalogos, Produto } from "../../core/types";
import type { ConfigArmazenada } from "./api";
import { semearConfiguracao } from "./seeding";

const padrao: Produto[] = [{ id: "calcario", nome: "Calcário", unidade: "t/ha", tipoFormula: "calcario_saturacao", params: { v2: 60 } }];
const exemplos = [{ id: "f1", nome: "Exemplo", expressao: "ctc * 2" }];
const proprio: Produto[] = [{ id: "p1", nome: "Gesso da casa", unidade: "kg/ha", tipoFormula: "dose_fixa", params: { dose: 500 } }];

async function semear(config: ConfigArmazenada | null) {
  const escritas: ConfigArmazenada[] = [];
  const semeou = await semearConfiguracao({
    readConfig: async () => ({ config }),
    writeConfig: async (c) => escritas.push(c),
    catalogos: async () => ({ produtosPadrao: padrao, formulasExemplo: exemplos }) as Catalogos,
  });
  return { semeou, escritas };
}

describe("configuration seeding", () => {
  it.each([
    ["no stored record", null, [{ produtos: padrao, formulas: exemplos }]],
    ["a record without formulas keeps its products", { produtos: proprio }, [{ produtos: proprio, formulas: exemplos }]],
    ["a record with neither gets the defaults", { faixas: {} }, [{ produtos: padrao, formulas: exemplos }]],
    ["an emptied product list stays empty", { produtos: [] }, [{ produtos: [], formulas: exemplos }]],
    ["a record with formulas is left alone", { produtos: proprio, formulas: [] }, []],
  ] as const)("%s", async (_caso, config, esperado) => {
    const { escritas } = await semear(config as ConfigArmazenada | null);
    expect(escritas).toEqual(esperado);
  });
});
