// The auth.* procedures.
import { api } from "./client";
import type { Sessao, TokenPair } from "./types";

export const authApi = {
  me: () => api.query<Sessao>("auth.me"),
  login: (email: string, senha: string) => api.mutation<TokenPair>("auth.login", { email, senha }),
  register: (input: { nome: string; email: string; senha: string; organizacaoNome: string }) =>
    api.mutation<TokenPair>("auth.register", input),
  switchOrg: (orgId: string) => api.mutation<TokenPair>("auth.switchOrg", { orgId }),
  requestPasswordReset: (email: string) => api.mutation<unknown>("auth.requestPasswordReset", { email }),
  resetPassword: (token: string, novaSenha: string) =>
    api.mutation<unknown>("auth.resetPassword", { token, novaSenha }),
  updateProfile: (nome: string) => api.mutation<unknown>("auth.updateProfile", { nome }),
  changePassword: (senhaAtual: string, novaSenha: string) =>
    api.mutation<unknown>("auth.changePassword", { senhaAtual, novaSenha }),
};
