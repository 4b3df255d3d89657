// Records the session and sign-in screens rely on.
export type OrgTipo = "PRESTADOR" | "PRODUTOR" | "COOPERATIVA";

export interface Organizacao {
  id: string;
  nome: string;
  tipo: OrgTipo | string;
}

export interface Sessao {
  id: string;
  nome: string;
  email: string;
  isPlatformAdmin: boolean;
  organizacoes: Organizacao[];
  orgAtual?: { id: string; role: string; nome?: string; tipo?: string };
}

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
}
