import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { DataTable } from "./data-table";

afterEach(cleanup);

interface Item {
  id: number;
  nome: string;
}

const colunas = [{ titulo: "Nome", celula: (i: Item) => i.nome }];
const busca = (i: Item, termo: string) => i.nome.toLowerCase().includes(termo);

function table(itens: Item[] | null, acoes = false) {
  return (
    <DataTable
      itens={itens}
      colunas={colunas}
      busca={busca}
      placeholderBusca="Buscar…"
      vazio="Nenhum produtor ainda."
      acoes={acoes ? (i: Item) => <button>editar {i.id}</button> : undefined}
    />
  );
}

// 11 "Talhão" rows among 14, so a search leaves exactly two pages.
const itens: Item[] = [
  ...Array.from({ length: 11 }, (_, i) => ({ id: i + 1, nome: `Talhão ${String(i + 1).padStart(2, "0")}` })),
  { id: 12, nome: "Sede" },
  { id: 13, nome: "Pasto" },
  { id: 14, nome: "Reserva" },
];

const linhas = () => screen.queryAllByRole("row").length - 1;
const rodape = () => screen.getByText(/registros? · Página/).textContent;

describe("data table", () => {
  it("searches trimmed and lower-cased, pages by 10 and returns to page 1 when the search changes", () => {
    render(table(itens, true));
    const caixa = screen.getByPlaceholderText("Buscar…");
    fireEvent.change(caixa, { target: { value: "  TALHÃO " } });
    expect(rodape()).toBe("11 registros · Página 1 de 2");
    expect(linhas()).toBe(10);
    expect(screen.getByRole("button", { name: "Anterior" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("columnheader", { name: "Ações" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Próxima" }));
    expect(rodape()).toBe("11 registros · Página 2 de 2");
    expect(linhas()).toBe(1);
    expect(screen.getByText("editar 11")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Próxima" })).toHaveProperty("disabled", true);

    fireEvent.change(caixa, { target: { value: "talhão 1" } });
    expect(rodape()).toBe("2 registros · Página 1 de 1");
  });

  it("returns to page 1 when new items arrive", () => {
    const { rerender } = render(table(itens));
    fireEvent.click(screen.getByRole("button", { name: "Próxima" }));
    expect(rodape()).toBe("14 registros · Página 2 de 2");
    act(() => rerender(table([...itens, { id: 15, nome: "Novo" }])));
    expect(rodape()).toBe("15 registros · Página 1 de 2");
  });

  it.each([
    ["still loading", null, "", "skeleton"],
    ["an empty list shows its own text", [], "", "Nenhum produtor ainda."],
    ["a search matching nothing", itens, "zzz", "Nada encontrado para o filtro."],
    ["an empty list with a search still shows its own text", [], "zzz", "Nenhum produtor ainda."],
  ] as const)("%s", (_caso, lista, termo, esperado) => {
    render(table(lista as Item[] | null));
    fireEvent.change(screen.getByPlaceholderText("Buscar…"), { target: { value: termo } });
    if (esperado === "skeleton") expect(screen.getByTestId("skeleton").children).toHaveLength(4);
    else expect(screen.getByText(esperado)).toBeTruthy();
    expect(screen.queryByRole("table")).toBeNull();
  });
});
