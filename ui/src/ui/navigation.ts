// Navigation entries and page titles of the frame.
import {
  BarChart3,
  Building2,
  FlaskConical,
  Home,
  LayoutDashboard,
  Map,
  Package,
  Sigma,
  Tractor,
  Users,
  UsersRound,
  type LucideIcon,
} from "lucide-react";
import { atLeast, currentRole } from "../api/roles";
import type { Sessao } from "../api/types";
import { str } from "./strings";

export interface EntradaNav {
  endereco: string;
  rotulo: string;
  icone: LucideIcon;
  exato: boolean;
}

const plataforma: EntradaNav[] = [
  { endereco: "/admin", rotulo: str.navDashboard, icone: LayoutDashboard, exato: true },
  { endereco: "/admin/usuarios", rotulo: str.navUsuarios, icone: Users, exato: false },
  { endereco: "/admin/orgs", rotulo: str.navOrganizacoes, icone: Building2, exato: false },
];

const organizacao: EntradaNav[] = [
  { endereco: "/", rotulo: str.navInicio, icone: Home, exato: true },
  { endereco: "/analises", rotulo: str.navAnalises, icone: BarChart3, exato: false },
  { endereco: "/produtores", rotulo: str.navProdutores, icone: Tractor, exato: false },
  { endereco: "/fazendas", rotulo: str.navFazendas, icone: Map, exato: false },
  { endereco: "/talhoes", rotulo: str.navTalhoes, icone: FlaskConical, exato: false },
  { endereco: "/insumos", rotulo: str.navInsumos, icone: Package, exato: false },
  { endereco: "/formulas", rotulo: str.navFormulas, icone: Sigma, exato: false },
];

const equipe: EntradaNav = { endereco: "/equipe", rotulo: str.navEquipe, icone: UsersRound, exato: false };

export function entradasNavegacao(sessao: Sessao): EntradaNav[] {
  if (sessao.isPlatformAdmin) return plataforma;
  if (!sessao.orgAtual) return [];
  return atLeast(currentRole(sessao), "ADMIN") ? [...organizacao, equipe] : organizacao;
}

export function entradaAtiva(entrada: EntradaNav, caminho: string): boolean {
  if (entrada.exato) return caminho === entrada.endereco;
  return caminho === entrada.endereco || caminho.startsWith(entrada.endereco + "/");
}

const titulos: Record<string, string> = {
  "/": str.navInicio,
  "/produtores": str.navProdutores,
  "/fazendas": str.navFazendas,
  "/talhoes": str.navTalhoes,
  "/analises": str.navAnalises,
  "/insumos": str.navInsumos,
  "/formulas": str.navFormulas,
  "/equipe": str.navEquipe,
  "/admin": str.navDashboard,
  "/admin/usuarios": str.navUsuarios,
  "/admin/orgs": str.navOrganizacoes,
};

/** "/analises/<id>": the analysis page, which fills the content area itself. */
export function ehPaginaDeAnalise(caminho: string): boolean {
  const partes = caminho.split("/");
  return partes.length === 3 && partes[1] === "analises" && partes[2] !== "" && partes[2] !== "nova";
}

export function tituloDaPagina(caminho: string): string {
  if (Object.hasOwn(titulos, caminho)) return titulos[caminho];
  return ehPaginaDeAnalise(caminho) ? str.navAnalises : "";
}
