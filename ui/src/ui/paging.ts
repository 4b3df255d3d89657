// Paging shared by the data table and the platform pager: 10 rows a page.
export const linhasPorPagina = 10;

export function contarPaginas(total: number): number {
  return Math.max(1, Math.ceil(total / linhasPorPagina));
}

/** Keeps `pagina` within 1..page count and returns that page's rows. */
export function fatiar<T>(itens: readonly T[], pagina: number): { pagina: number; paginas: number; linhas: T[] } {
  const paginas = contarPaginas(itens.length);
  const atual = Math.min(Math.max(1, pagina), paginas);
  const inicio = (atual - 1) * linhasPorPagina;
  return { pagina: atual, paginas, linhas: itens.slice(inicio, inicio + linhasPorPagina) };
}
