// Paging for the platform pages: the caller draws the rows, this draws the footer.
import { useEffect, useState } from "react";
import { Button } from "./kit/button";
import { fatiar } from "./paging";
import { str } from "./strings";

export interface Paginacao<T> {
  linhas: T[];
  pagina: number;
  paginas: number;
  total: number;
  irPara(pagina: number): void;
}

export function usePaginacao<T>(itens: readonly T[]): Paginacao<T> {
  const [pagina, setPagina] = useState(1);
  useEffect(() => setPagina(1), [itens.length]);
  const fatia = fatiar(itens, pagina);
  return { ...fatia, total: itens.length, irPara: setPagina };
}

export function RodapePaginacao<T>({ paginacao }: { paginacao: Paginacao<T> }) {
  const { pagina, paginas, total, irPara } = paginacao;
  if (total <= 10) return null;
  return (
    <div className="flex items-center justify-between border-t px-4 py-3 text-sm text-muted-foreground">
      <span>
        {str.cadTotal(total)} · {str.cadPagina(pagina, paginas)}
      </span>
      <div className="flex gap-2">
        <Button variant="outline" size="sm" disabled={pagina <= 1} onClick={() => irPara(pagina - 1)}>
          {str.cadAnterior}
        </Button>
        <Button variant="outline" size="sm" disabled={pagina >= paginas} onClick={() => irPara(pagina + 1)}>
          {str.cadProxima}
        </Button>
      </div>
    </div>
  );
}
