// Home: greeting, the new-analysis shortcut, counts and recent analyses, or the first steps.
import { useEffect, useState } from "react";
import { Link } from "react-router-dom";
import {
  ArrowRight,
  BarChart3,
  Check,
  ChevronRight,
  FlaskConical,
  Map,
  Plus,
  Tractor,
  type LucideIcon,
} from "lucide-react";
import { atLeast, currentRole } from "../../api/roles";
import { useAuth } from "../../api/session";
import { Badge } from "../../ui/kit/badge";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../ui/kit/card";
import { cn } from "../../ui/kit/cn";
import { Skeleton } from "../../ui/kit/skeleton";
import { str } from "../../ui/strings";
import { homeApi, type AnaliseResumo } from "./api";
import { carregarInicio, dataBr, saudacao, type Contagens, type DadosInicio } from "./home-data";

function StatusRecente({ a }: { a: AnaliseResumo }) {
  if (a.assinadoEm) return <Badge variant="success">{str.inicioAssinada}</Badge>;
  if (a.status === "CONCLUIDA") return <Badge variant="muted">{str.inicioConcluida}</Badge>;
  return <Badge variant="warning">{str.inicioRascunho}</Badge>;
}

function Onboarding({ contagens }: { contagens: Contagens }) {
  const passos: { endereco: string; titulo: string; desc: string; feito: boolean; icone: LucideIcon }[] = [
    { endereco: "/produtores", titulo: str.onbProdutorTitulo, desc: str.onbProdutorDesc, feito: contagens.produtores > 0, icone: Tractor },
    { endereco: "/fazendas", titulo: str.onbFazendaTitulo, desc: str.onbFazendaDesc, feito: contagens.fazendas > 0, icone: Map },
    { endereco: "/talhoes", titulo: str.onbTalhaoTitulo, desc: str.onbTalhaoDesc, feito: contagens.talhoes > 0, icone: FlaskConical },
    { endereco: "/analises/nova", titulo: str.onbAnaliseTitulo, desc: str.onbAnaliseDesc, feito: false, icone: BarChart3 },
  ];
  const primeiraAberta = passos.findIndex((p) => !p.feito);
  return (
    <Card data-testid="onboarding">
      <CardHeader>
        <CardTitle>{str.onbTitulo}</CardTitle>
        <CardDescription>{str.onbSubtitulo}</CardDescription>
      </CardHeader>
      <CardContent className="space-y-3">
        {passos.map((p, i) => {
          const Icone = p.icone;
          return (
            <Link
              key={p.endereco}
              to={p.endereco}
              className={cn(
                "flex items-center gap-4 rounded-lg border p-4 transition-colors hover:bg-muted/50",
                i === primeiraAberta && "border-primary",
              )}
            >
              <span
                className={cn(
                  "flex h-10 w-10 shrink-0 items-center justify-center rounded-full text-sm font-semibold",
                  p.feito ? "bg-green-600 text-white" : "bg-accent text-accent-foreground",
                )}
              >
                {p.feito ? <Check className="h-5 w-5" /> : <Icone className="h-5 w-5" />}
              </span>
              <span className="flex-1">
                <span className="flex items-center gap-2 font-medium">
                  {i + 1}. {p.titulo}
                  {p.feito ? <Check className="h-4 w-4 text-green-600" /> : null}
                </span>
                <span className="block text-sm text-muted-foreground">{p.desc}</span>
              </span>
              {p.feito ? null : <ArrowRight className="h-4 w-4 text-muted-foreground" />}
            </Link>
          );
        })}
      </CardContent>
    </Card>
  );
}

