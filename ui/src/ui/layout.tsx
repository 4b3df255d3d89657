// The frame around every signed-in page: side bar, header and content area.
import { useEffect, useState, type ReactNode } from "react";
import { NavLink, useLocation, useNavigate } from "react-router-dom";
import { ChevronsLeft, ChevronsRight, LogOut, User } from "lucide-react";
import { toast } from "sonner";
import logo from "../assets/logo-terralux.png";
import { atLeast, currentRole } from "../api/roles";
import { useAuth } from "../api/session";
import { core } from "../core/bridge";
import { AccountDialog } from "../pages/auth/AccountDialog";
import { configApi } from "../pages/insumos/api";
import { semearConfiguracao } from "../pages/insumos/seeding";
import { Badge } from "./kit/badge";
import { Button } from "./kit/button";
import { cn } from "./kit/cn";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./kit/select";
import { entradaAtiva, entradasNavegacao, ehPaginaDeAnalise, tituloDaPagina } from "./navigation";
import { str } from "./strings";
import { textos } from "./texts";

function SideBar() {
  const { sessao } = useAuth();
  const { pathname } = useLocation();
  const [expandida, setExpandida] = useState(true);
  const entradas = sessao ? entradasNavegacao(sessao) : [];
  return (
    <aside
      className={cn(
        "flex shrink-0 flex-col border-r bg-card transition-[width]",
        expandida ? "w-60" : "w-16",
      )}
      data-testid="sidebar"
    >
      <div className={cn("flex h-16 items-center gap-2 border-b", expandida ? "px-4" : "justify-center")}>
        <img src={logo} alt="" className="h-8 w-8" />
        {expandida ? <span className="text-lg font-semibold">{textos.app.name}</span> : null}
      </div>
      <nav className="flex-1 space-y-1 p-2">
        {entradas.map((e) => {
          const ativa = entradaAtiva(e, pathname);
          const Icone = e.icone;
          return (
            <NavLink
              key={e.endereco}
              to={e.endereco}
              end={e.exato}
              title={expandida ? undefined : e.rotulo}
              aria-label={e.rotulo}
              aria-current={ativa ? "page" : undefined}
              className={cn(
                "flex h-10 items-center gap-3 rounded-md px-3 text-sm font-medium transition-colors",
                ativa ? "bg-accent text-accent-foreground" : "text-muted-foreground hover:bg-muted hover:text-foreground",
                !expandida && "justify-center px-0",
              )}
            >
              <Icone className="h-4 w-4 shrink-0" />
              {expandida ? <span>{e.rotulo}</span> : null}
            </NavLink>
          );
        })}
      </nav>
      <div className="border-t p-2">
        <Button
          variant="ghost"
          className={cn("w-full", expandida ? "justify-start" : "justify-center px-0")}
          onClick={() => setExpandida(!expandida)}
          title={expandida ? undefined : str.recolher}
          aria-label={expandida ? undefined : str.recolher}
        >
          {expandida ? <ChevronsLeft /> : <ChevronsRight />}
          {expandida ? <span>{str.recolher}</span> : null}
        </Button>
      </div>
    </aside>
  );
}

function OrgSelector({ abrirConta }: { abrirConta: () => void }) {
  const { sessao, switchOrg } = useAuth();
  const navigate = useNavigate();
  if (!sessao) return null;
  if (!sessao.isPlatformAdmin && sessao.organizacoes.length > 1) {
    return (
      <Select
        value={sessao.orgAtual?.id}
        onValueChange={async (orgId) => {
          try {
            await switchOrg(orgId);
            navigate("/");
          } catch (err) {
            toast.error(err instanceof Error ? err.message : String(err));
          }
        }}
      >
        <SelectTrigger className="w-[190px]" aria-label={str.trocarOrganizacao}>
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {sessao.organizacoes.map((o) => (
            <SelectItem key={o.id} value={o.id}>
              {o.nome}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    );
  }
  const rotulo = sessao.isPlatformAdmin ? str.plataformaBadge : (sessao.organizacoes[0]?.nome ?? str.plataformaBadge);
  return (
    <button type="button" onClick={abrirConta} className="cursor-pointer">
      <Badge variant="muted">{rotulo}</Badge>
    </button>
  );
}

function Header() {
  const { sessao, logout } = useAuth();
  const { pathname } = useLocation();
  const [contaAberta, setContaAberta] = useState(false);
  return (
    <header className="flex h-16 shrink-0 items-center justify-between gap-4 border-b bg-card px-6">
      <h1 className="truncate text-lg font-semibold">{tituloDaPagina(pathname)}</h1>
      <div className="flex items-center gap-3">
        <Button variant="ghost" onClick={() => setContaAberta(true)}>
          <User />
          <span className="hidden md:inline">{sessao?.nome}</span>
        </Button>
        <OrgSelector abrirConta={() => setContaAberta(true)} />
        <Button variant="outline" onClick={logout}>
          <LogOut />
          {textos.shell.sair}
        </Button>
      </div>
      <AccountDialog aberto={contaAberta} aoMudar={setContaAberta} />
    </header>
  );
}

/** Seeds the organization's configuration whenever the user or organization changes. */
function useSemeadura() {
  const { sessao } = useAuth();
  const chave = sessao ? `${sessao.id}/${sessao.orgAtual?.id ?? ""}` : "";
  const pode = sessao !== null && atLeast(currentRole(sessao), "AGRONOMO");
  useEffect(() => {
    if (!chave || !pode) return;
    semearConfiguracao({ readConfig: configApi.get, writeConfig: configApi.set, catalogos: core.catalogos }).catch(
      () => {
        // Seeding is a convenience; the inputs page falls back to the defaults on its own.
      },
    );
  }, [chave, pode]);
}

export function Layout({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  useSemeadura();
  const cheia = ehPaginaDeAnalise(pathname);
  return (
    <div className="flex h-full">
      <SideBar />
      <div className="flex min-w-0 flex-1 flex-col">
        <Header />
        {cheia ? (
          <main className="min-h-0 flex-1 overflow-hidden">{children}</main>
        ) : (
          <main className="min-h-0 flex-1 overflow-auto p-6">
            <div className="mx-auto w-full max-w-[1100px]">{children}</div>
          </main>
        )}
      </div>
    </div>
  );
}
