// Roles and the one at-least test every gate uses.
import type { Sessao } from "./types";

export const roles = ["VISUALIZADOR", "OPERADOR", "AGRONOMO", "ADMIN", "OWNER"] as const;
export type Role = (typeof roles)[number];

const displayNames: Record<Role, string> = {
  VISUALIZADOR: "Visualizador",
  OPERADOR: "Operador (coleta)",
  AGRONOMO: "Agrônomo",
  ADMIN: "Administrador",
  OWNER: "Proprietário",
};

function rank(role: string): number {
  return (roles as readonly string[]).indexOf(role);
}

/** True when `role` ranks at least `minimum`; a role outside the table never passes. */
export function atLeast(role: string | undefined | null, minimum: Role): boolean {
  if (!role) return false;
  const r = rank(role);
  return r >= 0 && r >= rank(minimum);
}

export function roleName(role: string): string {
  return (displayNames as Record<string, string>)[role] ?? role;
}

/** The user's role in the current organization; without one, the lowest. */
export function currentRole(sessao: Sessao | null): string {
  return sessao?.orgAtual?.role ?? "VISUALIZADOR";
}
