// The session provider: who is signed in, in which organization, and the operations that change it.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { authApi } from "./auth";
import { tokens } from "./client";
import type { Sessao, TokenPair } from "./types";

export interface AuthValue {
  sessao: Sessao | null;
  carregando: boolean;
  login(email: string, senha: string): Promise<void>;
  register(nome: string, email: string, senha: string, organizacaoNome: string): Promise<void>;
  logout(): void;
  switchOrg(orgId: string): Promise<void>;
  recarregar(): Promise<void>;
}

const AuthContext = createContext<AuthValue | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const [sessao, setSessao] = useState<Sessao | null>(null);
  // Without a stored token there is nothing to check: the sign-in screen shows at once.
  const [carregando, setCarregando] = useState(() => tokens.access() !== null);

  const recarregar = useCallback(async () => {
    setSessao(await authApi.me());
  }, []);

  useEffect(() => {
    let vivo = true;
    if (!tokens.access()) return;
    authApi
      .me()
      .then((s) => vivo && setSessao(s))
      .catch(() => {
        // A token the server no longer accepts is discarded: back to the sign-in screen.
        tokens.clear();
        if (vivo) setSessao(null);
      })
      .finally(() => vivo && setCarregando(false));
    return () => {
      vivo = false;
    };
  }, []);

  const adopt = useCallback(
    async (pair: TokenPair) => {
      tokens.save(pair.accessToken, pair.refreshToken);
      await recarregar();
    },
    [recarregar],
  );

  const value = useMemo<AuthValue>(
    () => ({
      sessao,
      carregando,
      login: async (email, senha) => adopt(await authApi.login(email, senha)),
      register: async (nome, email, senha, organizacaoNome) =>
        adopt(await authApi.register({ nome, email, senha, organizacaoNome })),
      logout: () => {
        tokens.clear();
        setSessao(null);
      },
      switchOrg: async (orgId) => adopt(await authApi.switchOrg(orgId)),
      recarregar,
    }),
    [sessao, carregando, adopt, recarregar],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth deve ser usado dentro de <AuthProvider>");
  return value;
}
