import { describe, expect, it } from "vitest";
import { atLeast, currentRole, roleName } from "./roles";

describe("rank test", () => {
  it.each([
    ["OWNER", "ADMIN", true],
    ["ADMIN", "ADMIN", true],
    ["AGRONOMO", "ADMIN", false],
    ["AGRONOMO", "AGRONOMO", true],
    ["OPERADOR", "AGRONOMO", false],
    ["VISUALIZADOR", "VISUALIZADOR", true],
    ["SUPERUSER", "VISUALIZADOR", false],
    ["owner", "VISUALIZADOR", false],
    ["", "VISUALIZADOR", false],
  ] as const)("%s at least %s → %s", (role, minimum, expected) => {
    expect(atLeast(role, minimum)).toBe(expected);
  });

  it("shows known roles by their names and unknown ones as they are", () => {
    expect(["OPERADOR", "AGRONOMO", "OWNER", "GERENTE"].map(roleName)).toEqual([
      "Operador (coleta)",
      "Agrônomo",
      "Proprietário",
      "GERENTE",
    ]);
  });

  it("treats a session without a current organization as the lowest role", () => {
    const semOrg = { id: "u", nome: "A", email: "a@b.c", isPlatformAdmin: false, organizacoes: [] };
    expect(currentRole(semOrg)).toBe("VISUALIZADOR");
    expect(atLeast(currentRole(semOrg), "AGRONOMO")).toBe(false);
    expect(currentRole({ ...semOrg, orgAtual: { id: "o", role: "ADMIN" } })).toBe("ADMIN");
  });
});
