// The generic list of the registry pages: search box, optional filters, 10 rows a page.
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { Search } from "lucide-react";
import { Button } from "./kit/button";
import { Card } from "./kit/card";
import { cn } from "./kit/cn";
import { Input } from "./kit/input";
import { Skeleton } from "./kit/skeleton";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "./kit/table";
import { fatiar } from "./paging";
import { str } from "./strings";

export interface Coluna<T> {
  titulo: string;
  celula: (item: T) => ReactNode;
  className?: string;
}

export interface DataTableProps<T extends { id: string | number }> {
  itens: readonly T[] | null | undefined;
  colunas: Coluna<T>[];
  busca: (item: T, termo: string) => boolean;
  placeholderBusca: string;
  filtros?: ReactNode;
  acoes?: (item: T) => ReactNode;
  vazio: string;
}

export function DataTable<T extends { id: string | number }>(props: DataTableProps<T>) {
  const { itens, colunas, busca, placeholderBusca, filtros, acoes, vazio } = props;
  const [texto, setTexto] = useState("");
  const [pagina, setPagina] = useState(1);
  const termo = texto.trim().toLowerCase();

  const mostrados = useMemo(
    () => (itens ?? []).filter((item) => termo === "" || busca(item, termo)),
    [itens, termo, busca],
  );
  useEffect(() => setPagina(1), [termo, itens]);
  const { pagina: atual, paginas, linhas } = fatiar(mostrados, pagina);

  let corpo: ReactNode;
  if (!itens) {
    corpo = (
      <div className="space-y-2 p-4" data-testid="skeleton">
        {[0, 1, 2, 3].map((i) => (
          <Skeleton key={i} className="h-10 w-full" />
        ))}
      </div>
    );
  } else if (itens.length === 0) {
    corpo = <p className="p-8 text-center text-sm text-muted-foreground">{vazio}</p>;
  } else if (mostrados.length === 0) {
    corpo = <p className="p-8 text-center text-sm text-muted-foreground">{str.cadVazioBusca}</p>;
  } else {
    corpo = (
      <>
        <Table>
          <TableHeader>
            <TableRow>
              {colunas.map((c) => (
                <TableHead key={c.titulo} className={c.className}>
                  {c.titulo}
                </TableHead>
              ))}
              {acoes ? <TableHead className="text-right">{str.cadAcoes}</TableHead> : null}
            </TableRow>
          </TableHeader>
          <TableBody>
            {linhas.map((item) => (
              <TableRow key={item.id}>
                {colunas.map((c) => (
                  <TableCell key={c.titulo} className={c.className}>
                    {c.celula(item)}
                  </TableCell>
                ))}
                {acoes ? <TableCell className="text-right">{acoes(item)}</TableCell> : null}
              </TableRow>
            ))}
          </TableBody>
        </Table>
        <div className="flex items-center justify-between border-t px-4 py-3 text-sm text-muted-foreground">
          <span>
            {str.cadTotal(mostrados.length)} · {str.cadPagina(atual, paginas)}
          </span>
          <div className="flex gap-2">
            <Button variant="outline" size="sm" disabled={atual <= 1} onClick={() => setPagina(atual - 1)}>
              {str.cadAnterior}
            </Button>
            <Button variant="outline" size="sm" disabled={atual >= paginas} onClick={() => setPagina(atual + 1)}>
              {str.cadProxima}
            </Button>
          </div>
        </div>
      </>
    );
  }

  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative min-w-56 flex-1">
          <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            value={texto}
            onChange={(e) => setTexto(e.target.value)}
            placeholder={placeholderBusca}
            className="pl-9"
          />
        </div>
        {filtros}
      </div>
      <Card className={cn("overflow-hidden")}>{corpo}</Card>
    </div>
  );
}
