// The typed bridge client: POST /core/<op> on the page's own origin, same envelope as the API.
import { decodeEnvelope } from "../api/envelope";
import type { Catalogos } from "./types";

export async function callCore<T>(op: string, input: unknown = {}): Promise<T> {
  const res = await fetch(`/core/${op}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(input),
  });
  return decodeEnvelope<T>(res);
}

export const core = {
  catalogos: () => callCore<Catalogos>("agro.catalogos"),
};