function Contador({ endereco, rotulo, valor, icone: Icone }: { endereco: string; rotulo: string; valor: number | null; icone: LucideIcon }) {
  return (
    <Link to={endereco}>
      <Card className="transition-colors hover:bg-muted/40">
        <CardContent className="flex items-center gap-4 p-5">
          <span className="flex h-10 w-10 items-center justify-center rounded-lg bg-accent text-accent-foreground">
            <Icone className="h-5 w-5" />
          </span>
          <span>
            {valor === null ? <Skeleton className="h-8 w-12" /> : <span className="block text-3xl font-semibold">{valor}</span>}
            <span className="text-sm text-muted-foreground">{rotulo}</span>
          </span>
        </CardContent>
      </Card>
    </Link>
  );
}

function Recentes({ analises }: { analises: AnaliseResumo[] }) {
  return (
    <Card>
      <CardHeader className="flex-row items-center justify-between space-y-0">
        <CardTitle>{str.inicioRecentes}</CardTitle>
        <Link to="/analises" className="text-sm font-medium text-primary hover:underline">
          {str.inicioVerTodas}
        </Link>
      </CardHeader>
      <CardContent className="divide-y p-0">
        {analises.map((a) => (
          <Link key={a.id} to={`/analises/${a.id}`} className="flex items-center gap-3 px-6 py-3 hover:bg-muted/50">
            <span className="min-w-0 flex-1">
              <span className="block truncate font-medium">{a.nome}</span>
              <span className="block truncate text-sm text-muted-foreground">
                {a.farm.producer.nome} · {a.farm.nome}
              </span>
            </span>
            {a.safra ? <Badge variant="muted">{a.safra}</Badge> : null}
            <StatusRecente a={a} />
            <span className="hidden text-sm text-muted-foreground sm:inline">{dataBr(a.updatedAt)}</span>
            <ChevronRight className="h-4 w-4 text-muted-foreground" />
          </Link>
        ))}
      </CardContent>
    </Card>
  );
}

export function HomePage() {
  const { sessao } = useAuth();
  const [dados, setDados] = useState<DadosInicio | null>(null);

  useEffect(() => {
    let vivo = true;
    carregarInicio(homeApi).then((d) => vivo && setDados(d));
    return () => {
      vivo = false;
    };
  }, []);

  const c = dados?.contagens;
  return (
    <div className="space-y-6">
      <div>
        <h2 className="text-2xl font-semibold tracking-tight">
          {saudacao(sessao?.nome ?? "", str.inicioSaudacao, str.inicioBemVindo)}
        </h2>
        <p className="text-muted-foreground">{str.inicioSubtitulo}</p>
      </div>
      {atLeast(currentRole(sessao), "AGRONOMO") ? (
        <Link
          to="/analises/nova"
          className="flex items-center gap-4 rounded-lg bg-gradient-to-r from-green-700 to-emerald-500 p-6 text-white shadow-sm hover:opacity-95"
        >
          <span className="flex h-12 w-12 items-center justify-center rounded-full bg-white/20">
            <Plus className="h-6 w-6" />
          </span>
          <span className="flex-1">
            <span className="block text-lg font-semibold">{str.inicioNovaTitulo}</span>
            <span className="block text-sm text-white/85">{str.inicioNovaDesc}</span>
          </span>
          <ArrowRight className="h-5 w-5" />
        </Link>
      ) : null}
      {c && c.analises === 0 ? (
        <Onboarding contagens={c} />
      ) : (
        <>
          <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
            <Contador endereco="/produtores" rotulo={str.navProdutores} valor={c?.produtores ?? null} icone={Tractor} />
            <Contador endereco="/fazendas" rotulo={str.navFazendas} valor={c?.fazendas ?? null} icone={Map} />
            <Contador endereco="/talhoes" rotulo={str.navTalhoes} valor={c?.talhoes ?? null} icone={FlaskConical} />
            <Contador endereco="/analises" rotulo={str.navAnalises} valor={c?.analises ?? null} icone={BarChart3} />
          </div>
          {dados && dados.recentes.length > 0 ? <Recentes analises={dados.recentes} /> : null}
        </>
      )}
    </div>
  );
}
