// Procedure calls to the API server: one HTTP request per call, never batched.
// GET <base>/<name>?input=<json> for queries, POST with a JSON body for mutations.
import { decodeEnvelope } from "./envelope";
import type { TokenStore } from "./tokens";

export type Kind = "query" | "mutation";

export interface Client {
  query<T>(name: string, input?: unknown): Promise<T>;
  mutation<T>(name: string, input?: unknown): Promise<T>;
}

export interface TransportOptions {
  /** Base address ending in "/trpc"; a promise while the settings are still loading. */
  baseUrl: () => string | Promise<string>;
  fetch?: typeof fetch;
}

function send(
  fetchImpl: typeof fetch,
  base: string,
  kind: Kind,
  name: string,
  input: unknown,
  accessToken: string | null,
): Promise<Response> {
  const headers: Record<string, string> = {};
  if (accessToken) headers.authorization = `Bearer ${accessToken}`;
  let url = `${base.replace(/\/+$/, "")}/${name}`;
  if (kind === "query") {
    if (input !== undefined) url += `?input=${encodeURIComponent(JSON.stringify(input))}`;
    return fetchImpl(url, { method: "GET", headers });
  }
  const init: RequestInit = { method: "POST", headers };
  if (input !== undefined) {
    headers["content-type"] = "application/json";
    init.body = JSON.stringify(input);
  }
  return fetchImpl(url, init);
}

function makeClient(call: <T>(kind: Kind, name: string, input: unknown) => Promise<T>): Client {
  return {
    query: (name, input) => call("query", name, input),
    mutation: (name, input) => call("mutation", name, input),
  };
}

/** The client used for renewal itself: no authorization header, no renewal. */
export function createRenewalClient(options: TransportOptions): Client {
  const fetchImpl = options.fetch ?? ((...args) => fetch(...args));
  return makeClient(async (kind, name, input) => {
    const res = await send(fetchImpl, await options.baseUrl(), kind, name, input, null);
    return decodeEnvelope(res);
  });
}

interface TokenPair {
  accessToken: string;
  refreshToken: string;
}

/**
 * The main client: bearer token on every request; a 401 renews the tokens once and the
 * request is sent again. Concurrent 401s share one renewal.
 */
export function createMainClient(options: TransportOptions & { tokens: TokenStore; renewal: Client }): Client {
  const fetchImpl = options.fetch ?? ((...args) => fetch(...args));
  const { tokens, renewal } = options;
  let pending: Promise<void> | null = null;

  async function renewOnce(): Promise<void> {
    const refreshToken = tokens.refresh();
    if (!refreshToken) throw new Error("sem token de renovação");
    try {
      const pair = await renewal.mutation<TokenPair>("auth.refresh", { refreshToken });
      tokens.save(pair.accessToken, pair.refreshToken);
    } catch (err) {
      tokens.clear();
      throw err;
    }
  }

  function renew(): Promise<void> {
    pending ??= renewOnce().finally(() => {
      pending = null;
    });
    return pending;
  }

  return makeClient(async (kind, name, input) => {
    const base = await options.baseUrl();
    const first = await send(fetchImpl, base, kind, name, input, tokens.access());
    if (first.status !== 401) return decodeEnvelope(first);
    try {
      await renew();
    } catch {
      // The caller sees why the request was refused, not why renewal failed.
      return decodeEnvelope(first);
    }
    const second = await send(fetchImpl, base, kind, name, input, tokens.access());
    return decodeEnvelope(second);
  });
}
