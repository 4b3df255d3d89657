import { describe, expect, it } from "vitest";
import type { AnaliseResumo } from "./api";
import { carregarInicio, saudacao } from "./home-data";

const analise = (n: number): AnaliseResumo => ({
  id: `a${n}`,
  nome: `Análise ${n}`,
  status: "RASCUNHO",
  updatedAt: "2026-03-01T12:00:00Z",
  farm: { nome: "Boa Vista", producer: { nome: "João" } },
});

const lista = <T>(itens: T[]) => () => Promise.resolve(itens);
const falha = () => Promise.reject(new Error("Não autenticado"));

describe("home counts", () => {
  it("counts every list and keeps the first six analyses in the order returned", async () => {
    const dados = await carregarInicio({
      producers: lista([1, 2]),
      farms: lista([1]),
      fields: lista([1, 2, 3]),
      analyses: lista(Array.from({ length: 8 }, (_, i) => analise(i))),
    });
    expect(dados.contagens).toEqual({ produtores: 2, fazendas: 1, talhoes: 3, analises: 8 });
    expect(dados.recentes.map((a) => a.id)).toEqual(["a0", "a1", "a2", "a3", "a4", "a5"]);
  });

  it.each([
    ["one call fails", { fields: falha }],
    ["a list that is not a list", { farms: () => Promise.resolve({ itens: [] } as unknown as unknown[]) }],
  ])("zeroes every count when %s", async (_caso, troca) => {
    const dados = await carregarInicio({
      producers: lista([1, 2]),
      farms: lista([1]),
      fields: lista([1]),
      analyses: lista([analise(1)]),
      ...troca,
    });
    expect(dados).toEqual({ contagens: { produtores: 0, fazendas: 0, talhoes: 0, analises: 0 }, recentes: [] });
  });

  it.each([
    ["Maria Clara Souza", "Olá, Maria"],
    ["  Ana  ", "Olá, Ana"],
    ["", "Bem-vindo à Terralux"],
    ["   ", "Bem-vindo à Terralux"],
  ])("greets %j as %j", (nome, esperado) => {
    expect(saudacao(nome, "Olá,", "Bem-vindo à Terralux")).toBe(esperado);
  });
});
