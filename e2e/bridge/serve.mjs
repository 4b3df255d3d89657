// Starts the desktop host in serve mode on a free loopback port, for tests that talk to
// the bridge (/core/<op>) the way the page does.
import path from "node:path";
import { fileURLToPath } from "node:url";

import { startListening } from "../listening_process.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const hostBinary = process.env.TERRALUX_HOST_BIN ?? path.join(root, "build/host/terralux");

export function startServe(env = {}) {
  return startListening(hostBinary, ["--serve", "127.0.0.1:0"], env, { label: "serve mode" });
}

// POSTs `input` to /core/<op>; returns {status, body} with the parsed envelope.
export async function callCore(url, op, input, headers = {}) {
  const res = await fetch(`${url}/core/${op}`, {
    method: "POST",
    headers: { "content-type": "application/json", ...headers },
    body: JSON.stringify(input ?? {}),
  });
  return { status: res.status, body: await res.json() };
}
