import { describe, expect, it } from "vitest";
import type { Sessao } from "../api/types";
import { entradaAtiva, entradasNavegacao, tituloDaPagina } from "./navigation";
import { str } from "./strings";

describe("page title", () => {
  it.each([
    ["/", "Início"],
    ["/talhoes", "Talhões"],
    ["/equipe", "Equipe"],
    ["/admin", "Dashboard"],
    ["/admin/orgs", "Organizações"],
    ["/analises/abc123", "Análises"],
    ["/analises/nova", ""],
    ["/analises/abc/extra", ""],
    ["/talhoes/42", ""],
    ["/constructor", ""],
  ])("%s → %j", (caminho, titulo) => {
    expect(tituloDaPagina(caminho)).toBe(titulo);
  });
});

describe("navigation list", () => {
  const base: Sessao = { id: "u", nome: "Ana", email: "a@b.c", isPlatformAdmin: false, organizacoes: [] };
  const rotulos = (s: Sessao) => entradasNavegacao(s).map((e) => e.rotulo);

  it.each([
    ["platform administrator", { ...base, isPlatformAdmin: true }, ["Dashboard", "Usuários", "Organizações"]],
    ["no organization", base, []],
    [
      "AGRONOMO",
      { ...base, orgAtual: { id: "o", role: "AGRONOMO" } },
      ["Início", "Análises", "Produtores", "Fazendas", "Talhões", "Insumos", "Fórmulas"],
    ],
    [
      "ADMIN",
      { ...base, orgAtual: { id: "o", role: "ADMIN" } },
      ["Início", "Análises", "Produtores", "Fazendas", "Talhões", "Insumos", "Fórmulas", "Equipe"],
    ],
  ] as const)("%s", (_caso, sessao, esperado) => {
    expect(rotulos(sessao as Sessao)).toEqual(esperado);
  });

  it("highlights only exact matches for / and /admin", () => {
    const [inicio, analises] = entradasNavegacao({ ...base, orgAtual: { id: "o", role: "OWNER" } });
    expect(entradaAtiva(inicio, "/analises")).toBe(false);
    expect(entradaAtiva(analises, "/analises/nova")).toBe(true);
    expect(entradaAtiva(analises, "/analisesx")).toBe(false);
  });
});

describe("number texts", () => {
  it.each([
    [0, "0 registros"],
    [1, "1 registro"],
    [2, "2 registros"],
    [11, "11 registros"],
  ])("cadTotal(%i)", (n, texto) => expect(str.cadTotal(n)).toBe(texto));

  it("cadPagina reads page p of t", () => {
    expect(str.cadPagina(1, 2)).toBe("Página 1 de 2");
  });
});
