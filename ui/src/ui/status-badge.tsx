import { Badge } from "./kit/badge";
import { str } from "./strings";

export interface EstadoAnalise {
  status: string;
  assinadoEm?: string | null;
}

export function StatusBadge({ analise }: { analise: EstadoAnalise }) {
  if (analise.assinadoEm) return <Badge variant="success">{str.inicioAssinada}</Badge>;
  if (analise.status === "CONCLUIDA") return <Badge variant="secondary">{str.inicioConcluida}</Badge>;
  return <Badge variant="muted">{str.inicioRascunho}</Badge>;
}
