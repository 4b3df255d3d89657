import { describe, expect, it } from "vitest";
import { textos } from "../../ui/texts";
import { mensagemDeFalha } from "./sign-in-texts";

describe("sign-in failure message", () => {
  it.each([
    [new TypeError("Failed to fetch"), textos.auth.semConexao],
    [new TypeError("NetworkError when attempting to fetch resource."), textos.auth.semConexao],
    [new TypeError("Load failed"), textos.auth.semConexao],
    [new Error("E-mail ou senha incorretos."), "E-mail ou senha incorretos."],
    [new Error("Este e-mail já está cadastrado."), "Este e-mail já está cadastrado."],
    ["texto solto", "texto solto"],
  ])("%s", (err, esperado) => {
    expect(mensagemDeFalha(err, textos.auth.semConexao)).toBe(esperado);
  });
});
