import { describe, expect, it } from "vitest";
import { respostaInvalida } from "./envelope";
import type { TokenStore } from "./tokens";
import { createMainClient, createRenewalClient } from "./transport";

// A stand-in API: answers 401 to any token but the current one, and renews on auth.refresh.
function fakeServer(opts: { refreshOk: boolean; validToken: string }) {
  const calls: { url: string; method: string; auth?: string; body?: string }[] = [];
  let releaseRefresh: () => void = () => {};
  const refreshGate = new Promise<void>((r) => (releaseRefresh = r));
  const json = (status: number, body: unknown) =>
    new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
  const fetchImpl = (async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    const headers = (init?.headers ?? {}) as Record<string, string>;
    calls.push({ url, method: init?.method ?? "GET", auth: headers.authorization, body: init?.body as string | undefined });
    if (url.endsWith("/auth.refresh")) {
      await refreshGate;
      if (!opts.refreshOk) return json(401, { error: { code: -32001, message: "Sessão expirada" } });
      return json(200, { result: { data: { accessToken: "novo", refreshToken: "r2" } } });
    }
    if (headers.authorization !== `Bearer ${opts.validToken}`)
      return json(401, { error: { code: -32001, message: "Não autenticado" } });
    return json(200, { result: { data: { url } } });
  }) as typeof fetch;
  return { calls, fetchImpl, releaseRefresh };
}

function memoryTokens(access: string | null, refresh: string | null): TokenStore & { state: () => [string | null, string | null] } {
  let a = access;
  let r = refresh;
  return {
    access: () => a,
    refresh: () => r,
    save: (x, y) => ((a = x), (r = y)),
    clear: () => ((a = null), (r = null)),
    state: () => [a, r],
  };
}

function clients(fetchImpl: typeof fetch, tokens: TokenStore) {
  const baseUrl = () => "http://api.test/trpc";
  const renewal = createRenewalClient({ baseUrl, fetch: fetchImpl });
  return createMainClient({ baseUrl, fetch: fetchImpl, tokens, renewal });
}

describe("renewal on 401", () => {
  it("shares one renewal among concurrent calls and retries each call once with the new token", async () => {
    const server = fakeServer({ refreshOk: true, validToken: "novo" });
    const tokens = memoryTokens("velho", "r1");
    const api = clients(server.fetchImpl, tokens);
    const pending = [api.query("a.um"), api.query("a.dois"), api.mutation("a.tres", { x: 1 })];
    await new Promise((r) => setTimeout(r, 10));
    server.releaseRefresh();
    await Promise.all(pending);

    const refreshes = server.calls.filter((c) => c.url.endsWith("/auth.refresh"));
    expect(refreshes).toHaveLength(1);
    expect(refreshes[0].auth).toBeUndefined();
    expect(JSON.parse(refreshes[0].body!)).toEqual({ refreshToken: "r1" });
    for (const name of ["a.um", "a.dois", "a.tres"]) {
      const auths = server.calls.filter((c) => c.url.endsWith(name)).map((c) => c.auth);
      expect(auths, name).toEqual(["Bearer velho", "Bearer novo"]);
    }
    expect(tokens.state()).toEqual(["novo", "r2"]);
  });

  it.each([
    { caso: "a failed renewal removes both tokens", refresh: "r1", refreshOk: false, depois: [null, null], renovacoes: 1 },
    { caso: "no refresh token: nothing is called or removed", refresh: null, refreshOk: true, depois: ["velho", null], renovacoes: 0 },
  ])("$caso, and the call fails with its own 401 message", async ({ refresh, refreshOk, depois, renovacoes }) => {
    const server = fakeServer({ refreshOk, validToken: "novo" });
    server.releaseRefresh();
    const tokens = memoryTokens("velho", refresh);
    const api = clients(server.fetchImpl, tokens);
    await expect(api.query("a.um")).rejects.toThrow("Não autenticado");
    expect(server.calls.filter((c) => c.url.endsWith("/auth.refresh"))).toHaveLength(renovacoes);
    expect(server.calls.filter((c) => c.url.endsWith("/a.um"))).toHaveLength(1);
    expect(tokens.state()).toEqual(depois);
  });

  it("takes the second reply as final even when it is another 401", async () => {
    const server = fakeServer({ refreshOk: true, validToken: "nenhum" });
    server.releaseRefresh();
    const api = clients(server.fetchImpl, memoryTokens("velho", "r1"));
    await expect(api.query("a.um")).rejects.toThrow("Não autenticado");
    expect(server.calls.filter((c) => c.url.endsWith("/a.um"))).toHaveLength(2);
  });
});

describe("wire form", () => {
  function recorder(body: unknown, status = 200) {
    const calls: { url: string; init?: RequestInit }[] = [];
    const fetchImpl = (async (input: RequestInfo | URL, init?: RequestInit) => {
      calls.push({ url: String(input), init });
      return new Response(typeof body === "string" ? body : JSON.stringify(body), { status });
    }) as typeof fetch;
    return { calls, api: clients(fetchImpl, memoryTokens("t", "r")) };
  }

  it("sends queries as GET with url-encoded input and mutations as JSON POST, no body without input", async () => {
    const { calls, api } = recorder({ result: { data: 7 } });
    expect(await api.query("fields.get", { id: "a b&c" })).toBe(7);
    await api.query("auth.me");
    await api.mutation("auth.login", { email: "x@y.z" });
    await api.mutation("org.nada");
    expect(calls[0].url).toBe("http://api.test/trpc/fields.get?input=" + encodeURIComponent('{"id":"a b&c"}'));
    expect(calls[0].init?.method).toBe("GET");
    expect(calls[1].url).toBe("http://api.test/trpc/auth.me");
    expect(calls[2].init?.method).toBe("POST");
    expect(calls[2].init?.body).toBe('{"email":"x@y.z"}');
    expect((calls[2].init?.headers as Record<string, string>)["content-type"]).toBe("application/json");
    expect(calls[3].init?.body).toBeUndefined();
    expect((calls[3].init?.headers as Record<string, string>).authorization).toBe("Bearer t");
  });

  it.each([
    ["an error envelope", { error: { code: -32600, message: "E-mail inválido", data: { httpStatus: 400 } } }, 400, "E-mail inválido"],
    ["an object of neither form", { ok: true }, 200, respostaInvalida],
    ["a body that is not JSON", "<html>proxy</html>", 502, respostaInvalida],
  ])("fails on %s with the right message", async (_caso, body, status, message) => {
    const { api } = recorder(body, status);
    await expect(api.query("x.y")).rejects.toThrow(message);
  });
});
